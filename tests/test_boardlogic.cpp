// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/mdlglobal.h"
#include "board/boardconnection.h"
#include "board/mdlwebinterface.h"
#include "platform/base/mysqldatabase.h"
#include "platform/gui/pluginexports.h"
#include "support/fakes.h"
#include "update/mdlwebupdate.h"

#include <QTcpServer>
#include <QTest>

#include <cmath>

// The listening board's logic that needs no database server: the random
// walk that picks another listener, the row limit it allows, the version
// numbers, and a cycle that shows the board through a recording view with
// no window and no server behind it.
class TestBoardLogic : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void cycleWithoutAServer_data();
    void cycleWithoutAServer();
    void walkFavoursEarlyRecords_data();
    void walkFavoursEarlyRecords();
    void walkStopsAtTheLastRecord();
    void walkOverTheLimitedRecordsKeepsItsOdds();
    void rowLimitIsMissedLessThanOnceInABillion_data();
    void rowLimitIsMissedLessThanOnceInABillion();
    void versionNumbers_data();
    void versionNumbers();
};

void TestBoardLogic::initTestCase()
{
    // The real connect, so that a cycle that should not connect would try.
    platform::lookupPluginEntryPoints();
}

void TestBoardLogic::cycleWithoutAServer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<int>("showings");
    QTest::addColumn<int>("notices");
    // Off empties the eight labels at every cycle and touches no database.
    QTest::newRow("off") << 0 << false << 1 << 0;
    QTest::newRow("2") << 2 << false << 1 << 0;
    QTest::newRow("-1") << -1 << false << 1 << 0;
    // On, the connect is refused: the box tells so and the labels stay.
    QTest::newRow("on") << 1 << true << 0 << 1;
}

void TestBoardLogic::cycleWithoutAServer()
{
    QFETCH(int, status);
    QFETCH(bool, connects);
    QFETCH(int, showings);
    QFETCH(int, notices);
    QStringList messages;
    RecordedMessageBoxes boxes(&messages);
    const platform::Installed<platform::MessageBoxes> boxesShown = platform::messageBoxes.install(&boxes);
    RecordingBoardView view;
    const platform::Installed<mdlWebInterface::BoardView> shown = mdlWebInterface::boardView.install(&view);
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    replaceBoardConnection({ QStringLiteral("klangfeld"), QStringLiteral("127.0.0.1:%1").arg(closed.serverPort()),
        QStringLiteral("klangfeld"), QStringLiteral("731942") });
    closed.close();
    mdlWebInterface::DB.reset();
    mdlGlobal = {};
    mdlGlobal.SeeModeStatus = status;
    mdlGlobal.ID = 815;
    mdlGlobal.SeeModeNick = QStringLiteral("Anna");

    QCoro::waitFor(mdlWebInterface::exchangeCycle());

    QCOMPARE(bool(mdlWebInterface::DB), connects);
    QCOMPARE(view.showings, showings);
    QVERIFY(view.shown.size() <= 8);
    for (int label = 0; label < 8; ++label)
        QCOMPARE(view.shown.value(label), QString());
    QCOMPARE(messages.size(), notices);
    QVERIFY(!mdlWebInterface::exchangeCycleRunning());
}

void TestBoardLogic::walkFavoursEarlyRecords_data()
{
    QTest::addColumn<int>("maxSteps");
    QTest::addColumn<QList<double>>("probabilities");
    QTest::newRow("M = 1") << 1 << QList<double> { 1.0 / 2, 1.0 / 2 };
    QTest::newRow("M = 2") << 2 << QList<double> { 1.0 / 3, 4.0 / 9, 2.0 / 9 };
    QTest::newRow("M = 3") << 3 << QList<double> { 1.0 / 4, 3.0 / 8, 9.0 / 32, 3.0 / 32 };
}

// 20000 walks put each frequency within 0.02 of its probability; a correct
// walk misses that by chance about once in 10^11 runs.
void TestBoardLogic::walkFavoursEarlyRecords()
{
    QFETCH(int, maxSteps);
    QFETCH(QList<double>, probabilities);
    constexpr int walks = 20000;
    QList<int> stops(maxSteps + 1, 0);
    for (int i = 0; i < walks; ++i) {
        const qint32 stop = QCoro::waitFor(mdlWebInterface::randomWalk(maxSteps, maxSteps + 5));
        QVERIFY(stop >= 0 && stop <= maxSteps);
        ++stops[stop];
    }
    for (int record = 0; record <= maxSteps; ++record) {
        const double frequency = double(stops[record]) / walks;
        QVERIFY2(std::abs(frequency - probabilities[record]) < 0.02,
            qPrintable(
                QStringLiteral("record %1: %2 against %3").arg(record).arg(frequency).arg(probabilities[record])));
    }
}

