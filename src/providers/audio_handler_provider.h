#pragma once

#include "providers/provider_container.h"

namespace vestrana {

class BlessingAudioHandler;
class PlaybackControls;

// The single session player; start-up overrides it with the instance it registered.
extern const Provider<BlessingAudioHandler> audioHandlerProvider;
extern const Provider<PlaybackControls> playbackControlsProvider;

} // namespace vestrana
