// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "board/boardconnection.h"

#include "klangfeld_board.h"
#include "platform/base/logging.h"
#include "platform/base/mysqldatabase.h"

#include <QRegularExpression>

#include <arpa/inet.h>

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

bool isIPv6Address(const QString &text)
{
    in6_addr address {};
    return inet_pton(AF_INET6, text.toLatin1().constData(), &address) == 1;
}

// Names and IPv4 addresses: letters, digits, dots, hyphens and underscores.
bool isHostName(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9._-]*)$"));
    return text.size() <= 253 && name.match(text).hasMatch();
}

// The value as a log line shows it: a line end or another control character
// in it is written as an escape.
QString printable(const QString &text)
{
    QString shown;
    for (const QChar c : text)
        shown += c.isPrint() ? QString(c) : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return shown;
}

} // namespace

const BoardConnection &boardConnection()
{
    return current();
}

// splitHostAndPort leaves what does not parse in the host, for the client
// to refuse; here such a text is refused at once.
bool namesBoardServer(const QString &text)
{
    if (text.size() > 300)
        return false;
    const platform::HostAndPort split = platform::splitHostAndPort(text);
    if (text.startsWith(u'['))
        return split.host != text && isIPv6Address(split.host);
    if (text.count(u':') > 1)
        return isIPv6Address(text);
    if (text.contains(u':') && !split.port)
        return false;
    return isHostName(split.host);
}

void takeBoardHostFromEnvironment()
{
    const char *variable = "KLANGFELD_BOARD_HOST";
    if (!qEnvironmentVariableIsSet(variable))
        return;
    const QString value = qEnvironmentVariable(variable);
    if (namesBoardServer(value)) {
        current().host = value;
        return;
    }
    qCWarning(lcBoard, "%s=\"%s\" names no server (host, host:port or [IPv6 address]:port); the board stays at %s",
        variable, qUtf8Printable(printable(value.left(300))), qUtf8Printable(current().host));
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
