// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/speech.h"

#include "platform/logging.h"

#include <QPointer>
#include <QTextToSpeech>

namespace platform {

namespace {

// Qt's text-to-speech with the first engine that answers: speech-dispatcher
// when it runs, otherwise flite, which needs no daemon.
class SystemSpeech : public Speech
{
public:
    void say(const QString &text) override
    {
        if (!m_engine && !m_unavailable)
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
        const QStringList available = QTextToSpeech::availableEngines();
        for (const QString &name : { QStringLiteral("speechd"), QStringLiteral("flite") }) {
            if (!available.contains(name))
                continue;
            auto *engine = new QTextToSpeech(name);
            if (engine->state() == QTextToSpeech::Error) {
                delete engine;
                continue;
            }
            // An engine may fail only when it starts to speak (no audio device).
            QObject::connect(engine, &QTextToSpeech::stateChanged, engine, [this](QTextToSpeech::State state) {
                if (state == QTextToSpeech::Error)
                    reportUnavailable();
            });
            return engine;
        }
        return nullptr;
    }

    void reportUnavailable()
    {
        if (!m_unavailable)
            qCWarning(lcSpeech, "speech output is unavailable");
        m_unavailable = true;
        if (m_engine)
            m_engine->deleteLater();
        m_engine = nullptr;
    }

    QPointer<QTextToSpeech> m_engine;
    bool m_unavailable = false;
};

std::unique_ptr<Speech> &voice()
{
    static std::unique_ptr<Speech> current = std::make_unique<SystemSpeech>();
    return current;
}

} // namespace

Speech &speech()
{
    return *voice();
}

std::unique_ptr<Speech> replaceSpeech(std::unique_ptr<Speech> replacement)
{
    std::swap(voice(), replacement);
    return replacement;
}

} // namespace platform
