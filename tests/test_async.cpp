// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/async.h"

#include <QAbstractEventDispatcher>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <array>

using namespace std::chrono_literals;

namespace {

// Each kind of wait, made to end by itself shortly after it began.
platform::Task<bool> yieldOnce()
{
    const bool passed = co_await platform::yieldToEventLoop();
    co_return passed;
}

// The 5 s deadline lies far beyond the 20 ms timer, so the lambda's resolve(7) is what ends the
// wait.
platform::Task<bool> promiseResolvedLater()
{
    const platform::Promise<int> promise(5s);
    QTimer::singleShot(20ms, [promise] { promise.resolve(7); });
    const std::optional<int> value = co_await promise;
    co_return value.has_value();
}

platform::Task<bool> promiseWhoseDeadlinePasses()
{
    // Nothing resolves this promise, so its 20 ms deadline ends the wait with an empty optional;
    // this is why its row in kinds has givesValue false.
    const platform::Promise<int> promise(20ms);
    const std::optional<int> value = co_await promise;
    co_return value.has_value();
}

platform::Task<bool> promiseResolvedFromAnotherThread()
{
    const platform::Promise<int> promise(5s);
    // The worker thread gets only the resolver meant for other threads, never the promise itself.
    std::unique_ptr<QThread> thread(QThread::create([resolve = promise.resolverForAnyThread()] {
        QThread::msleep(20);
        resolve(7);
    }));
    thread->start();
    const std::optional<int> value = co_await promise;
    // Joined before the unique_ptr destroys the QThread, because the thread may still be running
    // when the coroutine resumes.
    thread->wait();
    co_return value.has_value();
}

platform::Task<bool> promiseResolvedOnASignal()
{
    const platform::Promise<int> promise(5s);
    QTimer sender;
    sender.setSingleShot(true);
    // The lambda ignores the signal's arguments and turns each timeout into the value 7.
    promise.resolveOn(&sender, &QTimer::timeout, [](auto &&...) { return 7; });
    sender.start(20ms);
    const std::optional<int> value = co_await promise;
    co_return value.has_value();
}

struct Kind
{
    const char *name;
    platform::Task<bool> (*wait)();
    // What the wait gives when nothing ends it early.
    bool givesValue;
};

// Rows in the order the data rows and endAllWaitsEndsEveryWait index them; a wait whose givesValue
// is true must report true when it ends on its own.
const std::array<Kind, 5> kinds = { {
    { "yield", yieldOnce, true },
    { "promise resolved later", promiseResolvedLater, true },
    { "promise whose deadline passes", promiseWhoseDeadlinePasses, false },
    { "promise resolved from another thread", promiseResolvedFromAnotherThread, true },
    { "promise resolved on a signal", promiseResolvedOnASignal, true },
} };

// What the coroutine awaiting a wait saw.
struct Outcome
{
    // Counted rather than flagged, so a second resumption of the same wait would show up as 2.
    int resumptions = 0;
    bool gotValue = false;
};

// The caller keeps the returned task and outcome alive until the wait ends; outcome is written
// only after co_await returns.
platform::Task<> awaitOnce(const Kind &kind, Outcome &outcome)
{
    const bool gotValue = co_await kind.wait();
    ++outcome.resumptions;
    outcome.gotValue = gotValue;
}

// Timers the waits left behind on the application's objects.
int timersLeft()
{
    // Sums the timers registered on qApp's descendants; the tests' own QTimers have no parent, so
    // only timers left behind by the waits are counted.
    int timers = 0;
    for (QObject *child : qApp->findChildren<QObject *>())
        timers += int(QAbstractEventDispatcher::instance()->registeredTimers(child).size());
    return timers;
}

} // namespace

class TestAsync : public QObject
{
    Q_OBJECT
private slots:
    void waitSuspendsAndResumesOnce_data();
    void waitSuspendsAndResumesOnce();
    void yieldsInALoopLeaveNothingBehind();
    // Quitting is for good in a process: this runs last.
    void endAllWaitsEndsEveryWait();
};

