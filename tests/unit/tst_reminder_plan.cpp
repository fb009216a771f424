/*
 * Tests the reminder planner, which turns the settings, the current instant, a time zone, the mark
 * of what was already handled and the practised days into one step: show now, wait until an
 * occurrence, or off. Each row gives its times either as Bucharest wall-clock text or as ISO
 * instants with an offset, and every result is compared in UTC, so both forms meet on the same
 * instant. A second table runs the planner through handledAfterClockChange to cover the clock
 * being set, the zone changing and a resume. Smaller tests cover the weekday text round trip, the
 * Romanian "when" phrase and the notification body.
 */
#include "core/reminder_plan.h"

#include <QTest>

using namespace vestrana;
using namespace Qt::StringLiterals;

namespace {

// Every wall-clock row is read in this zone, and its spring and autumn clock changes are what the
// DST rows depend on.
const QTimeZone bucharest(QByteArrayLiteral("Europe/Bucharest"));

// "2026-12-16 08:00" is local time in Bucharest; an ISO time ending in Z or an
// offset is that instant (for the hour the clocks pass twice); "" is none.
QDateTime at(const QString &text)
{
    // Empty text gives a null QDateTime, which the rows use for "nothing handled yet" and for the
    // null occurrence of the off row.
    if (text.isEmpty())
        return {};
    // A 'T' marks ISO text with Z or an offset, which pins one instant; this is the only way to
    // name the second 03:30 of the autumn day, where Bucharest wall time alone is ambiguous.
    if (text.contains(u'T'))
        return QDateTime::fromString(text, Qt::ISODate);
    // The first ten characters are the date and everything from index 11 is the time, so seconds
    // as in "08:00:30" are kept.
    return QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime::fromString(text.mid(11)), bucharest);
}

} // namespace

// The next reminder as a pure function of the settings, now, the zone, what
// was already shown and the days practised.
class TestReminderPlan : public QObject
{
    Q_OBJECT
private slots:
    void plan_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("days");
        // False asks for the reminder even on a day already practised.
        QTest::addColumn<bool>("onlyIfNotPractised");
        QTest::addColumn<QString>("now");
        // The last occurrence already shown or otherwise handled; empty means none.
        QTest::addColumn<QString>("handledUntil");
        QTest::addColumn<QStringList>("practised");
        // One of "show", "wait" or "off", matched against ReminderStep::Kind by plan().
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");

