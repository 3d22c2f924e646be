#include <QtTest>

#include <csignal>

// The built program itself, started offscreen with a config folder of its own.
class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void signalsQuitTheOrderlyWay_data();
    void signalsQuitTheOrderlyWay();
};

void TestProgram::signalsQuitTheOrderlyWay_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestProgram::signalsQuitTheOrderlyWay()
{
    QFETCH(int, signalNumber);
    QTemporaryDir config;
    const QString path = config.filePath(QStringLiteral("Klangfeld Einstellungen"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#0 17345\r#1 1\r#2 Arial\r#3 16711680\r#4 55\r#5 0\r#6 -\r#7 -\r#8 -\r#9 \r#A German\r");
    }

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("KLANGFELD_BINARY"), {});
    QVERIFY(program.waitForStarted());
    QTest::qWait(1500);
    ::kill(program.processId(), signalNumber);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
        QByteArray("#0 17345\r#1 2\r#2 Arial\r#3 16711680\r#4 55\r#5 0\r#6 -\r#7 -\r#8 -\r#9 \r#A German\r"));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
