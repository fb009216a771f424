/*
 * Checks the journal's statistics and its accessible one-line text as pure functions of the
 * entries, the day taken as today and a time zone. A helper turns short text rows into
 * JournalEntry values set in Bucharest local time. The data rows then trace streaks and week,
 * month and all-time totals across gaps, month and year ends, both clock changes and an entry
 * dated in the future. A separate test pins the heat map's twelve-week window and its per-day
 * minutes. The last test checks the Romanian line spoken for an entry.
 */
#include "core/journal_stats.h"
#include "core/journal_text.h"

#include <QDateTime>
#include <QTest>

using namespace vestrana;
using namespace Qt::StringLiterals;

namespace {

// A fixed named zone with clock changes keeps the results independent of the machine's own zone,
// and lets rows cross both DST days.
const QTimeZone bucharest(QByteArrayLiteral("Europe/Bucharest"));

// "2026-12-16 15:02 completed 4 2": local time in Bucharest, outcome, minutes, repetitions.
QList<JournalEntry> entries(const QStringList &rows)
{
    QList<JournalEntry> out;
    for (const QString &row : rows) {
        // Fields are split on single spaces: date, time, outcome key, minutes, repetitions. A
        // double space would shift them.
        const QStringList f = row.split(u' ');
        // The time is local to Bucharest, so the stored UTC milliseconds follow the zone's offset
        // on that date.
        const QDateTime local(QDate::fromString(f.at(0), Qt::ISODate), QTime::fromString(f.at(1)), bucharest);
        JournalEntry e;
        // Ids follow the row order, starting at 1.
        e.id = out.size() + 1;
        e.startedUtcMs = local.toMSecsSinceEpoch();
        bool ok = false;
        e.outcome = outcomeFromKey(f.at(2), &ok);
        // Q_ASSERT checks the key only in builds without QT_NO_DEBUG.
        Q_ASSERT(ok);
        // Minutes become milliseconds, so 4 gives 240000.
        e.playedMs = f.at(3).toLongLong() * 60000;
        e.repetitionsCompleted = f.at(4).toInt();
        // A row with 0 repetitions still plans 1, as in failed 0 0.
        e.plannedRepetitions = std::max(1, e.repetitionsCompleted);
        out.append(e);
    }
    return out;
}

} // namespace

// Lets JournalTotals be a QTest column. QCOMPARE on it relies on its equality operator.
Q_DECLARE_METATYPE(JournalTotals)

// Streaks, totals and the calendar, as pure functions of the entries, today and the zone.
class TestJournalStats : public QObject
{
    Q_OBJECT

private slots:
    void streaksAndTotals_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("today");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("longest");
        QTest::addColumn<JournalTotals>("week");
        QTest::addColumn<JournalTotals>("month");
        QTest::addColumn<JournalTotals>("allTime");

        // t(3, 15, 3) stands for 3 sessions, 15 minutes held as 900000 ms, and 3 repetitions.
        const auto t = [](int sessions, int minutes, int reps) { return JournalTotals{sessions, minutes * 60000LL, reps}; };

