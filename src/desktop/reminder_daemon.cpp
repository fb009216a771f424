/*
 * Runs the resident reminder. It owns a bus name so only one runs, and plans the next reminder
 * from the preferences, the journal and a persisted handled-until time, waiting for it on an
 * absolute wall-clock timerfd. Preference changes, a new system time zone, resume from sleep and
 * clock changes all lead back to plan, which shows a reminder at once, arms the timer, or disarms
 * it. Showing first asks the app over MPRIS whether a session is under way and asks the
 * notification service whether it supports actions. It then sends a notification whose button
 * presses come back through ActionInvoked. start must run first, since it creates the timer and
 * loads the handled-until time.
 */
#include "desktop/reminder_daemon.h"

#include "core/formula.h"
#include "core/journal_stats.h"
#include "core/recording_list_json.h"
#include "storage/atomic_file.h"
#include "storage/journal_reader.h"
#include "storage/preferences_service.h"
#include "storage/reminder_preferences.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/timerfd.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcReminder, "ReminderDaemon")

namespace vestrana {

namespace {

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString appId = QStringLiteral("ro.vestrana.Vestrana");
const QString startAction = QStringLiteral("start");
const QString snoozeAction = QStringLiteral("snooze");
// The default action key is what a click on the notification body invokes.
const QString defaultAction = QStringLiteral("default");
// Where the system's time zone is set: a new zone replaces the link
// /etc/localtime, which only its folder sees.
const QString zoneFolder = QStringLiteral("/etc");

} // namespace

ReminderDaemon::ReminderDaemon(Options options, const QDBusConnection &bus, const QDBusConnection &systemBus,
                               QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_bus(bus)
    , m_systemBus(systemBus)
{
    // Snooze is one-shot and goes straight to showing, without planning or marking anything
    // handled.
    m_snooze.setSingleShot(true);
    connect(&m_snooze, &QTimer::timeout, this, &ReminderDaemon::showUnlessPlaying);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { reload(true); });
    // The preferences are replaced by a rename, which only their folder sees.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &path) {
        // A change in the preferences' folder reloads; a change in the zone folder replans only
        // when the zone id really differs and the reminder is on.
        if (path != zoneFolder) {
            reload(true);
            return;
        }
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        if (zone == m_zoneId)
            return;
        qCInfo(lcReminder).noquote() << "The time zone is now" << zone << "- planning again";
        m_zoneId = zone;
        if (m_settings.enabled)
            plan();
    });
}

ReminderDaemon::~ReminderDaemon()
{
    // Closes the timer only if start created one.
    if (m_timerFd >= 0)
        ::close(m_timerFd);
}

QDateTime ReminderDaemon::now() const
{
    // clockShiftMs moves the daemon's idea of now; arm subtracts it again so the kernel timer
    // fires at the matching real time, e.g. a shift of 3600000 ms arms an occurrence at T for T
    // minus one hour.
    return QDateTime::currentDateTimeUtc().addMSecs(m_options.clockShiftMs);
}

bool ReminderDaemon::start()
{
    if (!m_bus.isConnected() || !m_bus.interface()) {
        qCWarning(lcReminder).noquote() << "Failed to start the reminder: no session bus";
        return false;
    }
    // DontQueueService makes the claim fail at once if another reminder holds the name, instead of
    // waiting in line for it.
    const auto reply = m_bus.interface()->registerService(busName, QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        qCInfo(lcReminder) << "A reminder runs already; this one ends";
        return false;
    }
    // CLOCK_REALTIME is needed for the absolute wall-clock deadline and for
    // TFD_TIMER_CANCEL_ON_SET in arm.
    m_timerFd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerFd < 0) {
        qCWarning(lcReminder).noquote() << "Failed to create the reminder's timer:" << std::strerror(errno);
        return false;
    }
    m_timerNotifier = new QSocketNotifier(m_timerFd, QSocketNotifier::Read, this);
    connect(m_timerNotifier, &QSocketNotifier::activated, this, &ReminderDaemon::onTimer);
    // ActionInvoked arrives for every notification on the bus; onActionInvoked keeps only this
    // daemon's own.
    m_bus.connect(QString(), notificationsPath, notificationsService, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(QDBusMessage)));
    watchSleep();
    m_zoneId = QTimeZone::systemTimeZoneId();
    // The handled-until time is loaded before the first reload, because that reload plans from it.
    loadState();
    // The first load never marks anything handled, whatever the flag, since no settings were
    // loaded before it.
    reload(false);
    return true;
}

