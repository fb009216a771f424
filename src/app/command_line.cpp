#include "app/command_line.h"

#include "vestrana_version.h"

namespace vestrana {

QString versionText()
{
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
        "  -h, --help     afișează acest ajutor și iese\n"
        "                 show this help and exit\n"
        "      --version  afișează versiunea și iese\n"
        "                 show the version and exit\n");
}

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
