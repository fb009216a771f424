#pragma once

#include "core/journal_entry.h"

#include <QList>
#include <QString>
#include <optional>

namespace vestrana {

// The journal's sessions as another process sees them: the file opened
// read-only beside the app that writes it, nothing migrated or repaired.
// Only the start, the offset, the time played and the outcome are read.
// Nothing, with the error set, when the file is missing or cannot be read.
std::optional<QList<JournalEntry>> readJournalSessions(const QString &filePath, QString *error);

} // namespace vestrana
