#pragma once

#include "core/reminder_plan.h"
#include "storage/preferences_store.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace vestrana {

// The single holder of the daily reminder's settings, as the "Memento zilnic"
// sheet shows them. Each change is stored at once; turning the reminder on
// installs its login entry and starts the resident reminder, turning it off
// removes the entry (the resident, following the preferences, ends itself).
class ReminderNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool enabled READ enabled NOTIFY stateChanged)
    Q_PROPERTY(int hour READ hour NOTIFY stateChanged)
    Q_PROPERTY(int minute READ minute NOTIFY stateChanged)
    // Monday is bit 0, Sunday bit 6.
    Q_PROPERTY(int weekdays READ weekdays NOTIFY stateChanged)
    Q_PROPERTY(bool onlyIfNotPractised READ onlyIfNotPractised NOTIFY stateChanged)
    // "Următorul memento: mâine la 08:00", or why none comes.
    Q_PROPERTY(QString nextText READ nextText NOTIFY stateChanged)
public:
    struct Hooks {
        std::function<QDateTime()> now;
        std::function<QTimeZone()> zone;
        // Local dates already practised, for "Doar dacă nu am practicat azi".
        std::function<QList<QDate>()> practisedDays;
    };
    struct Desktop {
        // Installs or removes the login entry; nothing, or the error.
        std::function<std::optional<QString>(bool on)> setAutostart;
        // Starts the resident reminder now, not only at the next login.
        std::function<void()> startResident;
    };

    ReminderNotifier(PreferencesStore *store, Hooks hooks, QObject *parent = nullptr);
    // What the running program does on the desktop when the switch turns;
    // without it (tests) the setting is only stored.
    void setDesktop(Desktop desktop) { m_desktop = std::move(desktop); }

    static ReminderNotifier *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    const ReminderSettings &settings() const { return m_settings; }
    bool enabled() const { return m_settings.enabled; }
    int hour() const { return m_settings.hour; }
    int minute() const { return m_settings.minute; }
    int weekdays() const { return m_settings.weekdays; }
    bool onlyIfNotPractised() const { return m_settings.onlyIfNotPractised; }
    QString nextText() const { return m_nextText; }

    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void setHour(int hour);
    Q_INVOKABLE void setMinute(int minute);
    // day: 0 for Monday to 6 for Sunday.
    Q_INVOKABLE void setDay(int day, bool on);
    Q_INVOKABLE void setOnlyIfNotPractised(bool on);
    // Plans the next reminder's line again (time has passed since).
    Q_INVOKABLE void refresh();

signals:
    void stateChanged();

private:
    void change(const ReminderSettings &next);
    QString computeNextText() const;

    PreferencesStore *m_store;
    Hooks m_hooks;
    Desktop m_desktop;
    ReminderSettings m_settings;
    QString m_nextText;
};

} // namespace vestrana