void ReminderDaemon::watchSleep()
{
    // Without the login manager a resume still shows: the wall clock jumps, which cancels the timer.
    if (!m_systemBus.isConnected()) {
        qCInfo(lcReminder).noquote() << "Not watching for resume from sleep: no system bus:"
                                     << m_systemBus.lastError().message();
        return;
    }
    if (!m_systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                             SLOT(onPrepareForSleep(bool))))
        qCWarning(lcReminder).noquote() << "Failed to watch for resume from sleep:" << m_systemBus.lastError().message();
}

void ReminderDaemon::onPrepareForSleep(bool sleeping)
{
    // PrepareForSleep(true) comes before sleeping and (false) after resume; only the resume
    // replans, and only once settings are loaded and the reminder is on.
    if (sleeping || !m_settingsLoaded || !m_settings.enabled)
        return;
    qCInfo(lcReminder) << "Resumed from sleep; planning again";
    plan();
}

void ReminderDaemon::loadState()
{
    QFile file(m_options.statePath);
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonValue until = state.value(QStringLiteral("handled_until_utc_ms"));
        // Only a numeric handled_until_utc_ms is taken; a missing file, unparsable JSON or a
        // missing key all end in marking now as handled.
        if (until.isDouble()) {
            m_handledUntil = QDateTime::fromMSecsSinceEpoch(until.toInteger(), Qt::UTC);
            return;
        }
        qCWarning(lcReminder).noquote() << "Ignored the reminder's state file" << m_options.statePath
                                        << "(no handled_until_utc_ms)";
    }
    // A first start: reminders from before it were never asked for.
    markHandled(now());
}

void ReminderDaemon::markHandled(const QDateTime &until)
{
    // The mark only moves forward, so an earlier or equal time changes and writes nothing; the
    // in-memory value is kept even if saving fails.
    if (m_handledUntil.isValid() && until <= m_handledUntil)
        return;
    m_handledUntil = until;
    const QJsonObject state{{QStringLiteral("handled_until_utc_ms"), until.toMSecsSinceEpoch()}};
    if (const auto error = writeFileAtomically(m_options.statePath, QJsonDocument(state).toJson(QJsonDocument::Compact)))
        qCWarning(lcReminder).noquote() << "Failed to save the reminder's state:" << error->detail;
}

void ReminderDaemon::watchFiles()
{
    // The preferences' folder is watched because a rename replacing the file shows only there.
    const QStringList wanted{m_options.preferencesPath, QFileInfo(m_options.preferencesPath).absolutePath(),
                             zoneFolder};
    QStringList missing;
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    // Paths are re-added on each reload, since a file replaced by rename drops out of the watcher,
    // and a path that does not exist yet is picked up on a later reload.
    for (const QString &path : std::as_const(wanted)) {
        if (!watched.contains(path) && QFileInfo::exists(path))
            missing << path;
    }
    if (!missing.isEmpty())
        m_watcher.addPaths(missing);
}

void ReminderDaemon::reload(bool settingsChangeIsNew)
{
    watchFiles();
    const auto prefs = PreferencesSnapshot::read(m_options.preferencesPath);
    const ReminderSettings settings = loadReminderSettings(*prefs);
    // The snooze length is refreshed on every reload, even when the reminder settings are
    // unchanged and the function returns early.
    m_snoozeSeconds = loadReminderSnoozeSeconds(*prefs);
    const bool changed = !m_settingsLoaded || !(settings == m_settings);
    if (m_settingsLoaded && !changed)
        return;
    // A time set anew counts from now: a time already past today is not "missed".
    if (settingsChangeIsNew && m_settingsLoaded)
        markHandled(now());
    m_settings = settings;
    m_settingsLoaded = true;
    if (!m_settings.enabled) {
        qCInfo(lcReminder) << "The reminder is off; ending";
        // Switching off emits switchedOff and plans nothing.
        emit switchedOff();
        return;
    }
    plan();
}

