#pragma once

#include "core/reminder_plan.h"
#include "storage/preferences_store.h"

#include <QJsonObject>
#include <QString>
#include <memory>

namespace vestrana {

namespace PrefKeys {
inline const QString reminderEnabled = QStringLiteral("reminder_enabled");
inline const QString reminderHour = QStringLiteral("reminder_hour");
inline const QString reminderMinute = QStringLiteral("reminder_minute");
inline const QString reminderWeekdays = QStringLiteral("reminder_weekdays");
inline const QString reminderOnlyIfNotPractised = QStringLiteral("reminder_only_if_not_practised");
// How long "Amână" waits, in seconds; not shown anywhere (tests shorten it).
inline const QString reminderSnoozeSeconds = QStringLiteral("reminder_snooze_seconds");
} // namespace PrefKeys

inline constexpr int defaultReminderSnoozeSeconds = 10 * 60;

// The reminder's settings as stored; a value out of range or of another type
// falls back to its default, unknown or repeated weekdays are dropped and the
// rest kept, each with a log line.
ReminderSettings loadReminderSettings(const PreferencesStore &store);
// The keys that store these settings, as one change.
QList<PreferencesStore::Change> reminderSettingsChanges(const ReminderSettings &settings);
int loadReminderSnoozeSeconds(const PreferencesStore &store);

// The preferences file read once, for a process that never writes it (the
// resident reminder): writes fail. A file that cannot be read gives an empty
// store and a log line, and is left where it is.
class PreferencesSnapshot final : public PreferencesStore
{
    Q_OBJECT
public:
    static std::unique_ptr<PreferencesSnapshot> read(const QString &filePath);

    std::optional<qint64> getInt(const QString &key) const override;
    std::optional<bool> getBool(const QString &key) const override;
    std::optional<QString> getString(const QString &key) const override;
    bool contains(const QString &key) const override { return m_values.contains(key); }

    void setInt(const QString &, qint64, Done done) override { refuse(done); }
    void setBool(const QString &, bool, Done done) override { refuse(done); }
    void setString(const QString &, const QString &, Done done) override { refuse(done); }
    void remove(const QString &, Done done) override { refuse(done); }
    void apply(const QList<Change> &, Done done) override { refuse(done); }

private:
    static void refuse(const Done &done);
    QJsonObject m_values;
};

} // namespace vestrana
