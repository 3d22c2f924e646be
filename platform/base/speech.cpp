// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/speech.h"

#include "platform/base/logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <mutex>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace platform {

namespace {

// Quitting waits this long for the speech thread, then leaves it running.
constexpr int shutdownDeadlineMs = 1000;
// An engine whose state has not changed for this long, and that is not
// speaking, has nothing left on its own threads: it may be deleted.
constexpr auto settleTime = 3s;

void reportUnavailable()
{
    static std::atomic<bool> reported = false;
    if (!reported.exchange(true))
        qCWarning(lcSpeech, "speech output is unavailable");
}

// Says which engine speaks, once for each change of engine.
void reportChoice(const QString &name)
{
    static std::mutex mutex;
    static QString reported;
    const std::lock_guard lock(mutex);
    if (name != reported)
        qCInfo(lcSpeech, "speaking through %s", qPrintable(name));
    reported = name;
}

// libspeechd writes to speech-dispatcher's socket with write(): once the
// daemon has died, that raises SIGPIPE, which would end the program. Blocked
// on the speech thread (and the threads libspeechd starts from it), the write
// fails instead and the engine reports an error.
void blockBrokenPipes()
{
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
}

// Where a speech thread sends its answers: cut when the voice abandons the
// thread or ends, so that a thread that outlives it answers nobody.
class AnswerLine
{
public:
    explicit AnswerLine(QObject *receiver)
        : m_receiver(receiver)
    { }

    void send(std::function<void()> answer)
    {
        const std::lock_guard lock(m_mutex);
        if (m_receiver)
            QMetaObject::invokeMethod(m_receiver, std::move(answer), Qt::QueuedConnection);
    }

    void cut()
    {
        const std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
    }

private:
    std::mutex m_mutex;
    QObject *m_receiver;
};

// An engine with the time of its last change of state.
struct Engine
{
    QPointer<QTextToSpeech> speech;
    QElapsedTimer unchanged;
    bool failed = false;

    bool settled() const
    {
        return speech->state() != QTextToSpeech::Speaking
            && unchanged.hasExpired(std::chrono::milliseconds(settleTime).count());
    }
};

// Lives on a speech thread and owns its engines: making one and speaking
// through it may block in a daemon or the sound server. An engine is never
// deleted while it may still speak: flite reports an error while its own
// thread still plays, and deleting it then crashes in the audio output.
class EngineWorker : public QObject
{
public:
    explicit EngineWorker(const SpeechEngines &engines)
        : m_names(engines.names)
        , m_make(engines.make)
        , m_sweep(new QTimer(this))
    {
        m_sweep->setInterval(settleTime);
        connect(m_sweep, &QTimer::timeout, this, &EngineWorker::deleteSettled);
    }

    // Runs once the thread's event loop has ended: nothing more is said, and
    // quitting does not wait for engines to settle. speech-dispatcher's
    // engine plays nothing in the program; Qt 6.4's flite, which crashed when
    // deleted while it played, is not used.
    ~EngineWorker() override
    {
        if (m_current)
            delete m_current->speech;
        for (const Engine &engine : m_retired)
            delete engine.speech;
    }

    void say(const QString &text)
    {
        if (m_current && (m_current->failed || !m_current->speech))
            retireCurrent();
        if (!m_current)
            openFirstThatWorks();
        if (!m_current) {
            reportUnavailable();
            return;
        }
        m_current->speech->say(text);
    }

private:
    // An engine that fails to construct or has no voice (speech-dispatcher
    // with only its dummy module) is left for the next one.
    void openFirstThatWorks()
    {
        for (const QString &name : m_names) {
            QTextToSpeech *speech = m_make(name);
            if (!speech)
                continue;
            if (speech->state() == QTextToSpeech::Error || speech->availableVoices().isEmpty()) {
                qCDebug(lcSpeech, "engine %s: %s", qPrintable(name),
                    speech->state() == QTextToSpeech::Error ? "reports an error" : "has no voice");
                // It never spoke, so nothing of it plays.
                delete speech;
                continue;
            }
            reportChoice(name);
            adopt(speech);
            return;
        }
    }

    void adopt(QTextToSpeech *speech)
    {
        m_current.emplace();
        m_current->speech = speech;
        m_current->unchanged.start();
        connect(speech, &QTextToSpeech::stateChanged, this, [this, speech](QTextToSpeech::State state) {
            Engine *engine = find(speech);
            if (!engine)
                return;
            engine->unchanged.start();
            if (state == QTextToSpeech::Error) {
                qCDebug(lcSpeech, "the engine reports: %s", qPrintable(speech->errorString()));
                engine->failed = true;
            }
        });
    }

    Engine *find(const QTextToSpeech *speech)
    {
        if (m_current && m_current->speech == speech)
            return &*m_current;
        for (Engine &engine : m_retired) {
            if (engine.speech == speech)
                return &engine;
        }
        return nullptr;
    }

    // The next request opens an engine anew: speech-dispatcher or the sound
    // server may be back. The failed one goes once it has settled.
    void retireCurrent()
    {
        reportUnavailable();
        if (m_current->speech)
            m_retired.push_back(std::move(*m_current));
        m_current.reset();
        m_sweep->start();
    }

