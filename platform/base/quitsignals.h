// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace platform {

// SIGINT and SIGTERM quit the application through the event loop, the same
// orderly way as the Quit menu item, so the close handler still runs.
void quitOnTerminationSignals();

} // namespace platform
