// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/boardserver.h"

#include <QtTest>

#include <future>
#include <latch>
#include <mutex>
#include <vector>

// The server-side defences of board/defences.sql, seen from a vandal who
// holds the password that ships with the program: a plain connection of the
// program's account over 127.0.0.1 that sends whatever it likes. Another
// listener, Bob, writes from an address of his own; the vandal's own row is
// 666Mallory.
class TestBoardDefences : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void programStatementsStillWork();
    void attacksAreRefusedOrHarmless_data();
    void attacksAreRefusedOrHarmless();
    void addressHoldsAtMostItsCapOfRows();
    void copiesOfOneAddressWriteAtOnce();
    void movedListenerTakesItsRowBackOnceStale();
    void longTransactionIsEnded();

private:
    bool send(const QString &statement);
    bool ageRow(const QString &pid, int seconds);
    QString bobRow();

    BoardServer m_server;
    QSqlDatabase m_vandal;
    QString m_lastError;
};

namespace {

const QString bobAddress = QStringLiteral("192.0.2.7");

const QString bobColumns = QStringLiteral(
    "SELECT CONCAT_WS('|', nick, ort, interpret, titel, initdate > NOW() - INTERVAL 1 MINUTE) FROM Klangfeld "
    "WHERE pid = '202Bob'");
const QString bobUntouched = QStringLiteral("Bob|Wien|Queen|Help|1");

QString insertStatement(const QString &pid, const QString &initdate = QStringLiteral("Now()"),
    const QString &titel = QStringLiteral("TITLE"))
{
    return QStringLiteral("Insert Into Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, titel) "
                          "Values ('%1', 'Mallory', 'Bonn', '', '', %2, 'ARTIST', '%3');")
        .arg(pid, initdate, titel);
}

bool openProgramAccount(QSqlDatabase &database, const QString &name)
{
    database = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    const BoardConnection connection = BoardServer::programConnection();
    database.setHostName(QStringLiteral("127.0.0.1"));
    database.setPort(BoardServer::port());
    database.setUserName(connection.userName);
    database.setPassword(connection.password);
    database.setDatabaseName(connection.databaseName);
    database.setConnectOptions(QStringLiteral("MYSQL_OPT_READ_TIMEOUT=30"));
    return database.open() && QSqlQuery(database).exec(QStringLiteral("SET NAMES utf8mb4"));
}

// What one copy of the program sends when it starts: it finds no row of its
// own and inserts one, then runs its exchange cycle, each time with another
// artist.
QStringList startingCopyStatements(const QString &pid, int cycles)
{
    const QString ownCount = QStringLiteral("Select Count(id) As Anz From Klangfeld Where pid='%1';").arg(pid);
    QStringList statements { ownCount,
        QStringLiteral("Insert Into Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, titel) "
                       "Values ('%1', 'Copy', 'Bonn', '', '', Now(), 'start', 'TITLE');")
            .arg(pid) };
    for (int cycle = 0; cycle < cycles; ++cycle) {
        statements << QStringLiteral(
            "Delete From Klangfeld Where (Now() > DATE_ADD(initdate, INTERVAL \"3:0\" MINUTE_SECOND))")
                   << ownCount
                   << QStringLiteral("Update Klangfeld Set nick='Copy', ort='Bonn', land='', aimnick='', "
                                     "initdate=Now(), interpret='%1', titel='TITLE' Where pid='%2';")
                          .arg(cycle)
                          .arg(pid)
                   << QStringLiteral("Select Count(id) As Anz From Klangfeld;")
                   << QStringLiteral("Select pid, nick, ort, land, aimnick, interpret, titel From Klangfeld "
                                     "Where pid <> '%1' Order By nick Desc;")
                          .arg(pid);
    }
    return statements;
}

// Sends the statements over a connection of its own, starting together with
// the other copies, and returns what failed: a statement refused, or an
// update that did not find the copy's row.
QStringList runCopy(const QString &pid, const QStringList &statements, std::mutex &connecting, std::latch &start)
{
    QStringList failures;
    const QString name = QStringLiteral("copy-") + pid;
    {
        QSqlDatabase database;
        bool open;
        {
            // The client library keeps a count of its connections that is
            // not made for threads racing on it.
            const std::lock_guard lock(connecting);
            open = openProgramAccount(database, name);
        }
        start.arrive_and_wait();
        if (!open)
            failures << pid + QStringLiteral(" connecting: ") + database.lastError().text();
        for (const QString &statement : statements) {
            if (!open)
                break;
            QSqlQuery query(database);
            if (!query.exec(statement))
                failures << pid + QStringLiteral(": ") + statement + QStringLiteral(": ") + query.lastError().text();
            else if (statement.startsWith(QStringLiteral("Update")) && query.numRowsAffected() != 1)
                failures << pid + QStringLiteral(": no row to update: ") + statement;
        }
    }
    const std::lock_guard lock(connecting);
    QSqlDatabase::removeDatabase(name);
    return failures;
}

} // namespace

