#include "support/boardserver.h"
#include "support/runningcopy.h"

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

QTEST_GUILESS_MAIN(TestTwoCopies)
#include "test_twocopies.moc"
