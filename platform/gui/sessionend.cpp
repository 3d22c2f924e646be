// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/gui/sessionend.h"

#include <X11/ICE/ICElib.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// libICE's default handler for a broken connection calls exit(). Qt keeps
// watching the connection's socket, which now always reads as ready, and
// never closes it: the event loop would spin. The socket is replaced by the
// read end of a pipe that is never written and never closed, so it never
// reads as ready; Qt closes that descriptor with the session connection.
void quietenBrokenConnection(IceConn connection)
{
    int never[2];
    if (::pipe2(never, O_CLOEXEC) != 0)
        return;
    ::dup3(never[0], IceConnectionNumber(connection), O_CLOEXEC);
    ::close(never[0]);
}

} // namespace

void surviveSessionManagerLoss()
{
    IceSetIOErrorHandler(quietenBrokenConnection);
}

} // namespace platform
