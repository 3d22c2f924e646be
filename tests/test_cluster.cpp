// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/runningcopy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>
#include <pwd.h>
#include <unistd.h>

// Two running copies of the real program publish through HAProxy to the
// three-node Galera cluster of the board_cluster fixture, their cycles taking
// turns over the nodes, while one node is killed and later started again:
// each copy keeps publishing (at most one cycle lost), its row is never
// missing nor doubled, and the node rejoins by an incremental state transfer
// while they go on.
class TestCluster : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void proxySpreadsOverSyncedNodesOnly();
    void longProgramTransactionIsEnded();
    void proxyGivesEachAddressAShare();
    void sessionPowersAreHarmlessThroughTheProxy_data();
    void sessionPowersAreHarmlessThroughTheProxy();
    void copiesKeepPublishingThroughANodeFailure();
    void fullOutageComesBackByIncrementalTransfers();

private:
    void sampleRows();
    QString nodeFolder(int node) const;
    QString proxyAddress() const;
    QString nodeBehindProxy();
    QSet<QString> nodesBehindProxy(int connections);
    qint64 purgesOn(int node);
    QSqlDatabase adminOn(int node, const QString &connectionName) const;
    QSqlDatabase programThroughProxy(const QString &connectionName) const;
    pid_t nodePid(int node) const;

    QString m_cluster;
    QSqlDatabase m_observer;
    QTemporaryDir m_folder;
    // Every distinct initdate each pid's row had, and what went wrong.
    QMap<QString, QSet<QDateTime>> m_writes;
    QStringList m_faults;
};

QString TestCluster::nodeFolder(int node) const
{
    return m_cluster + QStringLiteral("/node%1").arg(node);
}

QString TestCluster::proxyAddress() const
{
    QFile file(m_cluster + QStringLiteral("/port"));
    return file.open(QIODevice::ReadOnly) ? QStringLiteral("127.0.0.1:") + QString::fromLatin1(file.readAll()).trimmed()
                                          : QString();
}

// The administrator of a node, through its socket; not yet open.
QSqlDatabase TestCluster::adminOn(int node, const QString &connectionName) const
{
    QSqlDatabase admin = QSqlDatabase::cloneDatabase(m_observer, connectionName);
    admin.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + nodeFolder(node) + QStringLiteral("/mysqld.sock"));
    return admin;
}

// The program's account through HAProxy; not yet open.
QSqlDatabase TestCluster::programThroughProxy(const QString &connectionName) const
{
    QSqlDatabase program = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
    program.setHostName(QStringLiteral("127.0.0.1"));
    program.setPort(proxyAddress().section(u':', 1).toInt());
    program.setUserName(QStringLiteral("klangfeld"));
    program.setPassword(QStringLiteral("731942"));
    program.setDatabaseName(QStringLiteral("klangfeld"));
    program.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=5"));
    return program;
}

// A node's server process, or 0.
pid_t TestCluster::nodePid(int node) const
{
    QFile pidFile(nodeFolder(node) + QStringLiteral("/mariadbd.pid"));
    return pidFile.open(QIODevice::ReadOnly) ? QString::fromLatin1(pidFile.readAll()).trimmed().toInt() : 0;
}

// The node that a new connection of the program's account reaches.
QString TestCluster::nodeBehindProxy()
{
    QString node;
    {
        QSqlDatabase program = programThroughProxy(QStringLiteral("program"));
        QSqlQuery query(program);
        if (program.open() && query.exec(QStringLiteral("SELECT @@wsrep_node_name")) && query.next())
            node = query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("program"));
    return node;
}

QSet<QString> TestCluster::nodesBehindProxy(int connections)
{
    QSet<QString> nodes;
    for (int i = 0; i < connections; ++i)
        nodes.insert(nodeBehindProxy());
    return nodes;
}