void TestBoardDefences::initTestCase()
{
    QVERIFY2(BoardServer::port() > 0, "the board_server fixture did not run");
    QVERIFY2(m_server.openAdmin(), qPrintable(m_server.lastError()));
    QVERIFY2(openProgramAccount(m_vandal, QStringLiteral("vandal")), qPrintable(m_vandal.lastError().text()));
}

// Bob's fresh row, written from his address, and the vandal's own row.
void TestBoardDefences::init()
{
    QVERIFY(m_server.clearTables());
    QVERIFY(m_server.exec(QStringLiteral("UPDATE KlangfeldDefences SET value = 16 WHERE name = 'rows_per_address'")));
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO Klangfeld (pid, nick, ort, initdate, interpret, titel) "
                                         "VALUES ('202Bob', 'Bob', 'Wien', NOW(), 'Queen', 'Help')")));
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO KlangfeldWriters SELECT id, ? FROM Klangfeld"), { bobAddress }));
    QVERIFY2(send(insertStatement(QStringLiteral("666Mallory"))), qPrintable(m_lastError));
}

void TestBoardDefences::cleanupTestCase()
{
    m_vandal.close();
}

bool TestBoardDefences::send(const QString &statement)
{
    QSqlQuery query(m_vandal);
    const bool ok = query.exec(statement);
    m_lastError = ok ? QString() : query.lastError().text();
    return ok;
}

// Moves a row's last write into the past, as if its copy had stopped.
bool TestBoardDefences::ageRow(const QString &pid, int seconds)
{
    return m_server.exec(
        QStringLiteral("UPDATE Klangfeld SET initdate = NOW() - INTERVAL ? SECOND WHERE pid = ?"), { seconds, pid });
}

QString TestBoardDefences::bobRow()
{
    return m_server.value(bobColumns);
}

void TestBoardDefences::programStatementsStillWork()
{
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO ProjektVersionen VALUES (2, '1.2.4', 'new', 'note')")));
    QVERIFY(
        m_server.exec(QStringLiteral("INSERT INTO Klangfeld (pid, nick, initdate) VALUES ('303Gone', 'Gone', NOW())")));
    QVERIFY(ageRow(QStringLiteral("303Gone"), 181));
    QVERIFY(ageRow(QStringLiteral("202Bob"), 170));

    const auto count = [this](const QString &statement) {
        QSqlQuery query(m_vandal);
        return query.exec(statement) && query.next() ? query.value(0).toInt() : -1;
    };
    QCOMPARE(count(QStringLiteral("Select Count(id) As Anz From Klangfeld Where pid='815Anna';")), 0);
    QCOMPARE(count(QStringLiteral("Select Count(id) As Anz From Klangfeld;")), 3);
    QVERIFY(send(QStringLiteral("Select version From ProjektVersionen Where id = 2;")));
    QVERIFY(send(QStringLiteral("Select version, bemerkung, whatsnew From ProjektVersionen Where id = 2;")));
    QVERIFY2(send(QStringLiteral("Insert Into Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, titel) "
                                 "Values ('815Anna', 'Anna', 'Bonn', '', '', Now(), 'ARTIST', 'TITLE');")),
        qPrintable(m_lastError));
    QCOMPARE(count(QStringLiteral("Select Count(id) As Anz From Klangfeld Where pid='815Anna';")), 1);
    QVERIFY2(send(QStringLiteral("Update Klangfeld Set nick='Anna', ort='', land='', aimnick='', initdate=Now(), "
                                 "interpret='ABBA', titel='' Where pid='815Anna';")),
        qPrintable(m_lastError));
    QVERIFY2(send(QStringLiteral(
                 "Delete From Klangfeld Where (Now() > DATE_ADD(initdate, INTERVAL \"3:0\" MINUTE_SECOND))")),
        qPrintable(m_lastError));

    QSqlQuery listeners(m_vandal);
    QVERIFY(listeners.exec(QStringLiteral("Select pid, nick, ort, land, aimnick, interpret, titel From Klangfeld "
                                          "Where pid <> '815Anna' Order By nick Desc;")));
    QStringList seen;
    while (listeners.next())
        seen << listeners.value(0).toString() + u'/' + listeners.value(5).toString();
    // Only the stale row went; Bob, ten seconds short of stale, stays.
    QCOMPARE(seen, QStringList({ QStringLiteral("666Mallory/ARTIST"), QStringLiteral("202Bob/Queen") }));
    QCOMPARE(m_server.value(QStringLiteral("SELECT CONCAT(ort, '|', interpret) FROM Klangfeld WHERE pid = '815Anna'")),
        QStringLiteral("|ABBA"));
}

