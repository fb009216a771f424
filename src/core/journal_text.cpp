/*
 * Turns journal entries into the Romanian text the journal shows: date, played time, outcome,
 * formula label and repetition count. accessibleName joins all of these into one line.
 */
#include "core/journal_text.h"

#include "core/romanian_count.h"
#include "core/duration_text.h"

#include <QDateTime>
#include <array>

namespace vestrana::journal_text {

QString date(QDate d)
{
    static const std::array<QString, 12> months{
        QStringLiteral("ianuarie"),   QStringLiteral("februarie"), QStringLiteral("martie"),
        QStringLiteral("aprilie"),    QStringLiteral("mai"),       QStringLiteral("iunie"),
        QStringLiteral("iulie"),      QStringLiteral("august"),    QStringLiteral("septembrie"),
        QStringLiteral("octombrie"),  QStringLiteral("noiembrie"), QStringLiteral("decembrie"),
    };
    // Checked first because an invalid date's month would not index the month table.
    if (!d.isValid())
        return {};
    return QStringLiteral("%1 %2 %3").arg(d.day()).arg(months.at(d.month() - 1)).arg(d.year());
}

// Rounds to the nearest second, with negatives taken as 0: 89,600 ms becomes 90 s and reads "1 min
// 30 s".
QString played(qint64 ms)
{
    // To the nearest second, then written as every length is.
    return lengthText(std::chrono::seconds((std::max<qint64>(0, ms) + 500) / 1000));
}

QString outcome(JournalOutcome o)
{
    switch (o) {
    case JournalOutcome::Open: return QStringLiteral("în desfășurare");
    case JournalOutcome::Completed: return QStringLiteral("finalizată");
    case JournalOutcome::Stopped: return QStringLiteral("oprită");
    case JournalOutcome::Failed: return QStringLiteral("eșuată");
    case JournalOutcome::Interrupted: return QStringLiteral("întreruptă");
    }
    // Reached only by a value outside the enum, which gives an empty string.
    return {};
}

QString formula(const JournalEntry &e)
{
    // A music-only entry, or one whose stored name is empty, is described by whether music played.
    if (e.formulaKind == JournalFormulaKind::MusicOnly || e.formulaName.isEmpty())
        return e.musicEnabled ? QStringLiteral("Doar muzică") : QStringLiteral("Fără formulă și fără muzică");
    return e.formulaName;
}

QString repetitions(const JournalEntry &e)
{
    // The completed count is a bare number; romanian::repetitions supplies the planned count with
    // its noun.
    return QString::number(e.repetitionsCompleted) + QStringLiteral(" din ")
        + romanian::repetitions(e.plannedRepetitions);
}

QString accessibleName(const JournalEntry &e, const QTimeZone &zone)
{
    // The start is shown in the given zone as a 24-hour HH:mm time; the six parts are joined by ",
    // ".
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(e.startedUtcMs, zone);
    return QStringList{date(start.date()), start.toString(QStringLiteral("HH:mm")), formula(e), repetitions(e),
                       played(e.playedMs), outcome(e.outcome)}
        .join(QStringLiteral(", "));
}

} // namespace vestrana::journal_text