void ReminderDaemon::plan()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QList<QDate> practised;
    // Practised days are read only when the setting asks; an unreadable journal leaves the list
    // empty so the reminder shows anyway, and a journal that does not exist yet is not reported.
    if (m_settings.onlyIfNotPractised) {
        QString error;
        if (const auto entries = readJournalSessions(m_options.journalPath, &error))
            practised = practisedDays(*entries, zone);
        else if (QFileInfo::exists(m_options.journalPath))
            qCWarning(lcReminder).noquote() << "Failed to read the journal, reminding all the same:" << error;
    }
    const QDateTime current = now();
    if (const QDateTime handled = handledAfterClockChange(m_handledUntil, current); handled != m_handledUntil) {
        qCWarning(lcReminder).noquote() << "The last reminder handled," << m_handledUntil.toString(Qt::ISODate)
                                        << "is more than a day ahead of the clock; counting from now";
        // m_handledUntil is cleared first because markHandled refuses to move backward; otherwise
        // the corrected, earlier time would be ignored.
        m_handledUntil = {};
        markHandled(handled);
    }
    const ReminderStep step = planReminder(m_settings, current, zone, m_handledUntil, practised);
    if (step.kind == ReminderStep::Kind::ShowNow) {
        qCInfo(lcReminder).noquote() << "Reminding of" << step.occurrence.toTimeZone(zone).toString(Qt::ISODate);
        markHandled(step.occurrence);
        showUnlessPlaying();
        // After showing, plan runs again; the handled time has moved to this occurrence, so the
        // next pass plans from after it.
        plan();
        return;
    }
    if (step.kind == ReminderStep::Kind::WaitUntil) {
        qCInfo(lcReminder).noquote() << "Next reminder at" << step.occurrence.toTimeZone(zone).toString(Qt::ISODate);
        arm(step.occurrence);
    } else {
        // An invalid time leaves the itimerspec zeroed, which disarms the timer.
        arm({});
    }
}

void ReminderDaemon::arm(const QDateTime &when)
{
    itimerspec spec{};
    if (when.isValid()) {
        const qint64 ms = when.toMSecsSinceEpoch() - m_options.clockShiftMs;
        // Example: ms = 5123 gives 5 s and 123000000 ns.
        spec.it_value.tv_sec = ms / 1000;
        spec.it_value.tv_nsec = (ms % 1000) * 1000000;
    }
    // Absolute wall-clock time; setting the clock cancels the wait, so the plan is made again.
    if (::timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0)
        qCWarning(lcReminder).noquote() << "Failed to set the reminder's timer:" << std::strerror(errno);
}

void ReminderDaemon::onTimer()
{
    quint64 expirations = 0;
    // Reading drains the expiration count so the notifier stops firing; ECANCELED means the clock
    // was set, and either way the plan is made again.
    if (::read(m_timerFd, &expirations, sizeof expirations) < 0 && errno == ECANCELED)
        qCInfo(lcReminder) << "The clock was set; planning again";
    plan();
}

void ReminderDaemon::showUnlessPlaying()
{
    // Asks the app's MPRIS entry at its preferred name for PlaybackStatus, with a 5 s timeout.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.vestrana"), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // No app running, or one that does not answer: nothing plays.
        const QString status = reply.isError() ? QString() : reply.value().variant().toString();
        // Playing and Paused both count as a session under way; Stopped, an error or no answer
        // lets the reminder through.
        if (status == QLatin1String("Playing") || status == QLatin1String("Paused")) {
            qCInfo(lcReminder) << "A session is under way; no reminder now";
            return;
        }
        QDBusMessage caps = QDBusMessage::createMethodCall(notificationsService, notificationsPath,
                                                           notificationsService, QStringLiteral("GetCapabilities"));
        auto *capsWatcher = new QDBusPendingCallWatcher(m_bus.asyncCall(caps, 5000), this);
        connect(capsWatcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *cw) {
            cw->deleteLater();
            const QDBusPendingReply<QStringList> capsReply = *cw;
            if (capsReply.isError()) {
                qCWarning(lcReminder).noquote() << "Failed to reach the notification service:" << capsReply.error().message();
                return;
            }
            // Buttons are offered only when the server lists the actions capability; a failed
            // capability query shows nothing.
            show(capsReply.value().contains(QStringLiteral("actions")));
        });
    });
}

