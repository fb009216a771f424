#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vestrana {

// What the program says instead of starting, for the options that only print.
struct CommandLineAnswer {
    QString text;
    int exitCode = 0;
};

// The answer to --version or --help (the first one given wins), or nothing when
// the window should open. Every other argument is left to Qt (-platform, ...).
// Decided before any window or bus is touched, so a running instance never
// swallows these.
std::optional<CommandLineAnswer> answerCommandLine(const QStringList &arguments);

// `--reminder`: run as the resident reminder, no window.
bool wantsReminderMode(const QStringList &arguments);
// `--start-session`: start the configured session once the app is open (or
// in the app that runs already).
bool wantsSessionStart(const QStringList &arguments);

QString versionText();
QString helpText();

} // namespace vestrana