    void deleteSettled()
    {
        std::erase_if(m_retired, [](const Engine &engine) {
            if (engine.speech && !engine.settled())
                return false;
            delete engine.speech;
            return true;
        });
        if (m_retired.empty())
            m_sweep->stop();
    }

    const QStringList m_names;
    const EngineMaker m_make;
    std::optional<Engine> m_current;
    std::vector<Engine> m_retired;
    QTimer *m_sweep; // moves to the thread with its parent
};

// A thread of its own with its engine worker. It ends either within a short
// wait or whenever its call comes back, perhaps never: a QThread that still
// runs is never destroyed, as that aborts the program.
class SpeechThread
{
public:
    SpeechThread(const SpeechEngines &engines, QObject *receiver)
        : m_answers(std::make_shared<AnswerLine>(receiver))
        , m_thread(new QThread)
        , m_worker(new EngineWorker(engines))
    {
        m_thread->setObjectName(QStringLiteral("speech"));
        m_worker->moveToThread(m_thread);
        QObject::connect(m_thread, &QThread::started, m_worker, &blockBrokenPipes, Qt::DirectConnection);
        QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread->start();
    }

    SpeechThread(const SpeechThread &) = delete;
    SpeechThread &operator=(const SpeechThread &) = delete;

    // Waits up to waitMs for the thread to end; otherwise it deletes itself
    // when it does.
    ~SpeechThread()
    {
        m_answers->cut();
        m_thread->quit();
        if (m_waitMs > 0 && m_thread->wait(QDeadlineTimer(m_waitMs)))
            delete m_thread;
        else
            QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    }

    // Says the text on the thread, then calls answered on the receiver's.
    void say(const QString &text, std::function<void()> answered)
    {
        QMetaObject::invokeMethod(
            m_worker,
            [worker = m_worker, text, answers = m_answers, answered = std::move(answered)] {
                worker->say(text);
                answers->send(answered);
            },
            Qt::QueuedConnection);
    }

    // For a thread that hangs: its end is not waited for.
    void abandon() { m_waitMs = 0; }

private:
    std::shared_ptr<AnswerLine> m_answers;
    QThread *m_thread;
    EngineWorker *m_worker;
    int m_waitMs = shutdownDeadlineMs;
};

// Sends each request to the speech thread and never waits for it. While one
// is out, only the newest next request waits its turn; a thread that does
// not answer within the deadline is abandoned.
class SystemSpeech : public Speech
{
public:
    explicit SystemSpeech(SpeechEngines engines)
        : m_engines(std::move(engines))
    { }

    void say(const QString &text) override
    {
        if (m_sentAt.isValid() && m_sentAt.hasExpired(m_engines.hangDeadline.count()))
            abandonThread();
        if (m_sentAt.isValid())
            m_waiting = text;
        else
            send(text);
    }

private:
    void send(const QString &text)
    {
        if (!m_thread)
            m_thread = std::make_unique<SpeechThread>(m_engines, &m_answers);
        m_sentAt.start();
        m_thread->say(text, [this] { answered(); });
    }

    void answered()
    {
        m_sentAt.invalidate();
        if (m_waiting)
            send(*std::exchange(m_waiting, std::nullopt));
    }

    void abandonThread()
    {
        qCWarning(
            lcSpeech, "the speech engine has not answered for %lld s; leaving it", qint64(m_sentAt.elapsed() / 1000));
        m_thread->abandon();
        m_thread.reset();
        m_sentAt.invalidate();
        // The request that leaves it takes the place of any that waited.
        m_waiting.reset();
    }

    const SpeechEngines m_engines;
    QObject m_answers; // receives the thread's answers on this one
    std::unique_ptr<SpeechThread> m_thread;
    QElapsedTimer m_sentAt;
    std::optional<QString> m_waiting;
};

} // namespace

SpeechEngines systemEngines()
{
    // speech-dispatcher first: it speaks with the voice and language the
    // user chose for the desktop. Qt 6.4's flite is left out: on PulseAudio
    // it stops with "Audio streaming error" after its first samples, so
    // nothing is heard, and a second request while its thread still
    // synthesises the first crashes the program.
    QStringList names { QStringLiteral("speechd") };
    if (QT_VERSION >= QT_VERSION_CHECK(6, 5, 0))
        names << QStringLiteral("flite");
    return { names,
        [](const QString &name) -> QTextToSpeech * {
            if (!QTextToSpeech::availableEngines().contains(name))
                return nullptr;
            return new QTextToSpeech(name);
        },
        20s };
}

std::unique_ptr<Speech> systemSpeech(SpeechEngines engines)
{
    return std::make_unique<SystemSpeech>(std::move(engines));
}

Speech &speech()
{
    if (Speech *installed = voice.provider())
        return *installed;
    // Ended with the application, which waits a short time for the thread.
    static std::unique_ptr<Speech> system;
    if (!system) {
        system = systemSpeech();
        qAddPostRoutine([] { system.reset(); });
    }
    return *system;
}

} // namespace platform