void TestBoardLogic::walkStopsAtTheLastRecord()
{
    for (int i = 0; i < 2000; ++i)
        QVERIFY(QCoro::waitFor(mdlWebInterface::randomWalk(10, 2)) <= 1);
    QCOMPARE(QCoro::waitFor(mdlWebInterface::randomWalk(10, 1)), 0);
}

namespace {

// The probability that a walk of at most maxSteps goes past the first
// records: the product of (M - j) / (M + 1) for j below records.
double walkPassesProbability(qint32 maxSteps, qint32 records)
{
    long double product = 1;
    for (qint32 j = 0; j < records && product > 0; ++j)
        product *= static_cast<long double>(maxSteps - j) / (static_cast<long double>(maxSteps) + 1);
    return static_cast<double>(product);
}

} // namespace

// Walks over as many records as the listener query brings at M = 10000 stop
// as often as an unbounded walk would: the largest distance between the
// observed and the exact distribution (Kolmogorov-Smirnov) stays below what a
// correct walk exceeds once in 10^9 runs.
void TestBoardLogic::walkOverTheLimitedRecordsKeepsItsOdds()
{
    constexpr qint32 maxSteps = 10000;
    constexpr int walks = 3000;
    const qint32 records = mdlWebInterface::listenerRowLimit(maxSteps);
    QList<int> stops(records, 0);
    for (int i = 0; i < walks; ++i)
        ++stops[QCoro::waitFor(mdlWebInterface::randomWalk(maxSteps, records))];
    double observed = 0;
    double largestDistance = 0;
    for (qint32 record = 0; record < records; ++record) {
        observed += double(stops[record]) / walks;
        const double expected = 1 - walkPassesProbability(maxSteps, record + 1);
        largestDistance = std::max(largestDistance, std::abs(observed - expected));
    }
    const double bound = std::sqrt(-std::log(1e-9 / 2) / 2) / std::sqrt(double(walks));
    QVERIFY2(
        largestDistance < bound, qPrintable(QStringLiteral("distance %1, bound %2").arg(largestDistance).arg(bound)));
}

void TestBoardLogic::rowLimitIsMissedLessThanOnceInABillion_data()
{
    QTest::addColumn<qint32>("maxSteps");
    for (const qint32 maxSteps : { 0, 1, 2, 499, 6000, 10000, 30000, 1000000, 2147483645 })
        QTest::addRow("M = %d", maxSteps) << maxSteps;
}

// The limit is the smallest number of records that a walk passes with a
// probability below 10^-9, but never below a few hundred.
void TestBoardLogic::rowLimitIsMissedLessThanOnceInABillion()
{
    QFETCH(qint32, maxSteps);
    const qint32 limit = mdlWebInterface::listenerRowLimit(maxSteps);
    constexpr qint32 fewRecords = 500;
    QVERIFY(limit >= fewRecords);
    QVERIFY(walkPassesProbability(maxSteps, limit) < 1e-9);
    if (limit > fewRecords)
        QVERIFY(walkPassesProbability(maxSteps, limit - 1) >= 1e-9);
}

void TestBoardLogic::versionNumbers_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("patch");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("newer");
    QTest::newRow("1.2.3 against 1.2.4") << 1 << 2 << 3 << QStringLiteral("1.2.4") << true;
    QTest::newRow("equal") << 1 << 2 << 3 << QStringLiteral("1.2.3") << false;
    QTest::newRow("1.10.0 against 2.0.0") << 1 << 10 << 0 << QStringLiteral("2.0.0") << false;
    QTest::newRow("2.0.0 against 1.10.0") << 2 << 0 << 0 << QStringLiteral("1.10.0") << true;
    QTest::newRow("1.2.0 against 1.3") << 1 << 2 << 0 << QStringLiteral("1.3") << false;
    QTest::newRow("letters end the number") << 1 << 2 << 3 << QStringLiteral("1.2.4-rc1") << true;
    QTest::newRow("letters right away") << 1 << 2 << 3 << QStringLiteral("v9.9.9") << false;
    QTest::newRow("no exponent") << 1 << 2 << 3 << QStringLiteral("1e5") << false;
    QTest::newRow("empty") << 0 << 0 << 1 << QString() << false;
}

void TestBoardLogic::versionNumbers()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, patch);
    QFETCH(QString, stored);
    QFETCH(bool, newer);
    QCOMPARE(mdlWebUpdate::runningVersionNumber(major, minor, patch) < mdlWebUpdate::versionNumber(stored), newer);
}

QTEST_MAIN(TestBoardLogic)
#include "test_boardlogic.moc"