// The purges a node ran for clients since it started (Galera applies the
// other nodes' writes as rows, which this does not count).
qint64 TestCluster::purgesOn(int node)
{
    qint64 purges = -1;
    {
        QSqlDatabase admin = adminOn(node, QStringLiteral("purges"));
        QSqlQuery query(admin);
        if (admin.open() && query.exec(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Com_delete'")) && query.next())
            purges = query.value(1).toLongLong();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("purges"));
    return purges;
}

// Connections take turns over every node that is Synced. A node that leaves
// that state (here by desyncing it, as a donor of a state transfer does)
// gets none, and gets them again once synced.
void TestCluster::proxySpreadsOverSyncedNodesOnly()
{
    const QSet<QString> all { QStringLiteral("node1"), QStringLiteral("node2"), QStringLiteral("node3") };
    QTRY_COMPARE_WITH_TIMEOUT(nodesBehindProxy(6), all, 10000);
    QSqlDatabase node1 = adminOn(1, QStringLiteral("node1"));
    QVERIFY2(node1.open(), qPrintable(node1.lastError().text()));
    QVERIFY(QSqlQuery(node1).exec(QStringLiteral("SET GLOBAL wsrep_desync = ON")));
    const QSet<QString> others { QStringLiteral("node2"), QStringLiteral("node3") };
    QTRY_COMPARE_WITH_TIMEOUT(nodesBehindProxy(6), others, 10000);
    QCOMPARE(nodesBehindProxy(6), others);
    QVERIFY(QSqlQuery(node1).exec(QStringLiteral("SET GLOBAL wsrep_desync = OFF")));
    // HAProxy takes a node back after nine good checks a second apart.
    QTRY_COMPARE_WITH_TIMEOUT(nodesBehindProxy(6), all, 20000);
    node1.close();
}

// Every node guards its own sessions: the event runs there as the guard
// account (not as the administrator who enabled it), so a program session
// that sits on row locks through the proxy is ended within seconds.
void TestCluster::longProgramTransactionIsEnded()
{
    for (int node = 1; node <= 3; ++node) {
        QSqlDatabase admin = adminOn(node, QStringLiteral("event-node%1").arg(node));
        QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
        QSqlQuery event(admin);
        QVERIFY(event.exec(QStringLiteral("SELECT CONCAT(DEFINER, ' ', STATUS) FROM information_schema.EVENTS "
                                          "WHERE EVENT_NAME = 'board_end_long_transactions'"))
            && event.next());
        QCOMPARE(event.value(0).toString(), QStringLiteral("klangfeld@192.0.2.1 ENABLED"));
        admin.close();
    }

    QSqlDatabase program = programThroughProxy(QStringLiteral("holder"));
    QVERIFY2(program.open(), qPrintable(program.lastError().text()));
    QVERIFY(QSqlQuery(program).exec(QStringLiteral("START TRANSACTION")));
    QVERIFY(QSqlQuery(program).exec(QStringLiteral("SELECT * FROM Klangfeld FOR UPDATE")));
    QTRY_VERIFY_WITH_TIMEOUT(!QSqlQuery(program).exec(QStringLiteral("SELECT 1")), 10000);
    program.close();
}

// One address opens 200 connections to the proxy and keeps them: HAProxy
// keeps at most its share of 16, and a copy from another address still
// logs in and writes meanwhile.
void TestCluster::proxyGivesEachAddressAShare()
{
    constexpr int flood = 200;
    constexpr int share = 16;
    const quint16 port = proxyAddress().section(u':', 1).toUShort();
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < flood; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        // another address of the loopback network
        QVERIFY(socket->bind(QHostAddress(QStringLiteral("127.0.0.2"))));
        socket->connectToHost(QHostAddress::LocalHost, port);
        sockets.push_back(std::move(socket));
    }
    // the refused ones are closed by the proxy at once
    QTest::qWait(1500);
    const auto open = std::count_if(sockets.begin(), sockets.end(),
        [](const auto &socket) { return socket->state() == QAbstractSocket::ConnectedState; });
    QVERIFY2(open <= share, qPrintable(QStringLiteral("%1 connections of one address stayed open").arg(open)));

    QSqlDatabase program = programThroughProxy(QStringLiteral("other-address"));
    QVERIFY2(program.open(), qPrintable(program.lastError().text()));
    QVERIFY2(QSqlQuery(program).exec(QStringLiteral("Select Count(id) As Anz From Klangfeld;")),
        qPrintable(program.lastError().text()));
    program.close();
}

// What a session may set for itself, sent through the proxy by a vandal
// with the shipped password, against Bob's row, which his copy wrote over
// node 1's socket (another address): refused or harmless on every node.
void TestCluster::sessionPowersAreHarmlessThroughTheProxy_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    const QString bob = QStringLiteral("SELECT CONCAT(titel, ' ', initdate > NOW() - INTERVAL 1 MINUTE) FROM Klangfeld "
                                       "WHERE pid = '202Bob'");
    QTest::newRow("clock ahead, then wipe")
        << QStringList { QStringLiteral("SET TIMESTAMP = UNIX_TIMESTAMP() + 86400"),
               QStringLiteral("DELETE FROM Klangfeld") }
        << bob << QStringLiteral("Help 1");
    QTest::newRow("time zone ahead, then take Bob's row")
        << QStringList { QStringLiteral("SET time_zone = '+13:00'"),
               QStringLiteral("Update Klangfeld Set nick='M', ort='', land='', aimnick='', initdate=Now(), "
                              "interpret='spam', titel='spam' Where pid='202Bob';") }
        << bob << QStringLiteral("Help 1");
    QTest::newRow("clock in 2037, then insert")
        << QStringList { QStringLiteral("SET TIMESTAMP = 2114380800"),
               QStringLiteral("Insert Into Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, titel) "
                              "Values ('777Future', 'F', '', '', '', Now(), '', '');") }
        << QStringLiteral("SELECT COUNT(*) FROM Klangfeld WHERE initdate > NOW() + INTERVAL 1 SECOND")
        << QStringLiteral("0");
    QTest::newRow("insert_id at the end of the counter")
        << QStringList { QStringLiteral("SET SESSION insert_id = 18446744073709551614"),
               QStringLiteral("Insert Into Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, titel) "
                              "Values ('777Last', 'L', '', '', '', Now(), '', '');") }
        << QStringLiteral("SELECT AUTO_INCREMENT < 1000000 FROM information_schema.TABLES "
                          "WHERE TABLE_SCHEMA = 'klangfeld' AND TABLE_NAME = 'Klangfeld'")
        << QStringLiteral("1");
}

