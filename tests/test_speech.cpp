// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/speech.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextToSpeech>

// The system's voice on engines the test hands in, so that an engine can be
// missing or fail on demand.
class TestSpeech : public QObject
{
    Q_OBJECT
private slots:
    void triesAgainAfterAFailure_data();
    void triesAgainAfterAFailure();
};

void TestSpeech::triesAgainAfterAFailure_data()
{
    QTest::addColumn<bool>("engineOpens");
    QTest::newRow("no engine at first") << false;
    QTest::newRow("engine fails while speaking") << true;
}

void TestSpeech::triesAgainAfterAFailure()
{
    QFETCH(bool, engineOpens);
    int opened = 0;
    QPointer<QTextToSpeech> engine;
    const auto voice = platform::systemSpeech([&]() -> QTextToSpeech * {
        ++opened;
        // An engine that is not there at all: it speaks nothing, which is
        // all the test needs.
        if (engineOpens)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("\"none\" is not supported")));
        engine = engineOpens ? new QTextToSpeech(QStringLiteral("none"), this) : nullptr;
        return engine;
    });

    QTest::ignoreMessage(QtWarningMsg, "speech output is unavailable");
    voice->say(QStringLiteral("Song by Someone"));
    QCOMPARE(opened, 1);
    if (engineOpens) {
        // As speech-dispatcher reports losing its audio device.
        emit engine->stateChanged(QTextToSpeech::Error);
        QTRY_VERIFY(engine.isNull());
    }

    // The next request opens an engine anew, and says nothing more on
    // standard error.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("unavailable")));
    voice->say(QStringLiteral("Song by Someone"));
    QCOMPARE(opened, 2);
    voice->say(QStringLiteral("Song by Someone"));
    QCOMPARE(opened, engineOpens ? 2 : 3);
}

QTEST_GUILESS_MAIN(TestSpeech)
#include "test_speech.moc"
