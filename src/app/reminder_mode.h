#pragma once

namespace vestrana {

class ReminderNotifier;

// `vestrana --reminder`: hands over to the small reminder program installed
// with it (nothing of the window's libraries stays loaded), or, where that
// is missing, runs the reminder in this process.
int runReminder(int argc, char **argv);

// The resident reminder itself: a core application with the bus and a
// timer. Options: --app PATH (the program its buttons start), --icon PATH.
int runReminderProcess(int argc, char **argv);

// What turning the reminder on and off does on this desktop: the login entry
// for this very program, and the resident started at once.
void connectReminderDesktop(ReminderNotifier *reminder);

} // namespace vestrana