void TestBoardDefences::attacksAreRefusedOrHarmless_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");

    const QString rowCount = QStringLiteral("SELECT COUNT(*) FROM Klangfeld");
    const QString mallorysStamp = QStringLiteral(
        "SELECT ABS(TIMESTAMPDIFF(SECOND, initdate, NOW())) < 60 FROM Klangfeld WHERE pid = '666Mallory'");

    QTest::newRow("wipe the board") << QStringLiteral("DELETE FROM Klangfeld") << true << rowCount
                                    << QStringLiteral("2");
    QTest::newRow("delete another listener")
        << QStringLiteral("DELETE FROM Klangfeld WHERE pid = '202Bob'") << true << rowCount << QStringLiteral("2");
    QTest::newRow("delete the own fresh row")
        << QStringLiteral("DELETE FROM Klangfeld WHERE pid = '666Mallory'") << true << rowCount << QStringLiteral("2");
    QTest::newRow("overwrite another listener")
        << QStringLiteral("UPDATE Klangfeld SET nick = 'Mallory', titel = 'spam' WHERE pid = '202Bob'") << true
        << bobColumns << bobUntouched;
    QTest::newRow("overwrite every row") << QStringLiteral("UPDATE Klangfeld SET titel = 'spam'") << true << bobColumns
                                         << bobUntouched;
    QTest::newRow("plant a twin of another pid")
        << insertStatement(QStringLiteral("202Bob")) << true << rowCount << QStringLiteral("2");
    QTest::newRow("turn the own row into a twin")
        << QStringLiteral("UPDATE Klangfeld SET pid = '202Bob' WHERE pid = '666Mallory'") << false
        << QStringLiteral("SELECT COUNT(*) FROM Klangfeld WHERE pid = '202Bob'") << QStringLiteral("1");

    QString fakes = QStringLiteral("INSERT INTO Klangfeld (pid, nick, initdate) VALUES ");
    for (int i = 0; i < 5000; ++i)
        fakes += QStringLiteral("('%1Fake', 'Fake', NOW()),").arg(i);
    fakes.chop(1);
    QTest::newRow("5000 fake listeners at once") << fakes << true << rowCount << QStringLiteral("2");

    QTest::newRow("row dated 2099") << insertStatement(QStringLiteral("777Forever"), QStringLiteral("'2099-01-01'"))
                                    << false
                                    << QStringLiteral("SELECT ABS(TIMESTAMPDIFF(SECOND, initdate, NOW())) < 60 "
                                                      "FROM Klangfeld WHERE pid = '777Forever'")
                                    << QStringLiteral("1");
    QTest::newRow("row dated in the past")
        << insertStatement(QStringLiteral("777Past"), QStringLiteral("'2000-01-01'")) << false
        << QStringLiteral("SELECT ABS(TIMESTAMPDIFF(SECOND, initdate, NOW())) < 60 FROM Klangfeld "
                          "WHERE pid = '777Past'")
        << QStringLiteral("1");
    QTest::newRow("own row moved to 2099")
        << QStringLiteral("UPDATE Klangfeld SET initdate = '2099-01-01' WHERE pid = '666Mallory'") << false
        << mallorysStamp << QStringLiteral("1");
    QTest::newRow("id at the end of the counter")
        << QStringLiteral("INSERT INTO Klangfeld (id, pid, nick, initdate) "
                          "VALUES (18446744073709551615, '777Last', 'Last', NOW())")
        << false << QStringLiteral("SELECT MAX(id) < 1000000 FROM Klangfeld") << QStringLiteral("1");
    QTest::newRow("title of a million characters")
        << insertStatement(QStringLiteral("777Long"), QStringLiteral("Now()"), QString(1000000, u'\u00e4')) << false
        << QStringLiteral("SELECT CHAR_LENGTH(titel) FROM Klangfeld WHERE pid = '777Long'") << QStringLiteral("32000");
    QTest::newRow("own row's city of a million characters")
        << QStringLiteral("UPDATE Klangfeld SET ort = REPEAT('x', 1000000) WHERE pid = '666Mallory'") << false
        << QStringLiteral("SELECT CHAR_LENGTH(ort) FROM Klangfeld WHERE pid = '666Mallory'") << QStringLiteral("32000");
    QTest::newRow("hand the own row to another address")
        << QStringLiteral("UPDATE KlangfeldWriters SET address = '192.0.2.7'") << true
        << QStringLiteral("SELECT COUNT(*) FROM KlangfeldWriters WHERE address = '127.0.0.1'") << QStringLiteral("1");
    QTest::newRow("raise the cap") << QStringLiteral("UPDATE KlangfeldDefences SET value = 100000") << true
                                   << QStringLiteral("SELECT MAX(value) FROM KlangfeldDefences")
                                   << QStringLiteral("32000");
    QTest::newRow("drop the triggers") << QStringLiteral("DROP TRIGGER board_before_delete") << true
                                       << QStringLiteral("SELECT COUNT(*) FROM information_schema.TRIGGERS "
                                                         "WHERE TRIGGER_SCHEMA = 'klangfeld'")
                                       << QStringLiteral("6");
}

