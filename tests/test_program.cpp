// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "klangfeld_version.h"
#include "support/fullfilesystem.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

namespace {

// End-to-end tests that start the built program named by KLANGFELD_BINARY as a child process, each
// with a config folder of its own through XDG_CONFIG_HOME and with no display named in its
// environment. Most tests go through startAndWaitForTheFirstTick, which places an executable
// script named 170 in the config's scripts folder and waits until that script creates a marker
// file; the test then signals the process and checks its exit status and the preferences file it
// leaves. The other tests only pass options and check the exit code and what was printed. The two
// constants are the exact file bytes before and after one run.
const QByteArray savedAtFirstRun
    = "#0 17345\r#1 1\r#2 Arial\r#3 16711680\r#4 55\r#5 0\r#6 -\r#7 -\r#8 -\r#9 \r#A German\r";
// Differs from savedAtFirstRun only in the #1 line, 2 instead of 1, since one start adds one.
const QByteArray savedAtSecondRun
    = "#0 17345\r#1 2\r#2 Arial\r#3 16711680\r#4 55\r#5 0\r#6 -\r#7 -\r#8 -\r#9 \r#A German\r";

// Returns false on a failed open or a short write; an empty permission set keeps what the open
// gave, otherwise the permissions are set after close.
bool writeFile(const QString &path, const QByteArray &contents, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    return !permissions || file.setPermissions(permissions);
}

// Empty on any failure to open, the same as for an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The environment with no display of any kind named in it.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM is removed as well, so only what each test adds back chooses the platform.
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// Whether the process has its handler for the signal in place.
bool catchesSignal(qint64 pid, int signalNumber)
{
    // Reads the SigCgt line of the Linux /proc status file, a hex mask in which signal n is bit
    // n-1; a process that has gone or cannot be read gives false.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    }
    return false;
}

QByteArray versionLine()
{
    // The program's name, the three version parts joined with dots, and a newline: the exact line
    // --version must print.
    return QByteArray("klangfeld ") + QByteArray::number(klangfeld::version::major) + '.'
        + QByteArray::number(klangfeld::version::minor) + '.' + QByteArray::number(klangfeld::version::patch) + '\n';
}

} // namespace

// The built program itself, started offscreen with a config folder of its own.
class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void signalsQuitTheOrderlyWay_data();
    void signalsQuitTheOrderlyWay();
    void quittingOnAFullDiskKeepsTheFile();
    void scriptsCannotReachTheQuitSignal();
    void quittingWhileLoadingKeepsTheFile();
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
    void qtOptionsStillStartTheProgram_data();
    void qtOptionsStillStartTheProgram();
    void unknownOptionsAreRefused_data();
    void unknownOptionsAreRefused();

private:
    // Starts the program on the config folder and returns once its first
    // track tick has asked for the title, so the event loop certainly runs.
    // Offscreen by the environment, or, given Qt options, by those alone. The
    // title script runs scriptAfterwards once it has marked the tick.
    bool startAndWaitForTheFirstTick(QProcess &program, const QString &config, const QStringList &qtOptions = {},
        const QByteArray &scriptAfterwards = {});

    // One folder for the whole test object; the marker inside it is removed before each start, so
    // a marker left from an earlier start cannot count.
    QTemporaryDir m_markers;
};

bool TestProgram::startAndWaitForTheFirstTick(
    QProcess &program, const QString &config, const QStringList &qtOptions, const QByteArray &scriptAfterwards)
{
    const QString marker = m_markers.filePath(QStringLiteral("ticked"));
    QFile::remove(marker);
    // The script lives at klangfeld/scripts/170 inside the config folder; if it cannot be written,
    // the helper returns false before anything starts.
    const QString scripts = config + QStringLiteral("/klangfeld/scripts");
    if (!QDir().mkpath(scripts)
        || !writeFile(scripts + QStringLiteral("/170"),
            "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n" + scriptAfterwards,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;

    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    if (qtOptions.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("KLANGFELD_BINARY"), qtOptions);
    if (!program.waitForStarted())
        return false;
    // Polls for up to 20 s; QTest::qWait keeps this process's own event loop turning between
    // checks.
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(marker) && !deadline.hasExpired())
        QTest::qWait(50);
    return QFile::exists(marker);
}

void TestProgram::signalsQuitTheOrderlyWay_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("firstRun");
    QTest::addColumn<QByteArray>("saved");
    // The file is loaded once, its start count goes from 1 to 2, and it is saved on the way out.
    QTest::newRow("SIGTERM") << int(SIGTERM) << false << savedAtSecondRun;
    QTest::newRow("SIGINT") << int(SIGINT) << false << savedAtSecondRun;
    // The first-run settings window is open and nobody answers it.
    QTest::newRow("SIGTERM at the first run") << int(SIGTERM) << true << QByteArray();
}

