#include "platform/speech.h"

#include <QTextToSpeech>

#include <cstdio>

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
        if (m_engine->state() == QTextToSpeech::Error)
            reportUnavailable();
    }

private:
    static std::unique_ptr<QTextToSpeech> openEngine()
    {
        const QStringList available = QTextToSpeech::availableEngines();
        for (const QString &name : {QStringLiteral("speechd"), QStringLiteral("flite")}) {
            if (!available.contains(name))
                continue;
            auto engine = std::make_unique<QTextToSpeech>(name);
            if (engine->state() != QTextToSpeech::Error)
                return engine;
        }
        return nullptr;
    }

    void reportUnavailable()
    {
        if (!m_unavailable)
            std::fprintf(stderr, "klangfeld: speech output is unavailable\n");
        m_unavailable = true;
        m_engine.reset();
    }

    std::unique_ptr<QTextToSpeech> m_engine;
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
