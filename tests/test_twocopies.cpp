// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "scriptfixture.h"
#include "support/boardserver.h"
#include "support/runningcopy.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <tuple>

// Two running copies of the real program, each on a virtual X screen of its
// own, with the listening mode on against one board server: after two
// exchange cycles each shows the other on its globe.
class TestTwoCopies : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void copiesSeeEachOther();
    void quittingWithEverythingSuspended();
    void builtProgramTakesTheBoardFromTheEnvironment();

private:
    BoardServer m_server;
    QTemporaryDir m_folder;
};

void TestTwoCopies::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed");
    QVERIFY2(BoardServer::port() > 0, "the board_server fixture did not run");
    QVERIFY2(m_server.openAdmin(), qPrintable(m_server.lastError()));
    QVERIFY(m_server.clearTables());
    QVERIFY(m_folder.isValid());
}

void TestTwoCopies::copiesSeeEachOther()
{
    auto copyA = startCopy(m_folder, QStringLiteral("a"), alicePreferences, QStringLiteral("Yesterday"), 2);
    auto copyB = startCopy(m_folder, QStringLiteral("b"), bobPreferences, QStringLiteral("Help"), 2);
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

namespace {

qint64 pidIn(const QString &file)
{
    QFile text(file);
    return text.open(QIODevice::ReadOnly) ? text.readAll().trimmed().toLongLong() : 0;
}

bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

// SIGTERM while a track tick waits for a script, an exchange cycle waits on
// a locked board and the version news is open: the program ends at once and
// cleanly, saves once, and the cut cycle writes nothing to the board.
void TestTwoCopies::quittingWithEverythingSuspended()
{
    QVERIFY(m_server.clearTables());
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO ProjektVersionen VALUES (2, '9.0.0', 'new', 'b')")));
    BoardServer locker;
    QVERIFY(locker.openAdmin(QStringLiteral("board-locker")));
    QVERIFY(locker.exec(QStringLiteral("LOCK TABLES Klangfeld WRITE")));
    auto copy = startCopy(m_folder, QStringLiteral("q"), alicePreferences, QStringLiteral("Slow"), 99);
    QVERIFY(copy && copy->waitForStarted());
    const QString home = m_folder.filePath(QStringLiteral("q"));
    const QString tickMarker = home + QStringLiteral("/tick.pid");
    QVERIFY(writeScript(home + QStringLiteral("/config/klangfeld/scripts/170"),
        "echo $$ > '" + tickMarker.toUtf8() + "'; exec sleep 60"));

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home + QStringLiteral("/report/box-shown")), 40000);
    // A tick that has just asked for the title waits up to two seconds.
    QFile::remove(tickMarker);
    QTRY_VERIFY_WITH_TIMEOUT(pidIn(tickMarker) > 0, 10000);
    const qint64 program = pidIn(home + QStringLiteral("/report/pid"));
    QVERIFY(program > 0);
    ::kill(static_cast<pid_t>(program), SIGTERM);

    QVERIFY(copy->waitForFinished(15000));
    QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy->exitCode(), 0);
    QVERIFY(!isRunning(pidIn(tickMarker)));
    QVERIFY(locker.exec(QStringLiteral("UNLOCK TABLES")));
    QCOMPARE(m_server.value(QStringLiteral("SELECT COUNT(*) FROM Klangfeld")), QStringLiteral("0"));
    QFile saved(home + QStringLiteral("/config/Klangfeld Einstellungen"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray(alicePreferences).replace("#1 1\r", "#1 2\r"));
}

// The program as built, not pointed at the test server by a hook: only
// KLANGFELD_BOARD_HOST names the server's port, and its first cycle publishes
// there.
void TestTwoCopies::builtProgramTakesTheBoardFromTheEnvironment()
{
    const BoardConnection built = boardConnection();
    const BoardConnection test = BoardServer::programConnection();
    if (std::tie(built.databaseName, built.userName, built.password, built.requireTls)
        != std::tie(test.databaseName, test.userName, test.password, test.requireTls))
        QSKIP("this build logs in with other credentials than the test server's");
    QVERIFY(m_server.clearTables());
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("KLANGFELD_BOARD_HOST"), test.host);
    auto copy = startCopy(m_folder, QStringLiteral("built"), alicePreferences, QStringLiteral("Elsewhere"), 0,
        environment, qEnvironmentVariable("KLANGFELD_BINARY"));
    QVERIFY(copy && copy->waitForStarted());
    // The window's own exchange period: the first cycle comes after 15 s.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.value(QStringLiteral("SELECT titel FROM Klangfeld WHERE pid = '101Alice'")),
        QStringLiteral("ELSEWHERE"), 40000);

    // The program quits by the signal; its X server's script then ends.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(copy->processId()));
    QVERIFY(children.open(QIODevice::ReadOnly));
    qint64 program = 0;
    for (const QByteArray &child : children.readAll().split(' ')) {
        QFile name(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child)));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "klangfeld")
            program = child.toLongLong();
    }
    QVERIFY(program > 0);
    ::kill(static_cast<pid_t>(program), SIGTERM);
    QVERIFY(copy->waitForFinished(20000));
    QCOMPARE(copy->exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestTwoCopies)
#include "test_twocopies.moc"