void ReminderDaemon::show(bool withActions)
{
    const auto prefs = PreferencesSnapshot::read(m_options.preferencesPath);
    // Preferences are read afresh for each notification, so the body reflects the current formula,
    // repetitions and music length.
    const SessionConfig config = PreferencesService(prefs.get()).loadConfig();
    QList<CustomRecording> recordings;
    if (const auto text = prefs->getString(PrefKeys::customRecordings))
        recordings = readRecordingList(*text).value_or(QList<CustomRecording>{});
    QString name = getFormulaDisplayValue(config.formulaId, config.isMale, &recordings);
    if (name == noFormulaDisplayValue)
        name = QStringLiteral("Doar muzică");
    // Silent mode reports zero seconds of music.
    const int musicSeconds = config.silentModeEnabled ? 0 : int(wholeSeconds(config.cycleDuration));

    int streak = 0;
    QString error;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // A journal that cannot be read leaves the streak at 0.
    if (const auto entries = readJournalSessions(m_options.journalPath, &error))
        streak = summarize(*entries, now().toTimeZone(zone).date(), zone).currentStreak;

    QStringList actions;
    if (withActions) {
        // Actions are flat pairs of key and label; the default key binds a click on the
        // notification itself.
        actions << defaultAction << QStringLiteral("Deschide Vestrana") << startAction << QStringLiteral("Începe")
                << snoozeAction << QStringLiteral("Amână 10 min");
    }
    // Urgency 1 is the normal level of the notification specification.
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), appId},
        {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)},
    };
    QDBusMessage call = QDBusMessage::createMethodCall(notificationsService, notificationsPath, notificationsService,
                                                       QStringLiteral("Notify"));
    // Notify takes the app name, 0 as replaces-id so each reminder is a new notification, the
    // icon, summary, body, actions, hints, and -1 for the server's default expiry.
    call << QStringLiteral("Vestrana") << uint(0) << (m_options.icon.isEmpty() ? appId : m_options.icon)
         << QStringLiteral("E timpul pentru binecuvântare")
         << reminderBody(name, config.repetitions, musicSeconds, streak, withActions) << actions << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            qCWarning(lcReminder).noquote() << "Failed to show the reminder:" << reply.error().message();
            return;
        }
        // The returned id is what onActionInvoked matches presses against; a failed Notify keeps
        // the previous id.
        m_notificationId = reply.value();
    });
}

void ReminderDaemon::onActionInvoked(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    // ActionInvoked carries the notification id, then the action key; presses on other
    // notifications, or before any was shown, are ignored.
    if (args.size() < 2 || m_notificationId == 0 || args.at(0).toUInt() != m_notificationId)
        return;
    const QString key = args.at(1).toString();
    if (key == startAction) {
        startApp(true);
    } else if (key == defaultAction) {
        startApp(false);
    } else if (key == snoozeAction) {
        qCInfo(lcReminder) << "Reminding again in" << m_snoozeSeconds << "s";
        // Restarting the single-shot timer replaces any pending snooze; e.g. 600 seconds waits
        // 600000 ms.
        m_snooze.start(m_snoozeSeconds * 1000);
    }
}

void ReminderDaemon::startApp(bool withSession)
{
    // A running app takes the request through its single-instance channel.
    const QStringList arguments = withSession ? QStringList{QStringLiteral("--start-session")} : QStringList{};
    // startDetached lets the app outlive the daemon; the start action passes --start-session, the
    // default action no arguments.
    if (!QProcess::startDetached(m_options.program, arguments))
        qCWarning(lcReminder).noquote() << "Failed to start" << m_options.program + u':' << "cannot run it";
}

} // namespace vestrana
