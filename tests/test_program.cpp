#include "support/fullfilesystem.h"

#include <QtTest>

#include <csignal>

namespace {

const QByteArray savedAtFirstRun
    = "#0 17345\r#1 1\r#2 Arial\r#3 16711680\r#4 55\r#5 0\r#6 -\r#7 -\r#8 -\r#9 \r#A German\r";
const QByteArray savedAtSecondRun
    = "#0 17345\r#1 2\r#2 Arial\r#3 16711680\r#4 55\r#5 0\r#6 -\r#7 -\r#8 -\r#9 \r#A German\r";

bool writeFile(const QString &path, const QByteArray &contents, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    return !permissions || file.setPermissions(permissions);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

private:
    // Starts the program on the config folder and returns once its first
    // track tick has asked for the title, so the event loop certainly runs.
    bool startAndWaitForTheFirstTick(QProcess &program, const QString &config);

    QTemporaryDir m_markers;
};

bool TestProgram::startAndWaitForTheFirstTick(QProcess &program, const QString &config)
{
    const QString marker = m_markers.filePath(QStringLiteral("ticked"));
    QFile::remove(marker);
    const QString scripts = config + QStringLiteral("/klangfeld/scripts");
    if (!QDir().mkpath(scripts)
        || !writeFile(scripts + QStringLiteral("/170"), "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n",
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("KLANGFELD_BINARY"), {});
    if (!program.waitForStarted())
        return false;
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
    QVERIFY(disk.fill());
    ::kill(program.processId(), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(readFile(path), savedAtFirstRun);
    QVERIFY2(program.readAllStandardError().contains("cannot save the preferences file: No space left on device"),
        "the failed save is reported");
}

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