void TestCluster::sessionPowersAreHarmlessThroughTheProxy()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    {
        QSqlDatabase bob = adminOn(1, QStringLiteral("bob"));
        bob.setUserName(QStringLiteral("klangfeld"));
        bob.setPassword(QStringLiteral("731942"));
        QVERIFY2(bob.open(), qPrintable(bob.lastError().text()));
        QSqlQuery insert(bob);
        QVERIFY2(insert.exec(QStringLiteral("Insert Into Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, "
                                            "titel) Values ('202Bob', 'Bob', '', '', '', Now(), 'Queen', 'Help');")),
            qPrintable(insert.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bob"));
    {
        QSqlDatabase vandal = programThroughProxy(QStringLiteral("vandal"));
        QVERIFY2(vandal.open(), qPrintable(vandal.lastError().text()));
        QSqlQuery query(vandal);
        for (const QString &statement : statements)
            query.exec(statement);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("vandal"));
    for (int node = 1; node <= 3; ++node) {
        QSqlDatabase admin = adminOn(node, QStringLiteral("check-node%1").arg(node));
        QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
        QSqlQuery query(admin);
        // waits until the node has applied what the cluster committed
        QVERIFY(query.exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1")));
        QVERIFY2(query.exec(check) && query.next(), qPrintable(query.lastError().text()));
        QCOMPARE(QStringLiteral("node %1: ").arg(node) + query.value(0).toString(),
            QStringLiteral("node %1: ").arg(node) + expected);
    }
    QVERIFY(QSqlQuery(m_observer).exec(QStringLiteral("DELETE FROM Klangfeld")));
}

void TestCluster::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed");
    m_cluster = qEnvironmentVariable("KLANGFELD_TEST_CLUSTER_DIR");
    QVERIFY2(QFile::exists(m_cluster + QStringLiteral("/port")), "the board_cluster fixture did not run");
    QVERIFY(m_folder.isValid());

    // The administrator of node 3, the node that stays up, through its socket.
    const passwd *user = getpwuid(geteuid());
    QVERIFY(user);
    m_observer = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("observer"));
    m_observer.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + nodeFolder(3) + QStringLiteral("/mysqld.sock"));
    m_observer.setUserName(QString::fromLocal8Bit(user->pw_name));
    m_observer.setDatabaseName(QStringLiteral("klangfeld"));
    QVERIFY2(m_observer.open(), qPrintable(m_observer.lastError().text()));
    QVERIFY(QSqlQuery(m_observer).exec(QStringLiteral("DELETE FROM Klangfeld")));
}

