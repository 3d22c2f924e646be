// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/gui/sessionend.h"

#include <X11/ICE/ICElib.h>

namespace platform {

// libICE's default handler for a broken connection calls exit(); without it,
// Qt sees the failed read and closes its session connection.
void surviveSessionManagerLoss()
{
    IceSetIOErrorHandler([](IceConn) { });
}

} // namespace platform
