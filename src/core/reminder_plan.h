#pragma once

#include "core/journal_entry.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace vestrana {

// When the daily reminder comes, as the user set it.
struct ReminderSettings {
    // Monday is bit 0, Sunday bit 6 (Qt's dayOfWeek() - 1).
    static constexpr quint8 everyDay = 0x7f;

    bool enabled = false;
    int hour = 8;
    int minute = 0;
    quint8 weekdays = everyDay;
    // No reminder on a day with a session heard for at least a minute.
    bool onlyIfNotPractised = true;

    bool onWeekday(int isoDayOfWeek) const { return weekdays & (1u << (isoDayOfWeek - 1)); }
    bool operator==(const ReminderSettings &) const = default;
};

// The stored spelling of the days, Monday first: "mon", ..., "sun".
QString weekdaysToText(quint8 weekdays);
// Unknown and repeated names are dropped, each with a line in problems; the rest is kept.
quint8 weekdaysFromText(const QString &text, QStringList *problems);

// A reminder later than this after its time (the machine slept or was off) is skipped.
inline constexpr qint64 reminderLatenessLimitMs = 2 * 60 * 60 * 1000;

// The moment of the day's reminder in the zone. A time the clocks skip on
// that day comes at the first minute after the gap; a time the clocks pass
// twice comes once.
QDateTime reminderTimeOn(QDate date, int hour, int minute, const QTimeZone &zone);

struct ReminderStep {
    enum class Kind {
        Off,       // nothing to plan: switched off, or no day chosen
        ShowNow,   // show the reminder of `occurrence`, then plan again after it
        WaitUntil, // nothing due; wake at `occurrence`
    };
    Kind kind = Kind::Off;
    QDateTime occurrence;
    bool operator==(const ReminderStep &) const = default;
};

// What to do now, a pure function of its inputs. `handledUntil`: every
// reminder up to that moment was shown or passed over already (the last one
// shown, or when the settings last changed). `practisedDays`: local dates with a
// session heard for at least a minute.
ReminderStep planReminder(const ReminderSettings &settings, const QDateTime &now, const QTimeZone &zone,
                          const QDateTime &handledUntil, const QList<QDate> &practisedDays);

// What was handled, after the wall clock moved: a mark more than a day ahead
// of now (a clock that ran far ahead and was set back) would silence the
// reminder until the clock caught up, so it counts from now; nearer marks
// stand, so a clock set back a little never repeats a reminder.
QDateTime handledAfterClockChange(const QDateTime &handledUntil, const QDateTime &now);

// Local dates with a session heard for at least a minute, whatever its end.
QList<QDate> practisedDays(const QList<JournalEntry> &entries, const QTimeZone &zone);

// "azi la 08:00", "mâine la 08:00", "joi la 08:00" (within the week), else "16 decembrie la 08:00".
QString reminderWhenText(const QDateTime &occurrence, const QDateTime &now, const QTimeZone &zone);

// The notification's body: the session as configured, the streak when there is
// one, and how to start where the desktop offers no buttons.
QString reminderBody(const QString &formulaName, int repetitions, int musicSeconds, int streakDays, bool withActions);

} // namespace vestrana
