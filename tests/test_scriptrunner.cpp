// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/scriptrunner.h"
#include "scriptfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

// Awaits the script as a test can: in a loop of its own.
QString run(const QString &program, const QStringList &arguments, const platform::ScriptLimits &limits = {})
{
    // QCoro::waitFor runs an event loop of its own until runScript's coroutine finishes, so timers
    // still fire during the run. Without a limits argument, ScriptLimits' defaults apply.
    return QCoro::waitFor(platform::runScript(program, arguments, limits));
}

} // namespace

class TestScriptRunner : public QObject
{
    Q_OBJECT

private slots:
    void answer_data();
    void answer();
    void argumentsReachTheProgramUnchanged();
    void programThatCannotStartAnswersEmpty_data();
    void programThatCannotStartAnswersEmpty();
    void hangingScriptIsKilledWhileTheEventLoopRuns();
    void childrenOfAKilledScriptAreKilledToo();
    void exitingScriptIsNotHeldUpByAChildKeepingItsOutputOpen();
    void helperLeftBehindEndsWithTheScript_data();
    void helperLeftBehindEndsWithTheScript();
    void outputIsCapped_data();
    void outputIsCapped();

private:
    // Writes body to a fresh numbered file in m_dir and returns its path. A failed write aborts
    // the whole run, since no case can work without its fixture.
    QString script(const QByteArray &body);

    QTemporaryDir m_dir;
    // Numbers the fixture files, so no script overwrites an earlier one within the test run.
    int m_scripts = 0;
};

QString TestScriptRunner::script(const QByteArray &body)
{
    const QString path = m_dir.filePath(QStringLiteral("script%1").arg(++m_scripts));
    if (!writeScript(path, body))
        qFatal("cannot write a fixture script");
    return path;
}

// A missing /proc entry means the process was already reaped. The state letter is read two
// characters after the last ')', because the command name in parentheses may itself hold a ')'.
// For example, "123 (sleep) Z 1" gives "Z".
bool isGoneOrZombie(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // pid (comm) state ...: a zombie only waits for its parent to reap it.
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

// Returns 0 when the file is missing or holds no number, which the callers reject with their check
// that the pid is above zero.
qint64 pidFrom(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

// The rows show how output becomes the answer. Exactly one trailing line end (LF, CRLF or a lone
// CR) is removed and other blanks stay. Standard error and the exit status are ignored. Bytes are
// decoded as UTF-8, and invalid ones become U+FFFD.
void TestScriptRunner::answer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("line feed removed") << QByteArray("printf 'hello\\n'") << QStringLiteral("hello");
    QTest::newRow("CR LF removed") << QByteArray("printf 'hello\\r\\n'") << QStringLiteral("hello");
    QTest::newRow("CR removed") << QByteArray("printf 'hello\\r'") << QStringLiteral("hello");
    // Of "a\n\n" only the last line feed goes, which leaves "a\n".
    QTest::newRow("only one line end removed") << QByteArray("printf 'a\\n\\n'") << QStringLiteral("a\n");
    QTest::newRow("no line end") << QByteArray("printf 'a'") << QStringLiteral("a");
    QTest::newRow("blanks kept") << QByteArray("printf ' x \\n'") << QStringLiteral(" x ");
    QTest::newRow("nothing printed") << QByteArray("true") << QString();
    QTest::newRow("standard error discarded") << QByteArray("printf 'x'; echo oops >&2") << QStringLiteral("x");
    QTest::newRow("non-zero exit keeps output") << QByteArray("printf 'partial'; exit 3") << QStringLiteral("partial");
    // kill -9 $$ ends the shell itself, and the output it wrote still counts. A script killed by
    // the runner's deadline gets no answer instead, as shown further down.
    QTest::newRow("killed by a signal") << QByteArray("printf 'gone'; kill -9 $$") << QStringLiteral("gone");
    QTest::newRow("UTF-8") << QByteArray("printf 'Caf\\303\\251 \\360\\237\\230\\200'")
                           << QStringLiteral("Café ") + QString::fromUcs4(U"\U0001F600", 1);
    QTest::newRow("invalid UTF-8 replaced") << QByteArray("printf 'a\\377b\\300'") << QStringLiteral("a\uFFFDb\uFFFD");
    // cat ends at once with nothing printed, so the script's standard input must already be at its
    // end.
    QTest::newRow("no standard input") << QByteArray("cat") << QString();
}

void TestScriptRunner::answer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(run(script(body), {}), expected);
}

void TestScriptRunner::argumentsReachTheProgramUnchanged()
{
    // Each argument is printed in brackets, so an empty one shows as [] and any split or merged
    // argument would change the bracket count.
    const QString printer = script("for a in \"$@\"; do printf '[%s]' \"$a\"; done");
    const QStringList arguments = { QStringLiteral("7"), QStringLiteral("x"), QString(),
        QStringLiteral("a b; rm -rf \"$HOME\" *"), QStringLiteral("Björk") };
    // Quotes, semicolons and the empty string each arrive as one unchanged argument, so nothing
    // re-parses the list as shell text.
    QCOMPARE(run(printer, arguments), QStringLiteral("[7][x][][a b; rm -rf \"$HOME\" *][Björk]"));
}

void TestScriptRunner::programThatCannotStartAnswersEmpty_data()
{
    QTest::addColumn<QString>("program");
    // Written with writeData rather than through script(), so the file carries a shebang but
    // cannot be executed.
    const QString notExecutable = m_dir.filePath(QStringLiteral("plain"));
    writeData(notExecutable, "#!/bin/sh\necho hi\n");
    QTest::newRow("missing") << m_dir.filePath(QStringLiteral("nonexistent"));
    QTest::newRow("not executable") << notExecutable;
    QTest::newRow("a folder") << m_dir.path();
    QTest::newRow("empty name") << QString();
}

