// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/speech.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>
#include <QTextToSpeech>
#include <QThread>

using namespace std::chrono_literals;

namespace {

// What the engine maker was asked for, and on which thread.
struct Calls
{
    QMutex mutex;
    QStringList names;
    QList<QThread *> threads;

    void record(const QString &name)
    {
        const QMutexLocker lock(&mutex);
        names << name;
        threads << QThread::currentThread();
    }
    int count()
    {
        const QMutexLocker lock(&mutex);
        return names.size();
    }
};

} // namespace

// The system's voice on engines the test makes, so that an engine can be
// missing, fail or hang on demand. Real engines and a real sound server are
// tried on the whole program in test_speaking.
class TestSpeech : public QObject
{
    Q_OBJECT
private slots:
    void leavesEnginesThatDoNotWork_data();
    void leavesEnginesThatDoNotWork();
    void leavesAHungEngineWithoutWaiting();
};

void TestSpeech::leavesEnginesThatDoNotWork_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("no engine installed") << QStringList { QStringLiteral("missing") };
    // Qt's engine that is not there: it constructs in its error state.
    QTest::newRow("engine reports an error, then none")
        << QStringList { QStringLiteral("none"), QStringLiteral("missing") };
}

void TestSpeech::leavesEnginesThatDoNotWork()
{
    QFETCH(QStringList, names);
    Calls calls;
    const auto voice = platform::systemSpeech({ names,
        [&](const QString &name) -> QTextToSpeech * {
            calls.record(name);
            if (name != QLatin1String("none"))
                return nullptr;
            return new QTextToSpeech(name);
        },
        20s });
    const auto expectNoneRefused = [&] {
        if (names.contains(QLatin1String("none")))
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("\"none\" is not supported")));
    };
    expectNoneRefused();
    static bool firstRow = true;
    if (std::exchange(firstRow, false))
        QTest::ignoreMessage(QtWarningMsg, "speech output is unavailable");

    voice->say(QStringLiteral("Song by Someone"));
    QTRY_COMPARE(calls.count(), names.size());
    QCOMPARE(calls.names, names);
    QVERIFY(!calls.threads.contains(QThread::currentThread()));

    // The next request tries every engine again, and says nothing more on
    // standard error.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("unavailable")));
    expectNoneRefused();
    voice->say(QStringLiteral("Song by Someone"));
    QTRY_COMPARE(calls.count(), 2 * names.size());
}

void TestSpeech::leavesAHungEngineWithoutWaiting()
{
    Calls calls;
    QSemaphore release;
    constexpr auto hangDeadline = 300ms;
    auto voice = platform::systemSpeech({ { QStringLiteral("hanging") },
        [&](const QString &name) -> QTextToSpeech * {
            calls.record(name);
            // The first engine hangs as a daemon that never answers does.
            if (calls.count() == 1)
                release.acquire();
            return nullptr;
        },
        hangDeadline });

    QElapsedTimer stall;
    stall.start();
    voice->say(QStringLiteral("first"));
    QTRY_COMPARE(calls.count(), 1);
    // Within the deadline the next request waits its turn behind the hung one.
    voice->say(QStringLiteral("second"));
    QVERIFY(stall.elapsed() < hangDeadline.count());
    QTest::qWait(50);
    QCOMPARE(calls.count(), 1);

    // After it, the hung thread is left and a fresh one speaks.
    QTest::qWait(hangDeadline.count());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("has not answered .*; leaving it")));
    stall.restart();
    voice->say(QStringLiteral("third"));
    QVERIFY(stall.elapsed() < 100);
    QTRY_COMPARE(calls.count(), 2);
    QCOMPARE_NE(calls.threads.at(0), calls.threads.at(1));

    // Quitting does not wait for the hung thread either.
    stall.restart();
    voice.reset();
    QVERIFY(stall.elapsed() < 1500);

    // Once its call comes back, it ends by itself.
    QPointer<QThread> hung = calls.threads.at(0);
    release.release();
    QTRY_VERIFY(hung.isNull());
}

QTEST_GUILESS_MAIN(TestSpeech)
#include "test_speech.moc"
