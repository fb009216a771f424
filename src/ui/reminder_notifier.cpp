/*
 * Holds the reminder settings read from the store and recomputes the line that names the next
 * reminder whenever they change or refresh is called. Every setter goes through change, which
 * notifies on each call but stores and touches the desktop only when the settings really differ.
 * The resident reminder is started after the write succeeds, while the login entry is set at once.
 */
#include "ui/reminder_notifier.h"

#include "storage/reminder_preferences.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcReminderNotifier, "ReminderNotifier")

namespace vestrana {

ReminderNotifier::ReminderNotifier(PreferencesStore *store, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_hooks(std::move(hooks))
    , m_settings(loadReminderSettings(*store))
{
    m_nextText = computeNextText();
}

QString ReminderNotifier::computeNextText() const
{
    if (!m_settings.enabled)
        return QStringLiteral("Mementoul este oprit");
    if ((m_settings.weekdays & ReminderSettings::everyDay) == 0)
        return QStringLiteral("Nicio zi aleasă: mementoul nu vine");
    // Without hooks, the current UTC time, the system time zone and no practised days are used.
    const QDateTime now = m_hooks.now ? m_hooks.now() : QDateTime::currentDateTimeUtc();
    const QTimeZone zone = m_hooks.zone ? m_hooks.zone() : QTimeZone::systemTimeZone();
    const QList<QDate> practised = m_hooks.practisedDays ? m_hooks.practisedDays() : QList<QDate>{};
    // What is due this very minute is being shown now: the line names the one after.
    const ReminderStep step = planReminder(m_settings, now, zone, now, practised);
    // Any plan other than waiting for a time is shown with the same line as having no days chosen.
    if (step.kind != ReminderStep::Kind::WaitUntil)
        return QStringLiteral("Nicio zi aleasă: mementoul nu vine");
    return QStringLiteral("Următorul memento: ") + reminderWhenText(step.occurrence, now, zone);
}

void ReminderNotifier::refresh()
{
    m_nextText = computeNextText();
    emit stateChanged();
}

void ReminderNotifier::change(const ReminderSettings &next)
{
    // changed decides whether anything is stored, and switched whether the desktop is touched:
    // moving only the hour stores the settings but leaves the login entry and the resident alone.
    const bool changed = !(next == m_settings);
    const bool switched = next.enabled != m_settings.enabled;
    m_settings = next;
    m_nextText = computeNextText();
    emit stateChanged();
    if (!changed)
        return;
    const bool on = m_settings.enabled;
    m_store->apply(reminderSettingsChanges(m_settings), [self = QPointer(this), on, switched](const std::optional<StorageError> &error) {
        if (error) {
            qCWarning(lcReminderNotifier).noquote() << "Failed to save the reminder settings:" << error->detail;
            return;
        }
        // The resident reads the file: it starts once the file says it is on.
        if (self && switched && on && self->m_desktop.startResident)
            self->m_desktop.startResident();
    });
    // The login entry is set without waiting for the store; a failure is only logged, and the new
    // setting stays.
    if (switched && m_desktop.setAutostart) {
        if (const auto error = m_desktop.setAutostart(on))
            qCWarning(lcReminderNotifier).noquote()
                << (on ? "Failed to write the reminder's login entry:" : "Failed to remove the reminder's login entry:")
                << *error;
    }
}

void ReminderNotifier::setEnabled(bool on)
{
    ReminderSettings next = m_settings;
    next.enabled = on;
    change(next);
}

void ReminderNotifier::setHour(int hour)
{
    ReminderSettings next = m_settings;
    // Out-of-range values are clamped, not refused: 25 becomes 23 and -1 becomes 0.
    next.hour = std::clamp(hour, 0, 23);
    change(next);
}

void ReminderNotifier::setMinute(int minute)
{
    ReminderSettings next = m_settings;
    next.minute = std::clamp(minute, 0, 59);
    change(next);
}

void ReminderNotifier::setDay(int day, bool on)
{
    // Days outside 0-6 are ignored. Example: weekdays 0b0000001 with setDay(2, true) becomes
    // 0b0000101, and setDay(0, false) then gives 0b0000100.
    if (day < 0 || day > 6)
        return;
    ReminderSettings next = m_settings;
    next.weekdays = on ? quint8(next.weekdays | (1u << day)) : quint8(next.weekdays & ~(1u << day));
    change(next);
}

void ReminderNotifier::setOnlyIfNotPractised(bool on)
{
    ReminderSettings next = m_settings;
    next.onlyIfNotPractised = on;
    change(next);
}

} // namespace vestrana