void TestBoardDefences::attacksAreRefusedOrHarmless()
{
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    QFETCH(QString, check);
    QFETCH(QString, expected);

    QCOMPARE(!send(statement), refused);
    QCOMPARE(m_server.value(check), expected);
    QCOMPARE(bobRow(), bobUntouched);
}

void TestBoardDefences::addressHoldsAtMostItsCapOfRows()
{
    QVERIFY(m_server.exec(QStringLiteral("UPDATE KlangfeldDefences SET value = 3 WHERE name = 'rows_per_address'")));
    QVERIFY2(send(insertStatement(QStringLiteral("1Second"))), qPrintable(m_lastError));
    QVERIFY2(send(insertStatement(QStringLiteral("1Third"))), qPrintable(m_lastError));
    QVERIFY(!send(insertStatement(QStringLiteral("1Fourth"))));
    QVERIFY2(m_lastError.contains(QStringLiteral("maximum of rows")), qPrintable(m_lastError));

    // A stale row no longer counts: a copy that restarts finds room.
    QVERIFY(ageRow(QStringLiteral("1Third"), 181));
    QVERIFY2(send(insertStatement(QStringLiteral("1Fourth"))), qPrintable(m_lastError));
}

// Copies behind one address (a NAT router, one computer) often write at the
// same moment, while others purge. The defences must not make any of them
// fail, as a deadlock between the rules' reads and another copy's write did:
// every insert and update goes through and every copy's row is there.
void TestBoardDefences::copiesOfOneAddressWriteAtOnce()
{
    constexpr int copies = 8;
    constexpr int rounds = 20;
    constexpr int cycles = 5;
    QStringList lastArtists;
    for (int copy = 0; copy < copies; ++copy)
        lastArtists << QStringLiteral("%1Copy=%2").arg(copy).arg(cycles - 1);

    for (int round = 0; round < rounds; ++round) {
        QVERIFY(m_server.exec(QStringLiteral("DELETE FROM Klangfeld WHERE pid LIKE '%Copy'")));
        QVERIFY(m_server.exec(QStringLiteral("INSERT INTO Klangfeld (pid, nick, initdate) VALUES "
                                             "('1Gone', 'Gone', NOW() - INTERVAL 4 MINUTE), "
                                             "('2Gone', 'Gone', NOW() - INTERVAL 4 MINUTE), "
                                             "('3Gone', 'Gone', NOW() - INTERVAL 4 MINUTE)")));
        std::mutex connecting;
        std::latch start(copies);
        std::vector<std::future<QStringList>> runs;
        for (int copy = 0; copy < copies; ++copy) {
            const QString pid = QStringLiteral("%1Copy").arg(copy);
            runs.push_back(std::async(std::launch::async, runCopy, pid, startingCopyStatements(pid, cycles),
                std::ref(connecting), std::ref(start)));
        }
        QStringList failures;
        for (auto &run : runs)
            failures << run.get();

        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("round %1: ").arg(round) + failures.join(u'\n')));
        QCOMPARE(m_server.value(QStringLiteral("SELECT GROUP_CONCAT(pid, '=', interpret ORDER BY pid) "
                                               "FROM Klangfeld WHERE pid LIKE '%Copy'")),
            lastArtists.join(u','));
        QCOMPARE(m_server.value(QStringLiteral("SELECT COUNT(*) FROM Klangfeld WHERE pid LIKE '%Gone'")),
            QStringLiteral("0"));
        QCOMPARE(bobRow(), bobUntouched);
    }
}

