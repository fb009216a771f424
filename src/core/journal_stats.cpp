/*
 * Computes the journal summary from the list of entries. It gives totals for all time, this week
 * and this month, the current and longest streak of days with a completed session, and a
 * twelve-week heat map of played time. Each entry is dated by the local date of its UTC start in
 * the given zone.
 */
#include "core/journal_stats.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace vestrana {

QDate localDate(const JournalEntry &entry, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(entry.startedUtcMs, zone).date();
}

JournalSummary summarize(const QList<JournalEntry> &entries, QDate today, const QTimeZone &zone)
{
    JournalSummary s;
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so on a Wednesday this steps back 2 days.
    // mapStart is 11 weeks before that Monday and mapEnd is this Sunday, 84 days in all.
    const QDate weekStart = today.addDays(1 - today.dayOfWeek());
    const QDate mapStart = weekStart.addDays(-7 * (heatMapWeeks - 1));
    const QDate mapEnd = weekStart.addDays(6);

    QSet<qint64> completedDays; // Julian day numbers
    QHash<qint64, qint64> playedByDay;
    const auto add = [](JournalTotals &t, const JournalEntry &e) {
        ++t.sessions;
        t.playedMs += e.playedMs;
        t.repetitions += e.repetitionsCompleted;
    };
    for (const JournalEntry &e : entries) {
        const QDate date = localDate(e, zone);
        add(s.allTime, e);
        // A clock set back can date an entry after today: it counts in the
        // totals, never as a day still to come.
        if (date >= weekStart && date <= today)
            add(s.week, e);
        // Only the year and month are compared, plus the same cap at today.
        if (date.year() == today.year() && date.month() == today.month() && date <= today)
            add(s.month, e);
        // Only completed sessions count toward streaks; several on one day collapse into one set
        // entry.
        if (e.outcome == JournalOutcome::Completed)
            completedDays.insert(date.toJulianDay());
        if (date >= mapStart && date <= mapEnd)
            playedByDay[date.toJulianDay()] += e.playedMs;
    }

    QList<qint64> days(completedDays.cbegin(), completedDays.cend());
    std::sort(days.begin(), days.end());
    int run = 0;
    for (qsizetype i = 0; i < days.size(); ++i) {
        // Over sorted Julian days a gap restarts the run: days 10, 11, 12, 14 give runs 1, 2, 3,
        // 1, so the longest streak is 3.
        run = (i > 0 && days[i] == days[i - 1] + 1) ? run + 1 : 1;
        s.longestStreak = std::max(s.longestStreak, run);
    }
    qint64 day = today.toJulianDay();
    // With nothing completed today, counting starts from yesterday so the streak is not broken
    // yet; if yesterday is empty too, it stays 0.
    if (!completedDays.contains(day))
        --day;
    while (completedDays.contains(day)) {
        ++s.currentStreak;
        --day;
    }

    s.heatMap.reserve(7 * heatMapWeeks);
    for (QDate d = mapStart; d <= mapEnd; d = d.addDays(1))
        s.heatMap.append({d, playedByDay.value(d.toJulianDay()), d > today});
    return s;
}

} // namespace vestrana
