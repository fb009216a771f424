#pragma once

#include "providers/provider_container.h"

namespace vestrana {

class RecordingService;

// The single recording service with the desktop recorder; released at tear-down.
extern const Provider<RecordingService> recordingServiceProvider;

} // namespace vestrana
