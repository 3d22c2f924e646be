// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/mysqldatabase.h"

#include <QTest>

using platform::splitHostAndPort;

// The board's server as the build names it: host, address and port.
class TestDatabaseHost : public QObject
{
    Q_OBJECT
private slots:
    void splitsHostAndPort_data();
    void splitsHostAndPort();
};

void TestDatabaseHost::splitsHostAndPort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port"); // 0: none given, the client's default
    QTest::newRow("name") << "board.example"
                          << "board.example" << 0;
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
    QTest::newRow("bare IPv6 ending in digits") << "2001:db8::3306"
                                                << "2001:db8::3306" << 0;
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
    QCOMPARE(split.port.value_or(0), port);
}

QTEST_GUILESS_MAIN(TestDatabaseHost)
#include "test_databasehost.moc"