// Once a pid has a row it must keep exactly one.
void TestCluster::sampleRows()
{
    QSqlQuery query(m_observer);
    if (!query.exec(QStringLiteral("SELECT pid, initdate FROM Klangfeld"))) {
        m_faults << QStringLiteral("node 3 did not answer: ") + query.lastError().text();
        return;
    }
    QMap<QString, int> rows;
    while (query.next()) {
        ++rows[query.value(0).toString()];
        m_writes[query.value(0).toString()].insert(query.value(1).toDateTime());
    }
    for (const QString &pid : m_writes.keys()) {
        if (rows.value(pid) != 1)
            m_faults << QStringLiteral("%1 had %2 rows at %3")
                            .arg(pid)
                            .arg(rows.value(pid))
                            .arg(QTime::currentTime().toString());
    }
}

void TestCluster::copiesKeepPublishingThroughANodeFailure()
{
    // Node 1 dies after the second cycle and starts again after the fourth;
    // the cycles after that leave its rejoin time to happen while the copies
    // write.
    constexpr int cycles = 10;
    QProcessEnvironment throughProxy;
    throughProxy.insert(QStringLiteral("KLANGFELD_TEST_DB_HOST"), proxyAddress());
    auto copyA
        = startCopy(m_folder, QStringLiteral("a"), alicePreferences, QStringLiteral("Yesterday"), cycles, throughProxy);
    auto copyB = startCopy(m_folder, QStringLiteral("b"), bobPreferences, QStringLiteral("Help"), cycles, throughProxy);
    QVERIFY(copyA && copyA->waitForStarted());
    QVERIFY(copyB && copyB->waitForStarted());
    const QString reportA = m_folder.filePath(QStringLiteral("a/report/cycle%1.txt"));
    const qint64 purgesBefore[] = { purgesOn(2), purgesOn(3) };

    const pid_t node1 = nodePid(1);
    QVERIFY(node1 > 0);

    bool killed = false;
    QProcess restart;
    QDeadlineTimer deadline(std::chrono::milliseconds(cycles * copyExchangePeriodMs) + std::chrono::seconds(60));
    while (
        (copyA->state() != QProcess::NotRunning || copyB->state() != QProcess::NotRunning) && !deadline.hasExpired()) {
        sampleRows();
        if (!killed && QFile::exists(reportA.arg(2))) {
            QCOMPARE(::kill(node1, SIGKILL), 0);
            killed = true;
        }
        if (restart.state() == QProcess::NotRunning && restart.program().isEmpty() && QFile::exists(reportA.arg(4))) {
            restart.setProcessChannelMode(QProcess::ForwardedChannels);
            restart.start(qEnvironmentVariable("KLANGFELD_BOARD_CLUSTER"),
                { QStringLiteral("start"), QStringLiteral("--data-dir"), m_cluster });
        }
        QTest::qWait(500);
    }
    QVERIFY2(
        copyA->state() == QProcess::NotRunning && copyB->state() == QProcess::NotRunning, "the copies did not finish");
    QCOMPARE(copyA->exitCode(), 0);
    QCOMPARE(copyB->exitCode(), 0);
    QVERIFY(killed);
    QVERIFY(restart.state() == QProcess::NotRunning || restart.waitForFinished(60000));
    QCOMPARE(restart.exitStatus(), QProcess::NormalExit);
    QCOMPARE(restart.exitCode(), 0);

    QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(u'\n')));
    QCOMPARE(m_writes.keys(), QStringList({ QStringLiteral("101Alice"), QStringLiteral("202Bob") }));
    for (auto it = m_writes.cbegin(); it != m_writes.cend(); ++it) {
        QList<QDateTime> times = it.value().values();
        std::sort(times.begin(), times.end());
        // one write a cycle, one of them at most lost
        QVERIFY2(
            times.size() >= cycles - 1, qPrintable(it.key() + QStringLiteral(" wrote %1 times").arg(times.size())));
        // The lost cycle may first wait out the program's connect and read
        // time-outs (5 s and 10 s); firings meanwhile are skipped.
        const int longestGap = 2 * copyExchangePeriodMs / 1000 + 15;
        for (qsizetype i = 1; i < times.size(); ++i)
            QVERIFY2(times[i - 1].secsTo(times[i]) <= longestGap,
                qPrintable(it.key() + QStringLiteral(" paused at ") + times[i - 1].toString()));
    }

    // Whole cycles ran on each of the nodes that stayed.
    QVERIFY(purgesOn(2) > purgesBefore[0]);
    QVERIFY(purgesOn(3) > purgesBefore[1]);

    // The killed node came back with what it missed, not a full copy.
    QFile log(nodeFolder(1) + QStringLiteral("/error.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray messages = log.readAll();
    QVERIFY(messages.contains("IST received"));
    const QStringList seenByA = reportedLabels(reportA.arg(cycles));
    QCOMPARE(seenByA.value(0), QStringLiteral("Bob lauscht gerade:"));
}

// All three nodes die at once: the most advanced one founds the cluster
// again from its recovered position, and the other two come back by
// incremental transfers of what they missed, with nothing lost.
void TestCluster::fullOutageComesBackByIncrementalTransfers()
{
    QVERIFY(QSqlQuery(m_observer)
                .exec(QStringLiteral("REPLACE INTO ProjektVersionen VALUES (9, 'before the outage', '', '')")));
    QList<qint64> logSizes;
    for (int node = 1; node <= 3; ++node) {
        logSizes << QFileInfo(nodeFolder(node) + QStringLiteral("/error.log")).size();
        const pid_t pid = nodePid(node);
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid, SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 10000);
    }
    m_observer.close();

    QProcess start;
    start.setProcessChannelMode(QProcess::MergedChannels);
    start.start(qEnvironmentVariable("KLANGFELD_BOARD_CLUSTER"),
        { QStringLiteral("start"), QStringLiteral("--data-dir"), m_cluster });
    QVERIFY(start.waitForFinished(180000));
    const QString said = QString::fromUtf8(start.readAll());
    QVERIFY2(start.exitStatus() == QProcess::NormalExit && start.exitCode() == 0, qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("founds the cluster again from ")), qPrintable(said));
    for (int node = 1; node <= 3; ++node) {
        if (!said.contains(QStringLiteral("node %1 rejoins from ").arg(node)))
            continue;
        QFile log(nodeFolder(node) + QStringLiteral("/error.log"));
        QVERIFY(log.open(QIODevice::ReadOnly) && log.seek(logSizes[node - 1]));
        QVERIFY2(log.readAll().contains("IST received"), qPrintable(QStringLiteral("node %1: no IST").arg(node)));
    }
    QCOMPARE(said.count(QStringLiteral(" rejoins from ")), 2);

    QVERIFY2(m_observer.open(), qPrintable(m_observer.lastError().text()));
    QSqlQuery kept(m_observer);
    QVERIFY(kept.exec(QStringLiteral("SELECT version FROM ProjektVersionen WHERE id = 9")) && kept.next());
    QCOMPARE(kept.value(0).toString(), QStringLiteral("before the outage"));
}

QTEST_GUILESS_MAIN(TestCluster)
#include "test_cluster.moc"
