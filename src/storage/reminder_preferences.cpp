/*
 * Turns stored keys into reminder settings and back into one list of changes. A value that is
 * present but unusable falls back to the default and logs a warning; an absent key falls back
 * silently. PreferencesSnapshot is a store read from the file once, at read: its getters use the
 * same typed rules as the app's store, and every write is refused.
 */
#include "storage/reminder_preferences.h"

#include "storage/preferences_file.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReminderPrefs, "ReminderPreferences")

namespace vestrana {

namespace {

int loadInRange(const PreferencesStore &store, const QString &key, int low, int high, int fallback)
{
    // getInt yields nothing both for an absent key and for a bad value, so contains is what keeps
    // a missing key from producing a warning.
    if (!store.contains(key))
        return fallback;
    const std::optional<qint64> value = store.getInt(key);
    // Covers the wrong type, a fraction, a number beyond intValue's bound, or one outside
    // low..high. For example, a stored hour of 24 warns and keeps the default hour.
    if (!value || *value < low || *value > high) {
        qCWarning(lcReminderPrefs).noquote()
            << QStringLiteral("Ignored the stored %1: not a whole number from %2 to %3").arg(key).arg(low).arg(high);
        return fallback;
    }
    // The range check has already confined the value to int, so this narrowing keeps it whole.
    return int(*value);
}

bool loadBool(const PreferencesStore &store, const QString &key, bool fallback)
{
    if (!store.contains(key))
        return fallback;
    const std::optional<bool> value = store.getBool(key);
    if (!value) {
        qCWarning(lcReminderPrefs).noquote() << "Ignored the stored" << key << "(not true or false)";
        return fallback;
    }
    return *value;
}

} // namespace

ReminderSettings loadReminderSettings(const PreferencesStore &store)
{
    ReminderSettings s;
    // Each fallback is the field's own default from ReminderSettings, read before it is
    // overwritten.
    s.enabled = loadBool(store, PrefKeys::reminderEnabled, s.enabled);
    s.hour = loadInRange(store, PrefKeys::reminderHour, 0, 23, s.hour);
    s.minute = loadInRange(store, PrefKeys::reminderMinute, 0, 59, s.minute);
    s.onlyIfNotPractised = loadBool(store, PrefKeys::reminderOnlyIfNotPractised, s.onlyIfNotPractised);
    if (store.contains(PrefKeys::reminderWeekdays)) {
        // Weekday text is parsed even when part of it is bad: each unusable entry is logged and
        // dropped, and the rest are kept. A non-text value leaves the default days.
        if (const std::optional<QString> text = store.getString(PrefKeys::reminderWeekdays)) {
            QStringList problems;
            s.weekdays = weekdaysFromText(*text, &problems);
            for (const QString &problem : std::as_const(problems))
                qCWarning(lcReminderPrefs).noquote() << "Dropped from the stored reminder days:" << problem;
        } else {
            qCWarning(lcReminderPrefs).noquote() << "Ignored the stored" << PrefKeys::reminderWeekdays << "(not text)";
        }
    }
    return s;
}

QList<PreferencesStore::Change> reminderSettingsChanges(const ReminderSettings &s)
{
    // These are the same five keys loadReminderSettings reads. The snooze key is not among them,
    // so applying this list leaves the snooze length unchanged.
    return {
        {PrefKeys::reminderEnabled, s.enabled},
        {PrefKeys::reminderHour, qint64(s.hour)},
        {PrefKeys::reminderMinute, qint64(s.minute)},
        {PrefKeys::reminderWeekdays, weekdaysToText(s.weekdays)},
        {PrefKeys::reminderOnlyIfNotPractised, s.onlyIfNotPractised},
    };
}

int loadReminderSnoozeSeconds(const PreferencesStore &store)
{
    // The accepted range is 1 to 86400 seconds, one day. An absent or out-of-range value gives 600
    // seconds.
    return loadInRange(store, PrefKeys::reminderSnoozeSeconds, 1, 24 * 60 * 60, defaultReminderSnoozeSeconds);
}

std::unique_ptr<PreferencesSnapshot> PreferencesSnapshot::read(const QString &filePath)
{
    std::unique_ptr<PreferencesSnapshot> snapshot(new PreferencesSnapshot);
    preferences_file::Contents contents = preferences_file::read(filePath);
    // On an error the values are empty, so every getter yields nothing and each loader uses its
    // defaults.
    if (!contents.error.isEmpty())
        qCWarning(lcReminderPrefs).noquote() << "Failed to read preferences:" << contents.error;
    snapshot->m_values = std::move(contents.values);
    return snapshot;
}

std::optional<qint64> PreferencesSnapshot::getInt(const QString &key) const
{
    return preferences_file::intValue(m_values, key);
}

std::optional<bool> PreferencesSnapshot::getBool(const QString &key) const
{
    return preferences_file::boolValue(m_values, key);
}

std::optional<QString> PreferencesSnapshot::getString(const QString &key) const
{
    return preferences_file::stringValue(m_values, key);
}

void PreferencesSnapshot::refuse(const Done &done)
{
    // The refusal is reported at once, inside the call, rather than later. A null done is skipped.
    if (done)
        done(StorageError{.cause = StorageCause::NotPermitted, .detail = QStringLiteral("the preferences are read-only here")});
}

} // namespace vestrana
