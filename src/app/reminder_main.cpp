// The resident reminder as a program of its own: Qt Core, D-Bus and SQL only,
// so that it waits small. `vestrana --reminder` runs it.
#include "app/reminder_mode.h"

int main(int argc, char **argv)
{
    return vestrana::runReminderProcess(argc, argv);
}
