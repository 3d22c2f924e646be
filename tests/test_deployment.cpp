// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/runningcopy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// The board as docs/board-operations.md sets it up on three Debian hosts and
// a proxy host from the installed package klangfeld-board (the deployment
// fixture: a network namespace for each host), used by two running copies
// of the real program through the proxy while a node dies and comes back.
class TestDeployment : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void copiesSeeEachOtherThroughTheProxyWhileANodeRejoins();

private:
    QString m_deployment;
    QString m_proxy;
    QTemporaryDir m_folder;
};

void TestDeployment::initTestCase()
{
    m_deployment = qEnvironmentVariable("KLANGFELD_TEST_DEPLOYMENT_DIR");
    QFile address(m_deployment + QStringLiteral("/proxy-address"));
    if (!address.open(QIODevice::ReadOnly))
        QSKIP("no deployment: the fixture needs root for its network namespaces");
    m_proxy = QString::fromLatin1(address.readAll()).trimmed();
    QVERIFY(m_folder.isValid());
}

// Node 1's server dies after the second cycle and is started again after
// the fourth, as its host's service manager would: the copies go on, see
// each other at the end, and the node came back by an incremental transfer
// of what they wrote meanwhile.
void TestDeployment::copiesSeeEachOtherThroughTheProxyWhileANodeRejoins()
{
    constexpr int cycles = 10;
    QProcessEnvironment throughProxy;
    throughProxy.insert(QStringLiteral("KLANGFELD_TEST_DB_HOST"), m_proxy);
    auto copyA
        = startCopy(m_folder, QStringLiteral("a"), alicePreferences, QStringLiteral("Yesterday"), cycles, throughProxy);
    auto copyB = startCopy(m_folder, QStringLiteral("b"), bobPreferences, QStringLiteral("Help"), cycles, throughProxy);
    QVERIFY(copyA && copyA->waitForStarted());
    QVERIFY(copyB && copyB->waitForStarted());
    const QString reportA = m_folder.filePath(QStringLiteral("a/report/cycle%1.txt"));
    const QString reportB = m_folder.filePath(QStringLiteral("b/report/cycle%1.txt"));

    const QString fixture = qEnvironmentVariable("KLANGFELD_DEPLOYMENT_FIXTURE");
    QProcess kill;
    QProcess rejoin;
    for (QProcess *step : { &kill, &rejoin })
        step->setProcessChannelMode(QProcess::ForwardedChannels);
    QDeadlineTimer deadline(std::chrono::milliseconds(cycles * copyExchangePeriodMs) + std::chrono::seconds(180));
    while (
        (copyA->state() != QProcess::NotRunning || copyB->state() != QProcess::NotRunning) && !deadline.hasExpired()) {
        if (kill.program().isEmpty() && QFile::exists(reportA.arg(2)))
            kill.start(fixture, { QStringLiteral("kill-node"), m_deployment, QStringLiteral("1") });
        if (rejoin.program().isEmpty() && QFile::exists(reportA.arg(4)))
            rejoin.start(fixture, { QStringLiteral("start-node"), m_deployment, QStringLiteral("1") });
        QTest::qWait(500);
    }
    QVERIFY2(
        copyA->state() == QProcess::NotRunning && copyB->state() == QProcess::NotRunning, "the copies did not finish");
    QCOMPARE(copyA->exitCode(), 0);
    QCOMPARE(copyB->exitCode(), 0);
    QVERIFY(!kill.program().isEmpty() && (kill.state() == QProcess::NotRunning || kill.waitForFinished(30000)));
    QCOMPARE(kill.exitCode(), 0);
    QVERIFY(!rejoin.program().isEmpty());
    QVERIFY(rejoin.state() == QProcess::NotRunning || rejoin.waitForFinished(180000));
    QCOMPARE(rejoin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(rejoin.exitCode(), 0);

    QCOMPARE(reportedLabels(reportA.arg(cycles)).value(0), QStringLiteral("Bob lauscht gerade:"));
    QCOMPARE(reportedLabels(reportB.arg(cycles)).value(0), QStringLiteral("Alice lauscht gerade:"));
    QFile log(m_deployment + QStringLiteral("/db1/server.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("IST received"));
}

QTEST_GUILESS_MAIN(TestDeployment)
#include "test_deployment.moc"