void TestProgram::signalsQuitTheOrderlyWay()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, firstRun);
    QFETCH(QByteArray, saved);
    QTemporaryDir config;
    const QString path = config.filePath(QStringLiteral("Klangfeld Einstellungen"));
    if (!firstRun)
        QVERIFY(writeFile(path, savedAtFirstRun));

    QProcess program;
    QVERIFY(startAndWaitForTheFirstTick(program, config.path()));
    ::kill(program.processId(), signalNumber);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const QByteArray contents = readFile(path);
    if (firstRun) {
        // The first-run values with the drawn listener number and a start count of 1.
        QVERIFY2(QRegularExpression(QStringLiteral("^#0 \\d+\r#1 1\r#2 Arial\r#3 16711680\r#4 55\r#5 0\r#6 -\r#7 "
                                                   "-\r#8 -\r#9 \r#A German\r$"))
                     .match(QString::fromUtf8(contents))
                     .hasMatch(),
            contents.constData());
    } else {
        QCOMPARE(contents, saved);
    }
}

void TestProgram::quittingOnAFullDiskKeepsTheFile()
{
    FullFileSystem disk;
    if (!disk.isValid())
        QSKIP(disk.skipReason());
    const QString path = disk.path() + QStringLiteral("/Klangfeld Einstellungen");
    QVERIFY(writeFile(path, savedAtFirstRun));
    QProcess program;
    QVERIFY(startAndWaitForTheFirstTick(program, disk.path()));
    // Filled only after the first tick, so the program has already loaded and is running when
    // space runs out.
    QVERIFY(disk.fill());
    ::kill(program.processId(), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    // Quitting must still end with code 0, and the file must keep its old bytes.
    QCOMPARE(readFile(path), savedAtFirstRun);
    QVERIFY2(program.readAllStandardError().contains("cannot save the preferences file: No space left on device"),
        "the failed save is reported");
}

void TestProgram::scriptsCannotReachTheQuitSignal()
{
    QTemporaryDir config;
    QVERIFY(writeFile(config.filePath(QStringLiteral("Klangfeld Einstellungen")), savedAtFirstRun));
    // A byte into every descriptor the script might have inherited, as one
    // into the quit signal's socket would end the program.
    const QByteArray writeEverywhere = "for fd in $(seq 3 30); do ( eval \"printf x >&$fd\" ) 2>/dev/null; done\n";
    QProcess program;
    QVERIFY(startAndWaitForTheFirstTick(program, config.path(), {}, writeEverywhere));
    // If the program is still running 1.5 s later, none of those writes reached its quit path; an
    // early exit fails the test and shows its stderr.
    QVERIFY2(!program.waitForFinished(1500), program.readAllStandardError().constData());
    ::kill(program.processId(), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
}

void TestProgram::quittingWhileLoadingKeepsTheFile()
{
    QTemporaryDir config;
    const QString path = config.filePath(QStringLiteral("Klangfeld Einstellungen"));
    // A MiB of lines that each hold a key: the load takes a pass of the event
    // loop per line, long enough to be cut short.
    QByteArray contents = savedAtFirstRun;
    // Appends three-byte lines only while the result stays within 1048576 bytes, so the file never
    // goes past one MiB.
    while (contents.size() + 3 <= 1024 * 1024)
        contents += "#6\r";
    QVERIFY(writeFile(path, contents));

    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("KLANGFELD_BINARY"));
    QVERIFY(program.waitForStarted());
    // The handler is put in place right before the load begins.
    QDeadlineTimer deadline(20000);
    // Polls every 5 ms for up to 20 s, so the signal arrives once the handler is in place and not
    // before.
    while (!catchesSignal(program.processId(), SIGTERM) && !deadline.hasExpired())
        QThread::msleep(5);
    ::kill(program.processId(), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The load was cut short, so nothing may have been saved over the file.
    QVERIFY(readFile(path) == contents);
}

void TestProgram::answersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("printed");
    // Texts that --help output must contain, the option list and an environment variable's name
    // among them.
    const QByteArrayList help { "Usage:", "-h, --help", "-v, --version", "-platform", "KLANGFELD_BOARD_HOST" };
    QTest::newRow("--version") << QStringList { QStringLiteral("--version") } << QByteArrayList { versionLine() };
    QTest::newRow("-v") << QStringList { QStringLiteral("-v") } << QByteArrayList { versionLine() };
    QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << help;
    QTest::newRow("-h") << QStringList { QStringLiteral("-h") } << help;
    // Qt's options around them change nothing.
    QTest::newRow("--help among Qt options")
        << QStringList { QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--help") } << help;
}

void TestProgram::answersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArrayList, printed);
    QProcess program;
    // With no display at all, these answers must come before anything needs one.
    program.setProcessEnvironment(withoutDisplay());
    program.start(qEnvironmentVariable("KLANGFELD_BINARY"), arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QByteArray output = program.readAllStandardOutput();
    // On a failing exit code the program's stderr is shown.
    QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
    for (const QByteArray &text : printed)
        QVERIFY2(output.contains(text), output.constData());
}

void TestProgram::qtOptionsStillStartTheProgram_data()
{
    QTest::addColumn<QStringList>("qtOptions");
    QTest::newRow("-platform offscreen") << QStringList { QStringLiteral("-platform"), QStringLiteral("offscreen") };
    // Read as letters, -reverse would hold a -v.
    QTest::newRow("-platform offscreen -reverse")
        << QStringList { QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-reverse") };
    QTest::newRow("--platform offscreen -style fusion -qwindowgeometry 640x480+10+10")
        << QStringList { QStringLiteral("--platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
               QStringLiteral("fusion"), QStringLiteral("-qwindowgeometry"), QStringLiteral("640x480+10+10") };
    QTest::newRow("-platform offscreen -style=fusion -qwindowtitle Test")
        << QStringList { QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style=fusion"),
               QStringLiteral("-qwindowtitle"), QStringLiteral("Test") };
}

void TestProgram::qtOptionsStillStartTheProgram()
{
    QFETCH(QStringList, qtOptions);
    QTemporaryDir config;
    QVERIFY(writeFile(config.filePath(QStringLiteral("Klangfeld Einstellungen")), savedAtFirstRun));
    QProcess program;
    QVERIFY2(
        startAndWaitForTheFirstTick(program, config.path(), qtOptions), program.readAllStandardError().constData());
    ::kill(program.processId(), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    // A normal start prints nothing on standard output.
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

void TestProgram::unknownOptionsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("named");
    // The refused option is named in single quotes, without its dashes or its "=1".
    QTest::newRow("--bogus") << QStringList { QStringLiteral("--bogus") } << QByteArray("'bogus'");
    QTest::newRow("-bogus") << QStringList { QStringLiteral("-bogus") } << QByteArray("'bogus'");
    QTest::newRow("-x") << QStringList { QStringLiteral("-x") } << QByteArray("'x'");
    QTest::newRow("--bogus=1") << QStringList { QStringLiteral("--bogus=1") } << QByteArray("'bogus'");
    QTest::newRow("among Qt options") << QStringList { QStringLiteral("-platform"), QStringLiteral("offscreen"),
        QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--bogus"), QStringLiteral("-reverse") }
                                      << QByteArray("'bogus'");
}

// Refused before any window opens: offscreen by the environment, the
// program ends with status 2 and names the option with the usage line.
void TestProgram::unknownOptionsAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, named);
    QTemporaryDir config;
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("KLANGFELD_BINARY"), arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // An unknown option ends the program with exit code 2.
    QCOMPARE(program.exitCode(), 2);
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(errors.contains(named), errors.constData());
    // The usage line may start with any path before the program name.
    QVERIFY2(QRegularExpression(QStringLiteral("\\nUsage: \\S*klangfeld \\[options\\]\\n"))
                 .match(QString::fromUtf8(errors))
                 .hasMatch(),
        errors.constData());
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    // Nothing was started: no first-run preferences were written.
    QVERIFY(!QFile::exists(config.filePath(QStringLiteral("Klangfeld Einstellungen"))));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
