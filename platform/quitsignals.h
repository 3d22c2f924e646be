#pragma once

namespace platform {

// SIGINT and SIGTERM quit the application through the event loop, the same
// orderly way as the Quit menu item, so the close handler still runs.
void quitOnTerminationSignals();

// Whether a signal asked to quit; one that arrives before the main event loop
// runs (while the settings load, or in the first-run dialog) is kept here.
bool terminationRequested();

} // namespace platform
