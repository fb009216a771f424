#pragma once

#include "core/journal_entry.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

namespace vestrana::journal_text {

// "16 decembrie 2026"
QString date(QDate date);
// Practised time as read: "45 s" under a minute, else whole minutes.
QString played(qint64 ms);
// "finalizată", "oprită", "eșuată", "întreruptă"
QString outcome(JournalOutcome outcome);
// The formula as shown then, or the music on its own.
QString formula(const JournalEntry &entry);
// "3 din 7 repetări"
QString repetitions(const JournalEntry &entry);
// "16 decembrie 2026, 15:02, Autobinecuvântare, 3 din 7 repetări, 4 min, oprită"
QString accessibleName(const JournalEntry &entry, const QTimeZone &zone);

} // namespace vestrana::journal_text