// A listener whose address changed keeps updating its old row: refused while
// the row is fresh, accepted once it is stale, and from then on the row is
// the new address's.
void TestBoardDefences::movedListenerTakesItsRowBackOnceStale()
{
    const QString bobsUpdate = QStringLiteral("Update Klangfeld Set nick='Bob', ort='Graz', land='', aimnick='', "
                                              "initdate=Now(), interpret='Queen', titel='Help' Where pid='202Bob';");
    QVERIFY(!send(bobsUpdate));
    QCOMPARE(bobRow(), bobUntouched);

    QVERIFY(ageRow(QStringLiteral("202Bob"), 181));
    QVERIFY2(send(bobsUpdate), qPrintable(m_lastError));
    QCOMPARE(bobRow(), QStringLiteral("Bob|Graz|Queen|Help|1"));
    QCOMPARE(m_server.value(
                 QStringLiteral("SELECT address FROM KlangfeldWriters JOIN Klangfeld USING (id) WHERE pid = '202Bob'")),
        QStringLiteral("127.0.0.1"));
}

// A session that sits on row locks would stall every copy's update; the
// server ends it after a few seconds, and the waiting update goes through.
void TestBoardDefences::longTransactionIsEnded()
{
    QVERIFY(send(QStringLiteral("START TRANSACTION")));
    QVERIFY(send(QStringLiteral("SELECT * FROM Klangfeld FOR UPDATE")));

    QSqlDatabase copy;
    QVERIFY2(openProgramAccount(copy, QStringLiteral("copy")), qPrintable(copy.lastError().text()));
    QSqlQuery update(copy);
    QVERIFY2(update.exec(QStringLiteral("Update Klangfeld Set nick='Mallory', ort='', land='', aimnick='', "
                                        "initdate=Now(), interpret='ABBA', titel='' Where pid='666Mallory';")),
        qPrintable(update.lastError().text()));
    QCOMPARE(update.numRowsAffected(), 1);
    copy.close();

    QVERIFY(!send(QStringLiteral("SELECT 1")));
    m_vandal.close();
    QVERIFY2(openProgramAccount(m_vandal, QStringLiteral("vandal")), qPrintable(m_vandal.lastError().text()));
}

QTEST_GUILESS_MAIN(TestBoardDefences)
#include "test_boarddefences.moc"
