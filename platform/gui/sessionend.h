// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace platform {

// A desktop session manager that goes away (crashes, or is restarted) leaves
// the program running: the session connection is dropped, and the program
// quits the orderly way when it is asked to, saving what it must. The
// library under Qt's session management would end the process at once.
void surviveSessionManagerLoss();

} // namespace platform
