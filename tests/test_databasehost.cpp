// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "board/boardconnection.h"
#include "platform/base/mysqldatabase.h"

#include <QRegularExpression>
#include <QTest>

using platform::splitHostAndPort;

// The board's server as the build names it: host, address and port.
class TestDatabaseHost : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs each row that a _data slot adds through the slot of the same name without the
    // suffix, which fetches the row's columns with QFETCH.
    void splitsHostAndPort_data();
    void splitsHostAndPort();
    void boardHostFromEnvironment_data();
    void boardHostFromEnvironment();
};

void TestDatabaseHost::splitsHostAndPort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port"); // 0: none given, the client's default
    QTest::newRow("name") << "board.example"
                          << "board.example" << 0;
    // A port is split off after the colon only when it is plain decimal digits naming a port from
    // 1 to 65535; the rows below with 0, 65536, a sign or a blank keep the whole text as the host.
    QTest::newRow("name:port") << "board.example:3307"
                               << "board.example" << 3307;
    QTest::newRow("IPv4") << "127.0.0.1"
                          << "127.0.0.1" << 0;
    QTest::newRow("IPv4:port") << "1.2.3.4:5"
                               << "1.2.3.4" << 5;
    QTest::newRow("bare IPv6 loopback") << "::1"
                                        << "::1" << 0;
    QTest::newRow("bare IPv6 link-local") << "fe80::1"
                                          << "fe80::1" << 0;
    // With more than one colon and no brackets, the text is taken as an IPv6 address and nothing
    // is split off, even when the last group, as in 2001:db8::3306, reads like a port.
    QTest::newRow("bare IPv6 ending in digits") << "2001:db8::3306"
                                                << "2001:db8::3306" << 0;
    // Brackets are removed from the host, and a port may follow only directly after "]:".
    QTest::newRow("bracketed IPv6") << "[::1]"
                                    << "::1" << 0;
    QTest::newRow("bracketed IPv6:port") << "[::1]:3306"
                                         << "::1" << 3306;
    QTest::newRow("bracketed full IPv6:port") << "[2001:db8::7]:13306"
                                              << "2001:db8::7" << 13306;
    // What is no port stays part of the host, for the client to refuse.
    QTest::newRow("port 0") << "host:0"
                            << "host:0" << 0;
    QTest::newRow("port too large") << "host:65536"
                                    << "host:65536" << 0;
    QTest::newRow("port with sign") << "host:+5"
                                    << "host:+5" << 0;
    QTest::newRow("port with blank") << "host: 5"
                                     << "host: 5" << 0;
    QTest::newRow("port not a number") << "host:mysql"
                                       << "host:mysql" << 0;
    // A bracket that is not closed, or text after "]" without a colon, leaves the text unsplit.
    QTest::newRow("bracket not closed") << "[::1:3306"
                                        << "[::1:3306" << 0;
    QTest::newRow("junk after bracket") << "[::1]3306"
                                        << "[::1]3306" << 0;
    QTest::newRow("empty") << ""
                           << "" << 0;
}

void TestDatabaseHost::splitsHostAndPort()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    const platform::HostAndPort split = splitHostAndPort(text);
    QCOMPARE(split.host, host);
    // value_or(0) turns an absent port into 0. The host column still tells the rows apart:
    // "host:0" keeps its ":0" because 0 is never taken as a port.
    QCOMPARE(split.port.value_or(0), port);
}

// KLANGFELD_BOARD_HOST replaces the build's server only with a text that
// names one; anything else is reported and the build's server stays.
void TestDatabaseHost::boardHostFromEnvironment_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("taken");
    QTest::newRow("name") << "board.example" << true;
    QTest::newRow("name:port") << "board.example:13306" << true;
    QTest::newRow("IPv4:port") << "127.0.0.1:3307" << true;
    // An underscore is accepted in a name, although the other rows refuse blanks, line ends, '@'
    // and "://".
    QTest::newRow("underscore in name") << "board_1" << true;
    QTest::newRow("[IPv6]:port") << "[::1]:3307" << true;
    QTest::newRow("[IPv6]") << "[2001:db8::7]" << true;
    QTest::newRow("bare IPv6") << "::1" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("colon without port") << "host:" << false;
    QTest::newRow("port too large") << "host:99999" << false;
    QTest::newRow("port 0") << "host:0" << false;
    QTest::newRow("port not a number") << "host:mysql" << false;
    QTest::newRow("port only") << ":3306" << false;
    // Unlike a bare IPv6 address, a name with two colons is refused, as is a colon with no port or
    // a port with no host.
    QTest::newRow("two ports") << "host:3306:7" << false;
    QTest::newRow("bracket not closed") << "[::1" << false;
    // Brackets are accepted only around an IPv6 address, not around a name.
    QTest::newRow("bracketed name") << "[board.example]:3306" << false;
    QTest::newRow("junk after bracket") << "[::1]3306" << false;
    QTest::newRow("bracketed, no port") << "[::1]:" << false;
    QTest::newRow("bare IPv6 with junk") << "::1::2" << false;
    QTest::newRow("blank") << "board example" << false;
    QTest::newRow("line end") << "board\nexample" << false;
    QTest::newRow("user@host") << "klangfeld@board" << false;
    QTest::newRow("URL") << "mysql://board:3306" << false;
    // A very long value is refused as a whole; its length alone rules it out.
    QTest::newRow("very long") << QString(100000, u'a') << false;
}

void TestDatabaseHost::boardHostFromEnvironment()
{
    QFETCH(QString, value);
    QFETCH(bool, taken);
    // This is the connection before the variable is read. It is both the expected result for
    // refused values and the state restored at the end of each row.
    const BoardConnection built = boardConnection();
    qputenv("KLANGFELD_BOARD_HOST", value.toUtf8());
    // The expected warning has to be registered before the call that logs it. The pattern is
    // anchored at both ends, and the build's host is escaped so that its dots match only dots.
    if (!taken)
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^KLANGFELD_BOARD_HOST=.* names no server .*; the board stays at ")
                + QRegularExpression::escape(built.host) + u'$'));
    takeBoardHostFromEnvironment();
    // A value that is taken becomes the host exactly as written, for example "[::1]:3307" with its
    // brackets and port, and is not split here.
    QCOMPARE(boardConnection().host, taken ? value : built.host);
    // Only the host may change; the database name and the user stay the build's.
    QCOMPARE(boardConnection().databaseName, built.databaseName);
    QCOMPARE(boardConnection().userName, built.userName);
    // Restoring the connection and removing the variable means each row starts from the build's
    // server, and nothing carries into the rows that follow.
    replaceBoardConnection(built);
    qunsetenv("KLANGFELD_BOARD_HOST");
}

// No widget is needed, so the test runs under a core application without a GUI.
QTEST_GUILESS_MAIN(TestDatabaseHost)
#include "test_databasehost.moc"
