#pragma once

#include <QString>
#include <QtGlobal>

namespace vestrana {

// How a logged session ended. Open is the session being played now; an
// entry still open when the app starts again was cut short by a crash.
enum class JournalOutcome { Open, Completed, Stopped, Failed, Interrupted };

// What the formula of a logged session was, as the user saw it then.
enum class JournalFormulaKind { MusicOnly, BuiltIn, Recording };

// One practised session. Times are UTC; local dates are derived when shown,
// so a time-zone change never rewrites history.
struct JournalEntry {
    qint64 id = 0;
    qint64 startedUtcMs = 0;
    // The local offset at the start, for the local time in the export.
    int utcOffsetSeconds = 0;
    JournalFormulaKind formulaKind = JournalFormulaKind::MusicOnly;
    QString formulaId;
    QString formulaName;
    bool isMale = true;
    int plannedRepetitions = 1;
    int cycleSeconds = 0;
    bool bellEnabled = false;
    bool musicEnabled = true;
    bool thanksgivingEnabled = false;
    int repetitionsCompleted = 0;
    // Sound actually played, pauses excluded, measured on a monotonic clock.
    qint64 playedMs = 0;
    // Wall time of the last checkpoint or of the end.
    qint64 endedUtcMs = 0;
    JournalOutcome outcome = JournalOutcome::Open;

    bool operator==(const JournalEntry &) const = default;
};

// The stored spelling of outcomes and formula kinds (also the export's).
QString outcomeKey(JournalOutcome outcome);
JournalOutcome outcomeFromKey(const QString &key, bool *ok = nullptr);
QString formulaKindKey(JournalFormulaKind kind);
JournalFormulaKind formulaKindFromKey(const QString &key, bool *ok = nullptr);

} // namespace vestrana