void TestScriptRunner::programThatCannotStartAnswersEmpty()
{
    QFETCH(QString, program);
    // Every way of failing to start gives the same empty answer.
    QCOMPARE(run(program, {}), QString());
}

void TestScriptRunner::hangingScriptIsKilledWhileTheEventLoopRuns()
{
    // exec replaces the shell with sleep, so one process holds the output pipe for 30 seconds and
    // only the runner's deadline ends it.
    const QString hanging = script("printf 'early'; exec sleep 30");
    int ticksMeanwhile = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticksMeanwhile; });
    // Ticks are counted while run() waits. Any tick shows that the wait keeps the event loop
    // running instead of blocking it.
    ticker.start(50);

    // Printed before the hang, but a killed script counts as no answer.
    QCOMPARE(run(hanging, {}), QString());
    QVERIFY(ticksMeanwhile > 0);
}

void TestScriptRunner::childrenOfAKilledScriptAreKilledToo()
{
    const QString pidFile = m_dir.filePath(QStringLiteral("child.pid"));
    // The wrapper starts sleep in the background, writes its pid and waits for it, so the wrapper
    // hangs until the deadline kills it.
    const QString wrapper = script("sleep 30 & echo $! > '" + pidFile.toUtf8() + "'; wait");

    QCOMPARE(run(wrapper, {}), QString());
    const qint64 child = pidFrom(pidFile);
    QVERIFY(child > 0);
    // QTRY_VERIFY polls until its timeout. A zombie counts as ended, since only its parent can
    // reap it.
    QTRY_VERIFY(isGoneOrZombie(child));
}

void TestScriptRunner::exitingScriptIsNotHeldUpByAChildKeepingItsOutputOpen()
{
    const QString pidFile = m_dir.filePath(QStringLiteral("lingering.pid"));
    // The background sleep inherits the script's standard output and keeps that pipe open after
    // printf and the shell have exited.
    const QString leaver = script("sleep 30 & echo $! > '" + pidFile.toUtf8() + "'; printf 'done'");

    // Had the runner waited for the pipe to close, the deadline would have
    // killed the script and the answer would be empty.
    QCOMPARE(run(leaver, {}), QStringLiteral("done"));
}

void TestScriptRunner::helperLeftBehindEndsWithTheScript_data()
{
    QTest::addColumn<QByteArray>("starter");
    QTest::addColumn<bool>("survives");
    // One such helper per tick would pile up by the thousand in a day.
    QTest::newRow("left in the script's group") << QByteArray() << false;
    QTest::newRow("detached with setsid") << QByteArray("setsid") << true;
}

void TestScriptRunner::helperLeftBehindEndsWithTheScript()
{
    QFETCH(QByteArray, starter);
    QFETCH(bool, survives);
    const QString pidFile = m_dir.filePath(QStringLiteral("helper.pid"));
    // Removed first, so the wait loop in the script cannot pick up the pid left by the previous
    // row.
    QFile::remove(pidFile);
    const QByteArray helperBody = "sh -c 'echo $$ > \"" + pidFile.toUtf8() + "\"; exec sleep 30'";
    // The script spins until the helper has written its pid. The pid file is therefore non-empty
    // before printf runs and the script exits.
    const QByteArray untilItRuns = "while [ ! -s \"" + pidFile.toUtf8() + "\" ]; do sleep 0.01; done";
    QCOMPARE(
        run(script(starter + ' ' + helperBody + " & " + untilItRuns + "; printf 'done'"), {}), QStringLiteral("done"));
    const qint64 helper = pidFrom(pidFile);
    QVERIFY(helper > 0);
    // A detached helper must still run after 200 ms. It is then killed here so that it does not
    // outlive the test.
    if (survives) {
        QTest::qWait(200);
        QVERIFY(!isGoneOrZombie(helper));
        ::kill(static_cast<pid_t>(helper), SIGKILL);
    } else {
        QTRY_VERIFY(isGoneOrZombie(helper));
    }
}

void TestScriptRunner::outputIsCapped_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("start");

    // yes never stops, so only the cap ends the reading.
    QTest::newRow("endless") << QByteArray("yes") << QByteArray("y\ny\n");
    QTest::newRow("five megabytes") << QByteArray("head -c 5000000 /dev/zero | tr '\\0' a") << QByteArray("aaaa");
    // Each character here takes four UTF-8 bytes and two UTF-16 units, so a cap counted in either
    // unit would miss the count checked below.
    QTest::newRow("four bytes a character")
        << QByteArray("yes '\xf0\x9f\x8e\xa7' | tr -d '\\n'") << QByteArray("\xf0\x9f\x8e\xa7\xf0\x9f\x8e\xa7");
}

void TestScriptRunner::outputIsCapped()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, start);
    // Default limits, the same ones run() applies when given none.
    const platform::ScriptLimits limits;

    const QString answer = run(script(body), {}, limits);
    QVERIFY(answer.startsWith(QString::fromUtf8(start)));
    // The length is measured in code points (toUcs4), so the cap must hold exactly
    // maximumCharacters whole characters.
    QCOMPARE(answer.toUcs4().size(), limits.maximumCharacters);
}

QTEST_GUILESS_MAIN(TestScriptRunner)
#include "test_scriptrunner.moc"
