#include "support/boardserver.h"

#include <QStandardPaths>
#include <QtTest>

// Two running copies of the real program, each on a virtual X screen of its
// own, with the listening mode on against one board server: after two
// exchange cycles each shows the other on its globe.
class TestTwoCopies : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void copiesSeeEachOther();

private:
    std::unique_ptr<QProcess> startCopy(const QString &folder, const QByteArray &preferences, const QString &title);

    BoardServer m_server;
    QTemporaryDir m_folder;
};

void TestTwoCopies::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        QSKIP("xvfb-run is not installed");
    QVERIFY2(BoardServer::port() > 0, "the board_server fixture did not run");
    QVERIFY2(m_server.openAdmin(), qPrintable(m_server.lastError()));
    QVERIFY(m_server.clearTables());
    QVERIFY(m_folder.isValid());
}

std::unique_ptr<QProcess> TestTwoCopies::startCopy(
    const QString &name, const QByteArray &preferences, const QString &title)
{
    const QString home = m_folder.filePath(name);
    QDir().mkpath(home + QStringLiteral("/config/klangfeld/scripts"));
    QDir().mkpath(home + QStringLiteral("/report"));
    QFile file(home + QStringLiteral("/config/Klangfeld Einstellungen"));
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write(preferences);
    file.close();
    // The player's answers, for the program's now-playing scripts.
    const QList<std::pair<QString, QString>> scripts { { QStringLiteral("170"), title },
        { QStringLiteral("168"), QStringLiteral("Fixture") }, { QStringLiteral("169"), QStringLiteral("60") } };
    for (const auto &[number, answer] : scripts) {
        QFile script(home + QStringLiteral("/config/klangfeld/scripts/") + number);
        if (!script.open(QIODevice::WriteOnly))
            return nullptr;
        script.write("#!/bin/sh\necho '" + answer.toUtf8() + "'\n");
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    auto copy = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("KLANGFELD_TEST_REPORT"), home + QStringLiteral("/report"));
    environment.insert(QStringLiteral("KLANGFELD_TEST_CYCLES"), QStringLiteral("2"));
    environment.remove(QStringLiteral("DISPLAY"));
    copy->setProcessEnvironment(environment);
    copy->setProcessChannelMode(QProcess::ForwardedChannels);
    copy->start(QStringLiteral("xvfb-run"),
        { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24 -nolisten tcp"),
            qEnvironmentVariable("KLANGFELD_ON_BOARD") });
    return copy;
}

QStringList reportedLabels(const QString &file)
{
    QFile report(file);
    return report.open(QIODevice::ReadOnly) ? QString::fromUtf8(report.readAll()).split(u'\n') : QStringList();
}

void TestTwoCopies::copiesSeeEachOther()
{
    const QByteArray alice = "#0 101\r#1 1\r#2 DejaVu Sans\r#3 16711680\r#4 40\r#5 1\r#6 Alice\r#7 Bonn\r#8 "
                             "Deutschland\r#9 alice1\r#A Deutsch\r";
    const QByteArray bob = "#0 202\r#1 1\r#2 DejaVu Sans\r#3 65280\r#4 40\r#5 1\r#6 Bob\r#7 Wien\r#8 "
                           "Oesterreich\r#9 bob2\r#A Deutsch\r";
    auto copyA = startCopy(QStringLiteral("a"), alice, QStringLiteral("Yesterday"));
    auto copyB = startCopy(QStringLiteral("b"), bob, QStringLiteral("Help"));
    QVERIFY(copyA && copyA->waitForStarted());
    QVERIFY(copyB && copyB->waitForStarted());

    const QString reportA = m_folder.filePath(QStringLiteral("a/report/"));
    const QString reportB = m_folder.filePath(QStringLiteral("b/report/"));
    QTRY_VERIFY_WITH_TIMEOUT(
        QFile::exists(reportA + QStringLiteral("cycle1.txt")) && QFile::exists(reportB + QStringLiteral("cycle1.txt")),
        40000);
    QCOMPARE(m_server.value(QStringLiteral("SELECT GROUP_CONCAT(pid ORDER BY pid) FROM Klangfeld")),
        QStringLiteral("101Alice,202Bob"));

    QVERIFY(copyA->waitForFinished(40000));
    QVERIFY(copyB->waitForFinished(40000));
    QCOMPARE(copyA->exitCode(), 0);
    QCOMPARE(copyB->exitCode(), 0);
    const QStringList seenByA = reportedLabels(reportA + QStringLiteral("cycle2.txt"));
    const QStringList seenByB = reportedLabels(reportB + QStringLiteral("cycle2.txt"));
    QCOMPARE(seenByA.value(0), QStringLiteral("Bob lauscht gerade:"));
    QCOMPARE(seenByA.value(3), QStringLiteral("Ort: Wien"));
    QCOMPARE(seenByB.value(0), QStringLiteral("Alice lauscht gerade:"));
    QCOMPARE(seenByB.value(5), QStringLiteral("iChat: alice1"));

    // Kept for a look: the globe in the corner of each screen.
    const QString kept = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(kept);
    for (const QString &name : { QStringLiteral("a"), QStringLiteral("b") }) {
        const QString shot = m_folder.filePath(name + QStringLiteral("/report/cycle2.png"));
        QVERIFY(QFile::exists(shot));
        QFile::remove(kept + QStringLiteral("/copy-") + name + QStringLiteral(".png"));
        QVERIFY(QFile::copy(shot, kept + QStringLiteral("/copy-") + name + QStringLiteral(".png")));
    }
}

QTEST_GUILESS_MAIN(TestTwoCopies)
#include "test_twocopies.moc"