        // With no entries, both streaks and all the totals are zero. The next row misses the 11th:
        // the 8th to the 10th make a run of 3 and the 12th to the 16th a run of 5, so current and
        // longest are both 5. The week from Monday the 14th holds the 14th to the 16th, giving
        // t(3, 15, 3).
        QTest::newRow("empty") << QStringList{} << u"2026-12-16"_s << 0 << 0 << t(0, 0, 0) << t(0, 0, 0) << t(0, 0, 0);
        // Wed 16 Dec 2026; the week began on Monday the 14th.
        QTest::newRow("a gap ends a run")
            << QStringList{u"2026-12-08 08:00 completed 5 1"_s, u"2026-12-09 08:00 completed 5 1"_s,
                           u"2026-12-10 08:00 completed 5 1"_s, u"2026-12-12 08:00 completed 5 1"_s,
                           u"2026-12-13 08:00 completed 5 1"_s, u"2026-12-14 08:00 completed 5 1"_s,
                           u"2026-12-15 08:00 completed 5 1"_s, u"2026-12-16 08:00 completed 5 1"_s}
            << u"2026-12-16"_s << 5 << 5 << t(3, 15, 3) << t(8, 40, 8) << t(8, 40, 8);
        // The two sessions on the 15th count once for the streak, so the 15th and 16th give 2.
        // Both sessions still count in the totals: 3 sessions, 3+4+1 = 8 minutes and 1+2+1 = 4
        // repetitions.
        QTest::newRow("two sessions a day count one day")
            << QStringList{u"2026-12-15 07:00 completed 3 1"_s, u"2026-12-15 21:00 completed 4 2"_s,
                           u"2026-12-16 06:00 completed 1 1"_s}
            << u"2026-12-16"_s << 2 << 2 << t(3, 8, 4) << t(3, 8, 4) << t(3, 8, 4);
        // Nothing is logged yet on the 16th, so the run ending yesterday still counts as current.
        QTest::newRow("today still open keeps yesterday's run")
            << QStringList{u"2026-12-14 20:00 completed 2 1"_s, u"2026-12-15 20:00 completed 2 1"_s}
            << u"2026-12-16"_s << 2 << 2 << t(2, 4, 2) << t(2, 4, 2) << t(2, 4, 2);
        // The 15th is empty, so current drops to 0 while longest keeps 2. The week from Monday the
        // 14th holds only the entry of the 14th.
        QTest::newRow("a day missed ends the current run")
            << QStringList{u"2026-12-13 20:00 completed 2 1"_s, u"2026-12-14 20:00 completed 2 1"_s}
            << u"2026-12-16"_s << 0 << 2 << t(1, 2, 1) << t(2, 4, 2) << t(2, 4, 2);
        // Stopped, interrupted and failed sessions leave the 15th without a completed one, which
        // breaks the run. The totals still count all five: 2+1+1+2+0 = 6 minutes and 1+0+0+1+0 = 2
        // repetitions.
        QTest::newRow("only completed sessions keep a streak")
            << QStringList{u"2026-12-14 20:00 completed 2 1"_s, u"2026-12-15 20:00 stopped 1 0"_s,
                           u"2026-12-15 21:00 interrupted 1 0"_s, u"2026-12-16 20:00 completed 2 1"_s,
                           u"2026-12-16 21:00 failed 0 0"_s}
            << u"2026-12-16"_s << 1 << 1 << t(5, 6, 2) << t(5, 6, 2) << t(5, 6, 2);
        // Today is Tuesday 1 December. The week from Monday 30 November takes two entries and the
        // month only the 1st. The entry at 23:59 on the 30th stays on its local day.
        QTest::newRow("across a month end")
            << QStringList{u"2026-11-29 10:00 completed 10 2"_s, u"2026-11-30 23:59 completed 10 2"_s,
                           u"2026-12-01 00:01 completed 10 2"_s}
            << u"2026-12-01"_s << 3 << 3 << t(2, 20, 4) << t(1, 10, 2) << t(3, 30, 6);
        // Fri 1 Jan 2027: the week began on Monday 28 December.
        QTest::newRow("across a year end")
            << QStringList{u"2026-12-27 09:00 completed 1 1"_s, u"2026-12-28 09:00 completed 1 1"_s,
                           u"2026-12-31 23:30 completed 1 1"_s, u"2027-01-01 00:30 completed 1 1"_s}
            << u"2027-01-01"_s << 2 << 2 << t(3, 3, 3) << t(1, 1, 1) << t(4, 4, 4);
        // Clocks go back at 04:00 on 25 Oct 2026: a day of 25 hours. Just after
        // midnight local time it is still the day before in UTC.
        QTest::newRow("across the autumn clock change")
            << QStringList{u"2026-10-24 00:30 completed 5 1"_s, u"2026-10-25 00:30 completed 5 1"_s,
                           u"2026-10-26 00:30 completed 5 1"_s, u"2026-10-27 00:30 completed 5 1"_s}
            << u"2026-10-27"_s << 4 << 4 << t(2, 10, 2) << t(4, 20, 4) << t(4, 20, 4);
        // Clocks go forward at 03:00 on 29 Mar 2026: a day of 23 hours.
        QTest::newRow("across the spring clock change")
            << QStringList{u"2026-03-28 23:30 completed 5 1"_s, u"2026-03-29 23:30 completed 5 1"_s,
                           u"2026-03-30 00:15 completed 5 1"_s}
            << u"2026-03-30"_s << 3 << 3 << t(1, 5, 1) << t(3, 15, 3) << t(3, 15, 3);
        // A clock set back dated an entry tomorrow: it counts in all time only.
        QTest::newRow("an entry dated after today")
            << QStringList{u"2026-12-16 08:00 completed 5 1"_s, u"2026-12-17 08:00 completed 5 1"_s}
            << u"2026-12-16"_s << 1 << 2 << t(1, 5, 1) << t(1, 5, 1) << t(2, 10, 2);
    }
    // Today is parsed as an ISO date and passed with the zone, so day boundaries follow Bucharest
    // local time. In the autumn row, 00:30 on 26 October is still the 25th in UTC, yet it counts
    // on the 26th and the run reaches 4.
    void streaksAndTotals()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, today);
        QFETCH(int, current);
        QFETCH(int, longest);
        QFETCH(JournalTotals, week);
        QFETCH(JournalTotals, month);
        QFETCH(JournalTotals, allTime);
        const JournalSummary s = summarize(entries(rows), QDate::fromString(today, Qt::ISODate), bucharest);
        QCOMPARE(s.currentStreak, current);
        QCOMPARE(s.longestStreak, longest);
        QCOMPARE(s.week, week);
        QCOMPARE(s.month, month);
        QCOMPARE(s.allTime, allTime);
    }

    void heatMapCoversTwelveWeeksEndingWithThisOne()
    {
        const QDate today(2026, 12, 16); // a Wednesday
        // The entries sit around the window's edges: 27 September just before it, 28 September at
        // 00:10 on its first day, and two sessions today.
        const JournalSummary s = summarize(
            entries({u"2026-12-16 07:00 completed 4 1"_s, u"2026-12-16 19:00 stopped 2 0"_s, u"2026-09-27 10:00 completed 9 1"_s,
                     u"2026-09-28 00:10 completed 6 1"_s, u"2026-12-14 00:20 stopped 1 0"_s}),
            today, bucharest);
        // The map holds heatMapWeeks whole weeks of seven days each.
        QCOMPARE(s.heatMap.size(), 7 * heatMapWeeks);
        // The window starts on a Monday. Counting back from the week that began Monday 14 December
        // gives 28 September.
        QCOMPARE(s.heatMap.first().date, QDate(2026, 9, 28)); // a Monday
        QCOMPARE(s.heatMap.first().date.dayOfWeek(), 1);
        // The window ends on the Sunday that closes this week, so days after today are included
        // and flagged as future.
        QCOMPARE(s.heatMap.last().date, QDate(2026, 12, 20));
        // Only the 6-minute entry lands on this day. The 9 minutes on the 27th fall outside the
        // window.
        QCOMPARE(s.heatMap.first().minutes(), 6); // the day before it is left out
        // The index into the map is the count of days from its first date.
        const auto day = [&](QDate d) { return s.heatMap.at(s.heatMap.first().date.daysTo(d)); };
        // Today sums both sessions whatever their outcome: 4 completed plus 2 stopped gives 6.
        QCOMPARE(day(today).minutes(), 6);
        // 00:20 local time on the 14th is still the 13th in UTC, yet it counts on the 14th.
        QCOMPARE(day(QDate(2026, 12, 14)).minutes(), 1);
        // A day with no entries is still present, with zero played time.
        QCOMPARE(day(QDate(2026, 12, 15)).playedMs, 0);
        QVERIFY(!day(today).future);
        QVERIFY(day(today.addDays(1)).future);
    }

    void entryReadsAsOneLine_data()
    {
        // The enums travel as ints, converted by the k and o lambdas below and cast back in the
        // test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("music");
        QTest::addColumn<int>("completed");
        QTest::addColumn<int>("planned");
        QTest::addColumn<qint64>("playedMs");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("name");
        const auto k = [](JournalFormulaKind v) { return int(v); };
        const auto o = [](JournalOutcome v) { return int(v); };
        // 241000 ms reads as 4 min 1 s, and 3 of 7 takes the plural repetări.
        QTest::newRow("stopped built-in") << k(JournalFormulaKind::BuiltIn) << true << 3 << 7 << qint64(241000)
                                         << o(JournalOutcome::Stopped)
                                         << u"16 decembrie 2026, 15:02, Autobinecuvântare, 3 din 7 repetări, 4 min 1 s, oprită"_s;
        // MusicOnly with music on gives Doar muzică. 10400 ms shows as 10 s, and a count of 1
        // takes the singular repetare.
        QTest::newRow("short, music only") << k(JournalFormulaKind::MusicOnly) << true << 0 << 1 << qint64(10400)
                                          << o(JournalOutcome::Interrupted)
                                          << u"16 decembrie 2026, 15:02, Doar muzică, 0 din 1 repetare, 10 s, întreruptă"_s;
        // MusicOnly with music off names neither a formula nor music.
        QTest::newRow("no formula, music off") << k(JournalFormulaKind::MusicOnly) << false << 1 << 1 << qint64(60000)
                                              << o(JournalOutcome::Completed)
                                              << u"16 decembrie 2026, 15:02, Fără formulă și fără muzică, 1 din 1 repetare, 1 min, finalizată"_s;
        // When a formula is set, music being off changes nothing in the line.
        QTest::newRow("formula, music off") << k(JournalFormulaKind::BuiltIn) << false << 1 << 1 << qint64(60000)
                                           << o(JournalOutcome::Completed)
                                           << u"16 decembrie 2026, 15:02, Autobinecuvântare, 1 din 1 repetare, 1 min, finalizată"_s;
        // 59600 ms rounds to a whole minute, giving 1 min with no seconds. The count 21 takes de
        // before the plural.
        QTest::newRow("many repetitions, rounded to the second") << k(JournalFormulaKind::BuiltIn) << true << 21 << 21 << qint64(59600)
                                         << o(JournalOutcome::Completed)
                                         << u"16 decembrie 2026, 15:02, Autobinecuvântare, 21 din 21 de repetări, 1 min, finalizată"_s;
        // Zero played time still prints as 0 s.
        QTest::newRow("failed") << k(JournalFormulaKind::BuiltIn) << true << 0 << 2 << qint64(0) << o(JournalOutcome::Failed)
                                << u"16 decembrie 2026, 15:02, Autobinecuvântare, 0 din 2 repetări, 0 s, eșuată"_s;
    }
    void entryReadsAsOneLine()
    {
        QFETCH(int, kind);
        QFETCH(bool, music);
        QFETCH(int, completed);
        QFETCH(int, planned);
        QFETCH(qint64, playedMs);
        QFETCH(int, outcome);
        QFETCH(QString, name);
        JournalEntry e;
        // 15:02 on 16 December in Bucharest is the moment every expected line begins with.
        e.startedUtcMs = QDateTime(QDate(2026, 12, 16), QTime(15, 2), bucharest).toMSecsSinceEpoch();
        e.formulaKind = JournalFormulaKind(kind);
        // Music-only entries get an empty name, and the others all share one formula name.
        e.formulaName = e.formulaKind == JournalFormulaKind::MusicOnly ? QString() : QStringLiteral("Autobinecuvântare");
        e.musicEnabled = music;
        e.repetitionsCompleted = completed;
        e.plannedRepetitions = planned;
        e.playedMs = playedMs;
        e.outcome = JournalOutcome(outcome);
        // The same zone is passed so that the date and time read back as local time.
        QCOMPARE(journal_text::accessibleName(e, bucharest), name);
    }
};

QTEST_GUILESS_MAIN(TestJournalStats)

#include "tst_journal_stats.moc"
