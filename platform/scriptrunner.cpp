#include "platform/scriptrunner.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace platform {

namespace {

// The script gets a group of its own, so that killing the group also ends
// whatever it started: killing only an sh wrapper would leave its children.
void startOwnProcessGroup()
{
    ::setpgid(0, 0);
}

void killProcessGroup(const QProcess &process)
{
    const qint64 leader = process.processId();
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
        m_process.setChildProcessModifier(startOwnProcessGroup);
    }

    ~ScriptRun()
    {
        // The wait can end early (the application quitting ends every nested
        // loop); the script must not outlive it.
        if (m_process.state() != QProcess::NotRunning) {
            killProcessGroup(m_process);
            m_process.waitForFinished(1000);
        }
    }

    QString answer()
    {
        QEventLoop loop;
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, [this] { collectOutput(); });
        QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&m_process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                loop.quit();
        });
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, [this, &loop] { stopForTimeOut(loop); });

        m_process.start(QIODevice::ReadOnly);
        if (m_process.state() == QProcess::NotRunning)
            return {};
        deadline.start(m_limits.deadline);
        loop.exec();
        collectOutput();
        if (m_timedOut)
            return {};
        return QString::fromUtf8(withoutTrailingLineEnd(m_output));
    }

private:
    void collectOutput()
    {
        const qsizetype room = m_limits.maximumOutputBytes - m_output.size();
        if (room > 0)
            m_output += m_process.read(room);
        if (m_process.bytesAvailable() > 0) {
            // Past the cap: stop the flood rather than buffer it.
            killProcessGroup(m_process);
            m_process.readAll();
        }
    }

    void stopForTimeOut(QEventLoop &loop)
    {
        m_timedOut = true;
        killProcessGroup(m_process);
        // Normally the killed script is reported finished at once; one that
        // the kernel holds on to must not keep the window waiting.
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
    }

    ScriptLimits m_limits;
    QProcess m_process;
    QByteArray m_output;
    bool m_timedOut = false;
};

} // namespace

QString runScript(const QString &program, const QStringList &arguments, const ScriptLimits &limits)
{
    ScriptRun run(program, arguments, limits);
    return run.answer();
}

} // namespace platform