        const QString all = u"mon,tue,wed,thu,fri,sat,sun"_s;
        // 2026-12-16 is a Wednesday.
        QTest::newRow("later today") << "08:00" << all << true << "2026-12-16 07:00" << "" << QStringList{}
                                     << "wait" << "2026-12-16 08:00";
        // Now equal to the occurrence shows it, so the due moment is inclusive.
        QTest::newRow("due at the minute") << "08:00" << all << true << "2026-12-16 08:00" << "" << QStringList{}
                                           << "show" << "2026-12-16 08:00";
        // Today's 08:00 is already handled, so 30 seconds later it is not shown again and the next
        // one is Thursday's.
        QTest::newRow("shown once, then tomorrow")
            << "08:00" << all << true << "2026-12-16 08:00:30" << "2026-12-16 08:00" << QStringList{}
            << "wait" << "2026-12-17 08:00";
        // Wednesday after 08:00 with only Monday and Friday chosen: Thursday is passed over and
        // Friday the 18th comes next.
        QTest::newRow("skips to the next chosen day")
            << "08:00" << u"mon,fri"_s << true << "2026-12-16 09:00" << "2026-12-16 08:00" << QStringList{}
            << "wait" << "2026-12-18 08:00";
        // From Saturday the 19th with only Monday chosen, the search runs over Sunday into the
        // next week, to the 21st.
        QTest::newRow("across the week's end")
            << "08:00" << u"mon"_s << true << "2026-12-19 09:00" << "" << QStringList{} << "wait" << "2026-12-21 08:00";
        // At 23:59 the next 00:00 is a minute away, on the following date.
        QTest::newRow("at midnight") << "00:00" << all << true << "2026-12-16 23:59" << "" << QStringList{}
                                     << "wait" << "2026-12-17 00:00";
        // Handled only through the 15th, the 16th's 23:59 is 31 minutes late at 00:30 on the 17th,
        // so it still shows even though its date is now yesterday.
        QTest::newRow("just before midnight, shown after it")
            << "23:59" << all << true << "2026-12-17 00:30" << "2026-12-15 23:59" << QStringList{}
            << "show" << "2026-12-16 23:59";
        // 1 h 59 min late is still inside the two-hour allowance.
        QTest::newRow("missed under two hours: shown")
            << "08:00" << all << true << "2026-12-16 09:59" << "2026-12-15 08:00" << QStringList{}
            << "show" << "2026-12-16 08:00";
        // 2 h 01 min late is outside it, so today's is dropped and tomorrow's is awaited; the cut
        // lies between these two rows.
        QTest::newRow("missed over two hours: skipped")
            << "08:00" << all << true << "2026-12-16 10:01" << "2026-12-15 08:00" << QStringList{}
            << "wait" << "2026-12-17 08:00";
        // A practised date equal to today, with onlyIfNotPractised on, passes over today's
        // occurrence.
        QTest::newRow("practised today: none")
            << "20:00" << all << true << "2026-12-16 20:00" << "" << QStringList{u"2026-12-16"_s}
            << "wait" << "2026-12-17 20:00";
        // The same day with onlyIfNotPractised off shows anyway.
        QTest::newRow("practised today, reminder wanted anyway")
            << "20:00" << all << false << "2026-12-16 20:00" << "" << QStringList{u"2026-12-16"_s}
            << "show" << "2026-12-16 20:00";
        // Only a practised date equal to the occurrence's date counts; yesterday's does not hold
        // today's back.
        QTest::newRow("practised yesterday only")
            << "20:00" << all << true << "2026-12-16 20:00" << "" << QStringList{u"2026-12-15"_s}
            << "show" << "2026-12-16 20:00";
        // A handled mark of 08:20 lies after today's 08:00, so it covers it even though the mark
        // is not itself an occurrence time.
        QTest::newRow("settings changed after today's time")
            << "08:00" << all << true << "2026-12-16 08:30" << "2026-12-16 08:20" << QStringList{}
            << "wait" << "2026-12-17 08:00";
        // An empty day list leaves no weekday, giving Off with a null occurrence.
        QTest::newRow("no day chosen") << "08:00" << "" << true << "2026-12-16 07:00" << "" << QStringList{}
                                       << "off" << "";
        // The clocks go from 03:00 to 04:00 on 2027-03-28.
        QTest::newRow("spring gap: the first minute after it")
            << "03:30" << all << true << "2027-03-28 01:00" << "" << QStringList{} << "wait" << "2027-03-28T04:00:00+03:00";
        // 03:30 does not exist on 2027-03-28, so that day's occurrence is moved to 04:00 at
        // +03:00, and at that instant, with the 27th handled, it is due.
        QTest::newRow("spring gap: shown at 04:00")
            << "03:30" << all << true << "2027-03-28T04:00:00+03:00" << "2027-03-27 03:30" << QStringList{}
            << "show" << "2027-03-28T04:00:00+03:00";
        // 04:30 lies past the gap, so it keeps its own wall time, now at the summer offset +03:00.
        QTest::newRow("spring day, time outside the gap")
            << "04:30" << all << true << "2027-03-28 01:00" << "" << QStringList{} << "wait" << "2027-03-28T04:30:00+03:00";
        // The clocks go from 04:00 back to 03:00 on 2026-10-25: 03:30 comes twice.
        QTest::newRow("autumn repeat: the first pass shows")
            << "03:30" << all << true << "2026-10-25T03:30:00+03:00" << "2026-10-24 03:30" << QStringList{}
            << "show" << "2026-10-25T03:30:00+03:00";
        // The +02:00 03:30 is the second pass, an hour after the first; with the first pass
        // handled, the repeat is not shown and the next is the 26th.
        QTest::newRow("autumn repeat: the second pass does not")
            << "03:30" << all << true << "2026-10-25T03:30:00+02:00" << "2026-10-25T03:30:00+03:00" << QStringList{}
            << "wait" << "2026-10-26 03:30";
        // From Saturday the 24th in summer time, Monday the 26th falls after the change back, so
        // its 08:00 is at +02:00, 06:00 UTC rather than 05:00.
        QTest::newRow("autumn day: a week of winter time follows")
            << "08:00" << u"mon"_s << true << "2026-10-24 09:00" << "" << QStringList{} << "wait" << "2026-10-26T08:00:00+02:00";
    }

    // Builds the settings from the row and checks both the kind and the instant of the planned
    // step.
    void plan()
    {
        QFETCH(QString, time);
        QFETCH(QString, days);
        QFETCH(bool, onlyIfNotPractised);
        QFETCH(QString, now);
        QFETCH(QString, handledUntil);
        QFETCH(QStringList, practised);
        QFETCH(QString, kind);
        QFETCH(QString, expected);

        QStringList problems;
        // The time is "HH:MM": left(2) is the hour and mid(3) the minute; enabled is forced on so
        // that only the time, the days and the practice rule decide.
        const ReminderSettings settings{.enabled = true,
                                        .hour = time.left(2).toInt(),
                                        .minute = time.mid(3).toInt(),
                                        .weekdays = weekdaysFromText(days, &problems),
                                        .onlyIfNotPractised = onlyIfNotPractised};
        // Every row holds only valid day names, so the parser must report nothing.
        QVERIFY(problems.isEmpty());
        QList<QDate> practisedDays;
        for (const QString &d : practised)
            practisedDays << QDate::fromString(d, Qt::ISODate);

        const ReminderStep step = planReminder(settings, at(now), bucharest, at(handledUntil), practisedDays);
        // Any kind other than ShowNow or WaitUntil reads as "off".
        const QString kindName = step.kind == ReminderStep::Kind::ShowNow     ? u"show"_s
                                 : step.kind == ReminderStep::Kind::WaitUntil ? u"wait"_s
                                                                              : u"off"_s;
        QCOMPARE(kindName, kind);
        // Comparing in UTC lets an expectation written with an offset match one written as
        // Bucharest wall time for the same instant.
        QCOMPARE(step.occurrence.toUTC(), at(expected).toUTC());
    }

    // What the resident plans when it wakes because the wall clock was set, the
    // zone changed or the machine resumed: the same planning, from the new now
    // and zone, with what was handled before.
    void afterTheClockMoves_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("handledUntil");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");

        // 08:00 every day; 08:00 in Bucharest on 2026-12-16 is 06:00 UTC.
        QTest::newRow("set back before a reminder shown: not again")
            << QByteArray("Europe/Bucharest") << "2026-12-16T05:30:00Z" << "2026-12-16T06:00:00Z" << "wait"
            << "2026-12-17T06:00:00Z";
        // 06:40 UTC is 40 minutes after today's 06:00 occurrence, and only yesterday's was
        // handled, so it shows at once.
        QTest::newRow("set forward past the time: shown at once")
            << QByteArray("Europe/Bucharest") << "2026-12-16T06:40:00Z" << "2026-12-15T06:00:00Z" << "show"
            << "2026-12-16T06:00:00Z";
        // Three hours late is past the two-hour allowance, so the next is tomorrow's 06:00 UTC.
        QTest::newRow("set forward over two hours past it: skipped")
            << QByteArray("Europe/Bucharest") << "2026-12-16T09:00:00Z" << "2026-12-15T06:00:00Z" << "wait"
            << "2026-12-17T06:00:00Z";
        // The handled mark lies a week past now; expecting today's 06:00 means the mark
        // handledAfterClockChange passes on does not make the days before it count as handled.
        QTest::newRow("set back from days ahead: counts from now")
            << QByteArray("Europe/Bucharest") << "2026-12-16T05:30:00Z" << "2026-12-23T06:00:00Z" << "wait"
            << "2026-12-16T06:00:00Z";
        QTest::newRow("resumed an hour after the time: shown")
            << QByteArray("Europe/Bucharest") << "2026-12-16T07:00:00Z" << "2026-12-15T06:00:00Z" << "show"
            << "2026-12-16T06:00:00Z";
        // London in December is UTC+0, so 08:00 there is 08:00 UTC, later than the Bucharest
        // occurrence that was handled.
        QTest::newRow("moved west after the reminder: 08:00 there")
            << QByteArray("Europe/London") << "2026-12-16T07:00:00Z" << "2026-12-16T06:00:00Z" << "wait"
            << "2026-12-16T08:00:00Z";
        // Moscow is UTC+3, so 08:00 there is 05:00 UTC, and at 05:30 it is 30 minutes late and
        // shows.
        QTest::newRow("moved east, within two hours of 08:00 there: shown")
            << QByteArray("Europe/Moscow") << "2026-12-16T05:30:00Z" << "2026-12-15T06:00:00Z" << "show"
            << "2026-12-16T05:00:00Z";
        // Tokyo is UTC+9: today's 08:00 there was 23:00 UTC on the 15th, 7.5 hours back, so the
        // next is 23:00 UTC on the 16th.
        QTest::newRow("moved far east, long past 08:00 there: tomorrow")
            << QByteArray("Asia/Tokyo") << "2026-12-16T06:30:00Z" << "2026-12-16T06:00:00Z" << "wait"
            << "2026-12-16T23:00:00Z";
    }

    void afterTheClockMoves()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, now);
        QFETCH(QString, handledUntil);
        QFETCH(QString, kind);
        QFETCH(QString, expected);

        // Default time and days with the switch on, which the rows take as 08:00 every day; no
        // practised days are given.
        const ReminderSettings settings{.enabled = true};
        const QDateTime current = at(now);
        // The zone comes from the row's zone id bytes, while handledAfterClockChange adjusts the
        // stored mark against the new now first.
        const ReminderStep step = planReminder(settings, current, QTimeZone(zone),
                                               handledAfterClockChange(at(handledUntil), current), {});
        // No row expects Off, so only two kinds are told apart.
        QCOMPARE(step.kind == ReminderStep::Kind::ShowNow ? u"show"_s : u"wait"_s, kind);
        QCOMPARE(step.occurrence.toUTC(), at(expected).toUTC());
    }

    void switchedOffPlansNothing()
    {
        // Default settings are switched off, and the planner answers Off whatever the time.
        const ReminderStep step = planReminder(ReminderSettings{}, at(u"2026-12-16 07:00"_s), bucharest, {}, {});
        QCOMPARE(step.kind, ReminderStep::Kind::Off);
    }

    void weekdaysText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("kept");
        // One problem is counted per repeated name and per unknown token.
        QTest::addColumn<int>("problems");
        QTest::newRow("all") << "mon,tue,wed,thu,fri,sat,sun" << "mon,tue,wed,thu,fri,sat,sun" << 0;
        // The text is written back in Monday-first order, with spaces around names dropped.
        QTest::newRow("order and spaces do not matter") << "sun, mon" << "mon,sun" << 0;
        // Only the second "fri" is a problem; the day itself is kept.
        QTest::newRow("repeated dropped") << "fri,fri,mon" << "mon,fri" << 1;
        // "funday" and "8" are the two problems, and Monday and Tuesday stay.
        QTest::newRow("unknown dropped, rest kept") << "mon,funday,8,tue" << "mon,tue" << 2;
        // Empty text gives no days and no problems.
        QTest::newRow("none") << "" << "" << 0;
    }

    void weekdaysText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, kept);
        QFETCH(int, problems);
        QStringList found;
        // Parses and writes back, so the result is the canonical form of what was stored.
        QCOMPARE(weekdaysToText(weekdaysFromText(stored, &found)), kept);
        QCOMPARE(found.size(), problems);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("occurrence");
        QTest::addColumn<QString>("text");
        // Against now = Wednesday 16 Dec 09:00, a later time the same day reads "azi".
        QTest::newRow("today") << "2026-12-16 20:00" << "azi la 20:00";
        // The next date reads "mâine".
        QTest::newRow("tomorrow") << "2026-12-17 08:05" << "mâine la 08:05";
        // Inside the coming week, the weekday name is used.
        QTest::newRow("this week") << "2026-12-19 08:00" << "sâmbătă la 08:00";
        // Seven days on, the weekday would be ambiguous, so the date and month are given.
        QTest::newRow("a week on") << "2026-12-23 08:00" << "23 decembrie la 08:00";
    }

    void texts()
    {
        QFETCH(QString, occurrence);
        QFETCH(QString, text);
        // All four rows share the same now, so only the occurrence moves the phrase.
        QCOMPARE(reminderWhenText(at(occurrence), at(u"2026-12-16 09:00"_s), bucharest), text);
    }

    void body_data()
    {
        QTest::addColumn<int>("repetitions");
        QTest::addColumn<int>("musicSeconds");
        QTest::addColumn<int>("streak");
        QTest::addColumn<bool>("actions");
        QTest::addColumn<QString>("body");
        // One repetition and one day take the singular; 60 seconds read as 1 min.
        QTest::newRow("one day, one repetition") << 1 << 60 << 1 << true << "Autobinecuvântare, 1 repetare, muzică 1 min.\nSeria ta: 1 zi";
        // At 20 the count takes "de", and 300 s read as 5 min.
        QTest::newRow("plurals with de") << 20 << 300 << 20 << true << "Autobinecuvântare, 20 de repetări, muzică 5 min.\nSeria ta: 20 de zile";
        // A zero streak drops the streak line, and zero music reads as "fără muzică".
        QTest::newRow("no streak, no music") << 3 << 0 << 0 << true << "Autobinecuvântare, 3 repetări, fără muzică.";
        // Without action buttons an extra line asks to open the app; 30 s, under a minute, stays
        // in seconds.
        QTest::newRow("no buttons") << 7 << 30 << 5 << false << "Autobinecuvântare, 7 repetări, muzică 30 s.\nSeria ta: 5 zile\nDeschide Vestrana";
    }

    void body()
    {
        QFETCH(int, repetitions);
        QFETCH(int, musicSeconds);
        QFETCH(int, streak);
        QFETCH(bool, actions);
        QFETCH(QString, body);
        QCOMPARE(reminderBody(u"Autobinecuvântare"_s, repetitions, musicSeconds, streak, actions), body);
    }
};

// No display is needed, so no GUI application is created.
QTEST_GUILESS_MAIN(TestReminderPlan)
#include "tst_reminder_plan.moc"
