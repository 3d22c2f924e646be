// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/async.h"

#include <QString>

// Where the listening board lives: the four connection constants of the
// build, handed to the database object in this order before connecting.
struct BoardConnection
{
    QString databaseName;
    QString host; // host name or address with an optional port, as splitHostAndPort reads it
    QString userName;
    QString password;
    // Talk to the server only through TLS, checked against these CA
    // certificates; a server without TLS is refused.
    bool requireTls = false;
    QString tlsCaFile {};
};

namespace platform {
class MySQLDatabase;
}

// The QMYSQL connect options that carry the connection's TLS demands.
QString boardConnectOptions(const BoardConnection &connection);
// Why an open connection must not be used (it lacks the TLS the build
// demands); empty when it may.
platform::Task<QString> boardTlsFault(platform::MySQLDatabase &database, const BoardConnection &connection);

// The build's constants, unless a test has put its own server in place.
const BoardConnection &boardConnection();
// Whether the text names one server: "host", "host:port", "[IPv6 address]",
// "[IPv6 address]:port" or a bare IPv6 address.
bool namesBoardServer(const QString &text);
// Takes the server KLANGFELD_BOARD_HOST names in place of the build's. A value
// that names none is reported on standard error, and the build's server stays.
void takeBoardHostFromEnvironment();
// For tests only: points the program at a test server.
void replaceBoardConnection(const BoardConnection &connection);
