#pragma once

namespace vestrana {

// Runs the application: opens the preferences, builds the state container's
// root scope and shows the root component. Returns the event loop's exit code.
int runApplication(int argc, char **argv);

} // namespace vestrana
