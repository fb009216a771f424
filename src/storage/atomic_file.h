#pragma once

#include "core/storage_error.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vestrana {

// Replaces the file at path with bytes, or leaves it exactly as it was.
// Every byte count, the final flush and the sync to disk are checked before
// the rename; nothing on error, else its cause and detail. Creates missing folders.
std::optional<StorageError> writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace vestrana
