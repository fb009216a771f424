/*
 * Starts the resident reminder. runReminder uses a short-lived core application only to learn the
 * program, icon and helper paths, then replaces this process with the helper through execv,
 * passing --app and --icon. When no candidate is executable or execv returns, it runs the reminder
 * here. runReminderProcess reads those options, points a reminder daemon at the app's preferences,
 * journal and state files, and runs the event loop until the daemon switches off.
 */
#include "app/reminder_mode.h"

#include "desktop/app_icon.h"
#include "desktop/reminder_daemon.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#ifndef VESTRANA_MEDIA_MODULE_DIR
// With this default the first candidate is appDir/./vestrana-reminder, the same file as the
// second.
#define VESTRANA_MEDIA_MODULE_DIR "."
#endif

Q_LOGGING_CATEGORY(lcReminderProcess, "ReminderProcess")

namespace vestrana {

int runReminder(int argc, char **argv)
{
    QString program;
    QString icon;
    QString helper;
    {
        // Only to learn the program's own path; gone before the hand-over.
        QCoreApplication probe(argc, argv);
        program = QCoreApplication::applicationFilePath();
        icon = appIconFile();
        const QString appDir = QCoreApplication::applicationDirPath();
        // Installed: beside the audio module; in the build tree: beside the program.
        const QStringList candidates{
            appDir + u'/' + QLatin1String(VESTRANA_MEDIA_MODULE_DIR) + QStringLiteral("/vestrana-reminder"),
            appDir + QStringLiteral("/vestrana-reminder"),
        };
        for (const QString &candidate : candidates) {
            if (QFileInfo(candidate).isExecutable()) {
                helper = candidate;
                break;
            }
        }
    }
    if (!helper.isEmpty()) {
        const QByteArray helperPath = QFile::encodeName(helper);
        const QByteArray programPath = QFile::encodeName(program);
        const QByteArray iconPath = QFile::encodeName(icon);
        // execv needs a null-terminated argument list; the byte arrays behind these pointers live
        // until the call.
        const char *args[] = {helperPath.constData(), "--app", programPath.constData(), "--icon", iconPath.constData(), nullptr};
        ::execv(helperPath.constData(), const_cast<char *const *>(args));
        // execv only returns on failure, so reaching this line means the hand-over did not happen.
        qCWarning(lcReminderProcess).noquote() << "Failed to start" << helper + u':' << std::strerror(errno)
                                            << "- running the reminder in this process";
    }
    return runReminderProcess(argc, argv);
}

int runReminderProcess(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("vestrana"));
    QCoreApplication app(argc, argv);

    QString program = QCoreApplication::applicationFilePath();
    QString icon;
    const QStringList arguments = QCoreApplication::arguments();
    // i + 1 < size pairs each option with a value, so a trailing --app with nothing after it is
    // ignored; a later repeat of an option wins.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--app"))
            program = arguments.at(i + 1);
        else if (arguments.at(i) == QLatin1String("--icon"))
            icon = arguments.at(i + 1);
    }
    const QString configDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The same files as the app's (JsonPreferencesStore, JournalStore), named
    // here so this program needs nothing of theirs.
    ReminderDaemon::Options options{
        .preferencesPath = configDir + QStringLiteral("/preferences.json"),
        .journalPath = dataDir + QStringLiteral("/journal.sqlite"),
        .statePath = dataDir + QStringLiteral("/reminder.json"),
        .program = program,
        .icon = icon,
    };
    // Tests move the reminder's clock instead of waiting for the hour.
    bool ok = false;
    // ok stays false when the value is not a number, and the default shift is kept.
    const qint64 shift = qEnvironmentVariable("VESTRANA_REMINDER_CLOCK_SHIFT_MS").toLongLong(&ok);
    if (ok)
        options.clockShiftMs = shift;

    ReminderDaemon daemon(std::move(options), QDBusConnection::sessionBus(), QDBusConnection::systemBus());
    // Queued, so a switchedOff emitted during start() still posts a quit that ends exec once it
    // runs.
    QObject::connect(&daemon, &ReminderDaemon::switchedOff, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // A daemon that fails to start ends the program with code 0 and no event loop.
    if (!daemon.start())
        return 0;
    return app.exec();
}

} // namespace vestrana
