// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/scriptrunner.h"

#include "platform/base/logging.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace platform {

namespace {

// Runs in the child before the script starts. The script gets a group of its
// own, so that killing the group also ends whatever it started: killing only an
// sh wrapper would leave its children. And it inherits no descriptor of the
// program's but its standard ones, whichever library opened them without
// close-on-exec (a byte into the quit signal's socket would end the program).
// Marking them close-on-exec keeps the descriptor through which the child
// reports a failed start.
void prepareScriptProcess()
{
    ::setpgid(0, 0);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
}

void killProcessGroup(qint64 leader)
{
    if (leader > 0)
        ::kill(-static_cast<pid_t>(leader), SIGKILL);
}

QByteArray withoutTrailingLineEnd(QByteArray output)
{
    if (output.endsWith("\r\n"))
        output.chop(2);
    else if (output.endsWith('\n') || output.endsWith('\r'))
        output.chop(1);
    return output;
}

// At most this many characters from the start of the text.
QString leftCharacters(const QString &text, qsizetype characters)
{
    qsizetype end = 0;
    for (qsizetype counted = 0; end < text.size() && counted < characters; ++counted)
        end += QChar::isHighSurrogate(text[end].unicode()) && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}

// UTF-8 takes at most four bytes a character (an invalid byte becomes one),
// and a line end of up to two bytes is taken off.
qsizetype bytesForCharacters(qsizetype characters)
{
    return 4 * characters + 2;
}

// A killed script is reported finished at once; this much longer is waited
// for a process the kernel holds on to.
constexpr std::chrono::milliseconds afterKillGrace = 500ms;

class ScriptRun
{
public:
    ScriptRun(const QString &program, const QStringList &arguments, const ScriptLimits &limits)
        : m_limits(limits)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.setChildProcessModifier(prepareScriptProcess);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { collectOutput(); });
    }

    // The group goes with the run, however it ended: a script that is done
    // leaves no helper behind (one per tick would pile up), and one that
    // was abandoned (deadline, quitting) does not outlive the wait.
    ~ScriptRun()
    {
        killProcessGroup(m_leader);
        if (m_process.state() != QProcess::NotRunning)
            m_process.waitForFinished(100);
    }

    Task<QString> answer()
    {
        Promise<bool> ended(m_limits.deadline);
        ended.resolveOn(&m_process, &QProcess::finished, [](auto &&...) { return true; });
        // A crash is followed by finished; only a start that failed ends here.
        QObject::connect(&m_process, &QProcess::errorOccurred, &m_process, [ended](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                ended.resolve(false);
        });
        m_process.start(QIODevice::ReadOnly);
        m_leader = m_process.processId();
        if (m_leader <= 0) {
            qCDebug(lcNowPlaying, "%s could not start: %s", qUtf8Printable(m_process.program()),
                qUtf8Printable(m_process.errorString()));
            co_return QString();
        }
        const std::optional<bool> finished = co_await ended;
        if (!finished.value_or(false)) {
            if (!finished && !quitting())
                qCDebug(lcNowPlaying, "%s gave no answer in %lld ms and was stopped",
                    qUtf8Printable(m_process.program()), static_cast<long long>(m_limits.deadline.count()));
            co_await stop();
            co_return QString();
        }
        collectOutput();
        co_return leftCharacters(QString::fromUtf8(withoutTrailingLineEnd(m_output)), m_limits.maximumCharacters);
    }

private:
    Task<> stop()
    {
        killProcessGroup(m_leader);
        if (quitting() || m_process.state() == QProcess::NotRunning)
            co_return;
        Promise<bool> reaped(afterKillGrace);
        reaped.resolveOn(&m_process, &QProcess::finished, [](auto &&...) { return true; });
        co_await reaped;
    }

    void collectOutput()
    {
        const qsizetype room = bytesForCharacters(m_limits.maximumCharacters) - m_output.size();
        if (room > 0)
            m_output += m_process.read(room);
        if (m_process.bytesAvailable() > 0) {
            // Past the cap: stop the flood rather than buffer it.
            killProcessGroup(m_leader);
            m_process.readAll();
        }
    }

    ScriptLimits m_limits;
    QProcess m_process;
    QByteArray m_output;
    qint64 m_leader = 0;
};

} // namespace

Task<QString> runScript(const QString &program, const QStringList &arguments, const ScriptLimits &limits)
{
    ScriptRun run(program, arguments, limits);
    co_return co_await run.answer();
}

} // namespace platform
