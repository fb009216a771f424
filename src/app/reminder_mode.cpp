/*
 * Gives the reminder notifier its desktop actions, both bound to this program's path: the
 * autostart switch installs or removes its login entry, and starting the resident launches a
 * detached copy with the reminder option, warning when it cannot run.
 */
#include "app/reminder_mode.h"

#include "desktop/reminder_autostart.h"
#include "ui/reminder_notifier.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>

Q_LOGGING_CATEGORY(lcReminderMode, "ReminderMode")

namespace vestrana {

void connectReminderDesktop(ReminderNotifier *reminder)
{
    const QString program = QCoreApplication::applicationFilePath();
    reminder->setDesktop({
        .setAutostart = [program](bool on) {
            return on ? reminder_autostart::install(program) : reminder_autostart::uninstall();
        },
        .startResident = [program] {
            if (!QProcess::startDetached(program, {reminder_autostart::option}))
                qCWarning(lcReminderMode).noquote() << "Failed to start the reminder:" << program << "cannot run";
        },
    });
}

} // namespace vestrana
