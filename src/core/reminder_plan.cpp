/*
 * Plans daily reminders and the text shown with them. Weekdays are kept as a seven-bit mask with a
 * comma-separated text form. reminderTimeOn finds the local time a reminder falls on in a zone,
 * even across clock changes. planReminder builds on it to decide whether a reminder is due now or
 * which one comes next, using the caller's handledUntil and the days from practisedDays.
 * handledAfterClockChange pulls handledUntil back after the clock has moved back. The last two
 * functions write the reminder's Romanian text.
 */
#include "core/reminder_plan.h"

#include "core/journal_stats.h"
#include "core/journal_text.h"
#include "core/romanian_count.h"

namespace vestrana {

namespace {

// Monday is bit 0 through Sunday at bit 6, the order of the text form.
const char *const weekdayKeys[7] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// How far back a due reminder and forward the next one can be: a week and a day.
constexpr int searchDays = 8;

} // namespace

// Example: mask 5 (bits 0 and 2) gives "mon,wed"; bits above 6 are ignored.
QString weekdaysToText(quint8 weekdays)
{
    QStringList names;
    for (int i = 0; i < 7; ++i) {
        if (weekdays & (1u << i))
            names << QLatin1String(weekdayKeys[i]);
    }
    return names.join(u',');
}

quint8 weekdaysFromText(const QString &text, QStringList *problems)
{
    quint8 days = 0;
    // Empty pieces such as those from ",," are skipped; names match exactly after trimming, and
    // case counts.
    for (const QString &raw : text.split(u',', Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed();
        int index = -1;
        for (int i = 0; i < 7; ++i) {
            if (name == QLatin1String(weekdayKeys[i]))
                index = i;
        }
        // Bad names are reported, and reading goes on: "mon, tue,mon,xyz" gives mask 3 with two
        // problems.
        if (index < 0) {
            if (problems)
                *problems << QStringLiteral("unknown weekday \"%1\"").arg(name);
        } else if (days & (1u << index)) {
            if (problems)
                *problems << QStringLiteral("repeated weekday \"%1\"").arg(name);
        } else {
            days |= quint8(1u << index);
        }
    }
    return days;
}

// Tries the wanted minute, then each later one on the same day, until one exists as asked.
// Example: 02:30 on a day the clocks jump from 02:00 to 03:00 gives 03:00. With no such minute up
// to 23:59, the result is invalid; the t >= wanted check stops a wrap past midnight.
QDateTime reminderTimeOn(QDate date, int hour, int minute, const QTimeZone &zone)
{
    const QTime wanted(hour, minute);
    // Qt moves a skipped time on by the gap's length (or leaves it invalid);
    // a time that reads back as asked exists.
    for (QTime t = wanted; t.isValid() && t >= wanted; t = t.addSecs(60)) {
        const QDateTime candidate(date, t, zone);
        if (candidate.isValid() && candidate.date() == date && candidate.time() == t) {
            // Qt picks the later of a time the clocks pass twice: the first one comes first.
            for (const int back : {3600, 1800}) {
                const QDateTime earlier = candidate.addSecs(-back).toTimeZone(zone);
                if (earlier.date() == date && earlier.time() == t)
                    return earlier;
            }
            return candidate;
        }
        if (t == QTime(23, 59))
            break;
    }
    return {};
}

ReminderStep planReminder(const ReminderSettings &settings, const QDateTime &now, const QTimeZone &zone,
                          const QDateTime &handledUntil, const QList<QDate> &practisedDays)
{
    // A disabled plan, or one with no weekday bit set, gives the default step.
    if (!settings.enabled || (settings.weekdays & ReminderSettings::everyDay) == 0)
        return {};
    const QDate today = now.toTimeZone(zone).date();
    const auto occurrenceOn = [&](QDate d) -> QDateTime {
        if (!settings.onWeekday(d.dayOfWeek()))
            return {};
        return reminderTimeOn(d, settings.hour, settings.minute, zone);
    };

    // The latest reminder due by now, if it was not dealt with yet.
    for (int back = 0; back <= searchDays; ++back) {
        const QDateTime due = occurrenceOn(today.addDays(-back));
        if (!due.isValid() || due > now)
            continue;
        const bool handled = handledUntil.isValid() && due <= handledUntil;
        const bool tooLate = due.msecsTo(now) >= reminderLatenessLimitMs;
        const bool practised = settings.onlyIfNotPractised && practisedDays.contains(due.toTimeZone(zone).date());
        if (!handled && !tooLate && !practised)
            return {ReminderStep::Kind::ShowNow, due};
        break;
    }
    // Ahead 0 is today, for a time still to come; occurrences already covered by handledUntil are
    // skipped.
    for (int ahead = 0; ahead <= searchDays; ++ahead) {
        const QDate day = today.addDays(ahead);
        // A day practised already (today, that is) has nothing more to remind of.
        if (settings.onlyIfNotPractised && practisedDays.contains(day))
            continue;
        const QDateTime next = occurrenceOn(day);
        if (next.isValid() && next > now && !(handledUntil.isValid() && next <= handledUntil))
            return {ReminderStep::Kind::WaitUntil, next};
    }
    return {};
}

QDateTime handledAfterClockChange(const QDateTime &handledUntil, const QDateTime &now)
{
    // A handledUntil more than a day ahead of now means the clock went back, so it becomes now and
    // reminders are not held off.
    if (handledUntil.isValid() && now.secsTo(handledUntil) > 24 * 60 * 60)
        return now;
    return handledUntil;
}

QList<QDate> practisedDays(const QList<JournalEntry> &entries, const QTimeZone &zone)
{
    QList<QDate> days;
    for (const JournalEntry &e : entries) {
        // Only entries with at least a minute played count; each local date is kept once, in
        // first-seen order.
        if (e.playedMs < 60 * 1000)
            continue;
        const QDate d = localDate(e, zone);
        if (!days.contains(d))
            days.append(d);
    }
    return days;
}

QString reminderWhenText(const QDateTime &occurrence, const QDateTime &now, const QTimeZone &zone)
{
    static const char *const dayNames[7] = {"luni", "marți", "miercuri", "joi", "vineri", "sâmbătă", "duminică"};
    const QDateTime local = occurrence.toTimeZone(zone);
    // Example: a reminder tomorrow at 07:05 gives "mâine la 07:05", and one three days ahead gives
    // its weekday name. Past days, or seven and more ahead, fall to the first two words of the
    // journal date.
    const qint64 days = now.toTimeZone(zone).date().daysTo(local.date());
    const QString time = local.time().toString(QStringLiteral("HH:mm"));
    QString day;
    if (days == 0)
        day = QStringLiteral("azi");
    else if (days == 1)
        day = QStringLiteral("mâine");
    else if (days > 1 && days < 7)
        day = QString::fromUtf8(dayNames[local.date().dayOfWeek() - 1]);
    else
        day = journal_text::date(local.date()).section(u' ', 0, 1);
    return day + QStringLiteral(" la ") + time;
}

QString reminderBody(const QString &formulaName, int repetitions, int musicSeconds, int streakDays, bool withActions)
{
    QString body = formulaName + QStringLiteral(", ")
        + romanian::repetitions(repetitions);
    // Example: 120 s gives "muzică 2 min", 90 gives "muzică 90 s", and 0 or less gives "fără
    // muzică".
    if (musicSeconds <= 0)
        body += QStringLiteral(", fără muzică");
    else if (musicSeconds % 60 == 0)
        body += QStringLiteral(", muzică ") + QString::number(musicSeconds / 60) + QStringLiteral(" min");
    else
        body += QStringLiteral(", muzică ") + QString::number(musicSeconds) + QStringLiteral(" s");
    body += u'.';
    // The streak line appears only for a positive streak, and the open-the-app line only when the
    // notification has no action buttons.
    if (streakDays > 0)
        body += QStringLiteral("\nSeria ta: ") + romanian::days(streakDays);
    if (!withActions)
        body += QStringLiteral("\nDeschide Vestrana");
    return body;
}

} // namespace vestrana
