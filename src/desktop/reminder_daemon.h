#pragma once

#include "core/reminder_plan.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace vestrana {

// The resident reminder: waits for the next reminder on one wall-clock timer
// (woken also when the clock is set, the zone or the settings change), then
// posts the desktop notification. Its buttons start the app with the
// configured session, or show the reminder again a little later. Holds no
// window, no QML and no audio; reads the preferences and the journal, writes
// only what it already showed.
class ReminderDaemon : public QObject
{
    Q_OBJECT
public:
    static inline const QString busName = QStringLiteral("ro.vestrana.Vestrana.Reminder");

    struct Options {
        QString preferencesPath;
        QString journalPath;
        // What was shown already, kept across logins.
        QString statePath;
        // The app, started by the notification's buttons.
        QString program;
        QString icon;
        // Added to the wall clock, for tests that must not wait for the hour.
        qint64 clockShiftMs = 0;
    };

    // `systemBus` is where the login manager says when the machine sleeps and wakes.
    ReminderDaemon(Options options, const QDBusConnection &bus, const QDBusConnection &systemBus,
                   QObject *parent = nullptr);
    ~ReminderDaemon() override;

    // False, with a log line, when another resident reminder runs already or
    // there is no bus or no timer.
    bool start();

signals:
    // The reminder was switched off: nothing is left to wait for.
    void switchedOff();

private slots:
    void onActionInvoked(const QDBusMessage &message);
    void onPrepareForSleep(bool sleeping);

private:
    QDateTime now() const;
    void reload(bool settingsChangeIsNew);
    void watchFiles();
    void plan();
    void arm(const QDateTime &when);
    void onTimer();
    void markHandled(const QDateTime &occurrence);
    void loadState();
    // Resume from suspend, as the login manager tells it on the system bus.
    void watchSleep();
    // Asks the desktop's media controls whether a session plays, then shows.
    void showUnlessPlaying();
    void show(bool withActions);
    void startApp(bool withSession);

    Options m_options;
    QDBusConnection m_bus;
    QDBusConnection m_systemBus;
    ReminderSettings m_settings;
    bool m_settingsLoaded = false;
    int m_snoozeSeconds = 0;
    QDateTime m_handledUntil;
    QByteArray m_zoneId;
    int m_timerFd = -1;
    QSocketNotifier *m_timerNotifier = nullptr;
    QFileSystemWatcher m_watcher;
    QTimer m_snooze;
    uint m_notificationId = 0;
};

} // namespace vestrana
