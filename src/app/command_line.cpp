/*
 * Answers the command line before any window opens: --version and --help produce text to print
 * with exit status 0, while --reminder and --start-session are only detected, and callers act on
 * them. Every scan skips arguments[0], the program path, and stops at a bare --, after which
 * nothing counts as an option.
 */
#include "app/command_line.h"

#include "vestrana_version.h"

namespace vestrana {

QString versionText()
{
    // VESTRANA_VERSION is joined to the surrounding text by literal concatenation at compile time,
    // so it must expand to a string literal.
    return QStringLiteral("vestrana " VESTRANA_VERSION "\n");
}

QString helpText()
{
    // Romanian first, each line followed by its English counterpart.
    return QStringLiteral(
        "Utilizare: vestrana [OPȚIUNE]\n"
        "Usage: vestrana [OPTION]\n"
        "\n"
        "Sesiuni ghidate de binecuvântare. Fără opțiuni, deschide fereastra aplicației\n"
        "sau o aduce în față dacă este deja deschisă.\n"
        "Guided blessing sessions. Without options, opens the app's window, or brings\n"
        "it to the front when it is already open.\n"
        "\n"
        "  -h, --help           afișează acest ajutor și iese\n"
        "                       show this help and exit\n"
        "      --version        afișează versiunea și iese\n"
        "                       show the version and exit\n"
        "      --start-session  pornește sesiunea configurată (și aplicația, dacă\n"
        "                       nu este deschisă)\n"
        "                       start the configured session (and the app, when it\n"
        "                       is not open)\n"
        "      --reminder       rulează mementoul zilnic, fără fereastră (pornit la\n"
        "                       autentificare cât timp mementoul este activ)\n"
        "                       run the daily reminder, without a window (started at\n"
        "                       login while the reminder is on)\n");
}

namespace {
// Only exact, case-sensitive matches count, so --reminder=1 or a differently spelled option is not
// found; a repeated option is found at its first occurrence.
bool hasOption(const QStringList &arguments, QLatin1String option)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--"))
            return false;
        if (arguments.at(i) == option)
            return true;
    }
    return false;
}
} // namespace

bool wantsReminderMode(const QStringList &arguments)
{
    return hasOption(arguments, QLatin1String("--reminder"));
}

bool wantsSessionStart(const QStringList &arguments)
{
    return hasOption(arguments, QLatin1String("--start-session"));
}

// Options are checked in argument order, so whichever of --version and --help comes first wins:
// for vestrana --help --version the help text is returned. Unknown arguments are skipped rather
// than rejected, and nullopt means the app should go on starting normally.
std::optional<CommandLineAnswer> answerCommandLine(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("--"))
            break;
        if (arg == QLatin1String("--version"))
            return CommandLineAnswer{versionText(), 0};
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return CommandLineAnswer{helpText(), 0};
    }
    return std::nullopt;
}

} // namespace vestrana
