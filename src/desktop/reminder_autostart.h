#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vestrana {

// The login entry that starts the resident reminder: one file of the user's
// own under $XDG_CONFIG_HOME/autostart, there only while the reminder is on.
namespace reminder_autostart {

// The option that starts the program as the resident reminder.
inline const QString option = QStringLiteral("--reminder");

QString filePath();
// A desktop entry that runs `program --reminder` at login.
QByteArray entryText(const QString &program);
// Nothing on success, else the error.
std::optional<QString> install(const QString &program);
std::optional<QString> uninstall();

} // namespace reminder_autostart

} // namespace vestrana
