#pragma once

#include "core/storage_error.h"

#include <QString>
#include <optional>

namespace vestrana::failure_text {

// What the user reads when something they asked for failed: composed here
// only, from the causes the lower layers report.

// "nu mai este loc pe disc"
QString storageCause(StorageCause cause);
// "Înregistrarea nu a putut fi salvată: nu mai este loc pe disc."
QString recordingNotSaved(std::optional<StorageCause> cause = std::nullopt);
QString recordingInterrupted();
QString noMicrophone();
QString recordingNotStarted();
// "Exportul nu a reușit: nu mai este loc pe disc."
QString exportFailed(StorageCause cause);

} // namespace vestrana::failure_text