void TestAsync::waitSuspendsAndResumesOnce_data()
{
    QTest::addColumn<int>("kind");
    for (size_t i = 0; i < kinds.size(); ++i)
        QTest::newRow(kinds[i].name) << int(i);
}

void TestAsync::waitSuspendsAndResumesOnce()
{
    QFETCH(int, kind);
    Outcome outcome;
    // Started before the wait, so it fires before the wait ends if the event
    // loop really runs meanwhile.
    QTimer other;
    other.setSingleShot(true);
    int resumptionsWhenTheTimerFired = -1;
    connect(&other, &QTimer::timeout, this, [&] { resumptionsWhenTheTimerFired = outcome.resumptions; });
    other.start(0ms);

    // The wait runs until it first suspends, so right after this call resumptions must still be 0.
    const platform::Task<> waiting = awaitOnce(kinds[kind], outcome);
    QCOMPARE(outcome.resumptions, 0);
    QTRY_COMPARE(outcome.resumptions, 1);
    // The 0 ms timer fired while the wait was suspended, which proves the event loop ran before
    // the wait ended.
    QCOMPARE(resumptionsWhenTheTimerFired, 0);
    QCOMPARE(outcome.gotValue, kinds[kind].givesValue);
    QTest::qWait(50);
    // 50 ms later nothing has resumed the coroutine a second time.
    QCOMPARE(outcome.resumptions, 1);
    QCOMPARE(timersLeft(), 0);
}

void TestAsync::yieldsInALoopLeaveNothingBehind()
{
    int steps = 0;
    int otherTicks = 0;
    QTimer other;
    connect(&other, &QTimer::timeout, this, [&] { ++otherTicks; });
    other.start(0ms);
    // Ends early when a yield reports false, which happens when endAllWaits ends the wait.
    const auto loop = [](int &steps) -> platform::Task<> {
        for (int i = 0; i < 10000; ++i) {
            const bool passed = co_await platform::yieldToEventLoop();
            if (!passed)
                co_return;
            ++steps;
        }
    };
    const platform::Task<> looping = loop(steps);
    QTRY_COMPARE(steps, 10000);
    // Every step was a pass of its own, with the other timer firing between.
    QVERIFY2(otherTicks >= 9000, qPrintable(QString::number(otherTicks)));
    QCOMPARE(timersLeft(), 0);
}

void TestAsync::endAllWaitsEndsEveryWait()
{
    std::array<Outcome, kinds.size()> outcomes;
    std::vector<platform::Task<>> waiting;
    for (size_t i = 0; i < kinds.size(); ++i)
        waiting.push_back(awaitOnce(kinds[i], outcomes[i]));
    for (const Outcome &outcome : outcomes)
        QCOMPARE(outcome.resumptions, 0);

    // Ends every pending wait synchronously: each outcome shows one resumption and no value at
    // once, with no event loop pass needed.
    platform::endAllWaits();
    QVERIFY(platform::quitting());
    for (size_t i = 0; i < kinds.size(); ++i) {
        QCOMPARE(outcomes[i].resumptions, 1);
        QVERIFY2(!outcomes[i].gotValue, kinds[i].name);
    }
    QTest::qWait(100);
    for (const Outcome &outcome : outcomes)
        QCOMPARE(outcome.resumptions, 1);
    QCOMPARE(timersLeft(), 0);

    // A wait begun after quitting ends at once, without a value.
    for (const Kind &kind : kinds) {
        Outcome outcome;
        // The wait ends inside this call, because resumptions is already 1 when it returns.
        const platform::Task<> later = awaitOnce(kind, outcome);
        QCOMPARE(outcome.resumptions, 1);
        QVERIFY2(!outcome.gotValue, kind.name);
    }
}

QTEST_MAIN(TestAsync)
#include "test_async.moc"
