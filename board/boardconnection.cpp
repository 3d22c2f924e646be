// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "board/boardconnection.h"

#include "klangfeld_board.h"
#include "platform/base/mysqldatabase.h"

namespace {

BoardConnection &current()
{
    static BoardConnection connection {
        QString::fromUtf8(klangfeld::board::databaseName),
        QString::fromUtf8(klangfeld::board::host),
        QString::fromUtf8(klangfeld::board::userName),
        QString::fromUtf8(klangfeld::board::password),
        klangfeld::board::requireTls,
        QString::fromUtf8(klangfeld::board::tlsCaFile),
    };
    return connection;
}

} // namespace

const BoardConnection &boardConnection()
{
    return current();
}

// Given a CA, Qt's MySQL driver has the client library use TLS whenever the
// server offers it, and the library then accepts only a certificate that CA
// signed.
QString boardConnectOptions(const BoardConnection &connection)
{
    return connection.requireTls ? QStringLiteral("SSL_CA=") + connection.tlsCaFile : QString();
}

// The client library goes on in plain text with a server that offers no TLS,
// and Qt 6.4's driver cannot tell it otherwise, so the session is checked
// before anything of the listener is sent. The answer comes from the other
// end: it unmasks a server without TLS, not an attacker on the way who
// strips TLS and answers in the server's place.
platform::Task<QString> boardTlsFault(platform::MySQLDatabase &database, const BoardConnection &connection)
{
    if (!connection.requireTls)
        co_return QString();
    const QString query = QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
    const auto cipher = co_await database.SQLSelect(query);
    if (cipher && !cipher->isEmpty() && !cipher->first().value(QStringLiteral("Value")).toString().isEmpty())
        co_return QString();
    co_return QStringLiteral("the server talks without TLS");
}

void replaceBoardConnection(const BoardConnection &connection)
{
    current() = connection;
}
