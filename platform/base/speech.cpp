// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/speech.h"

#include "platform/base/logging.h"

#include <QPointer>
#include <QTextToSpeech>

namespace platform {

namespace {

QTextToSpeech *openSystemEngine()
{
    const QStringList available = QTextToSpeech::availableEngines();
    for (const QString &name : { QStringLiteral("speechd"), QStringLiteral("flite") }) {
        if (!available.contains(name))
            continue;
        auto *engine = new QTextToSpeech(name);
        if (engine->state() != QTextToSpeech::Error)
            return engine;
        delete engine;
    }
    return nullptr;
}

// Qt's text-to-speech. An engine that fails is dropped, so that the next
// request opens one anew: speech-dispatcher or the audio device may be back.
class SystemSpeech : public Speech
{
public:
    explicit SystemSpeech(std::function<QTextToSpeech *()> openEngine)
        : m_openEngine(std::move(openEngine))
    { }

    void say(const QString &text) override
    {
        if (!m_engine)
            m_engine = openEngine();
        if (!m_engine) {
            reportUnavailable();
            return;
        }
        m_engine->say(text);
    }

private:
    QTextToSpeech *openEngine()
    {
        QTextToSpeech *engine = m_openEngine();
        // An engine may fail only when it starts to speak (no audio device).
        if (engine) {
            QObject::connect(engine, &QTextToSpeech::stateChanged, &m_alive, [this](QTextToSpeech::State state) {
                if (state == QTextToSpeech::Error)
                    dropEngine();
            });
        }
        return engine;
    }

    void dropEngine()
    {
        reportUnavailable();
        if (m_engine)
            m_engine->deleteLater();
        m_engine = nullptr;
    }

    void reportUnavailable()
    {
        if (!m_reported)
            qCWarning(lcSpeech, "speech output is unavailable");
        m_reported = true;
    }

    std::function<QTextToSpeech *()> m_openEngine;
    QObject m_alive; // ends the engine's connection to this voice with it
    QPointer<QTextToSpeech> m_engine;
    bool m_reported = false;
};

} // namespace

std::unique_ptr<Speech> systemSpeech(std::function<QTextToSpeech *()> openEngine)
{
    return std::make_unique<SystemSpeech>(openEngine ? std::move(openEngine) : openSystemEngine);
}

Speech &speech()
{
    if (Speech *installed = voice.provider())
        return *installed;
    static const std::unique_ptr<Speech> system = systemSpeech();
    return *system;
}

} // namespace platform
