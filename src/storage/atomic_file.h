#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vestrana {

// Replaces the file at path with bytes, or leaves it exactly as it was.
// Every byte count, the final flush and the sync to disk are checked before
// the rename; nothing on error, else the error text. Creates missing folders.
std::optional<QString> writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace vestrana
