/*
 * Builds, writes and removes the per-user autostart desktop entry that runs the program with the
 * reminder option at login.
 */
#include "desktop/reminder_autostart.h"

#include "storage/atomic_file.h"

#include <QFile>
#include <QStandardPaths>

namespace vestrana::reminder_autostart {

namespace {

// An argument of Exec as the desktop entry format reads it: quoted when it
// holds anything but plain characters, with its reserved characters escaped
// for the quoting and then for the string value.
QString execArgument(const QString &arg)
{
    static const QString plain = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@");
    // An empty argument is always quoted so it stays a separate, empty argument.
    bool quote = arg.isEmpty();
    for (const QChar c : arg)
        quote = quote || !plain.contains(c);
    QString out = arg;
    // A percent sign starts a field code in Exec, so it is doubled whether or not the argument is
    // quoted; e.g. 50% is written as "50%%" in quotes.
    out.replace(u'%', QStringLiteral("%%"));
    if (!quote)
        return out;
    QString escaped;
    for (const QChar c : out) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    // This second pass doubles every backslash for the string value, so one backslash in the
    // argument becomes two after the first pass and four here.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    return u'"' + escaped + u'"';
}

} // namespace

QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/ro.vestrana.Vestrana.desktop");
}

QByteArray entryText(const QString &program)
{
    const QString text = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Memento Vestrana\n"
        "Comment=Amintește zilnic, la ora aleasă, de sesiunea de binecuvântare\n"
        "Exec=%1 %2\n"
        "Icon=ro.vestrana.Vestrana\n"
        "Terminal=false\n"
        "NoDisplay=true\n"
        "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program), option);
    return text.toUtf8();
}

std::optional<QString> install(const QString &program)
{
    // Only the error's detail text is passed on.
    if (const auto error = writeFileAtomically(filePath(), entryText(program)))
        return error->detail;
    return std::nullopt;
}

std::optional<QString> uninstall()
{
    QFile file(filePath());
    // A file that is already absent counts as uninstalled; only a failed removal returns its error
    // text.
    if (!file.exists() || file.remove())
        return std::nullopt;
    return file.errorString();
}

} // namespace vestrana::reminder_autostart
