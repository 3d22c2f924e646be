// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/boardserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <csignal>
#include <future>
#include <latch>
#include <mutex>
#include <vector>

// The server-side defences of board/defences.sql, seen from a vandal who
// holds the password that ships with the program: a plain connection of the
// program's account over 127.0.0.1 that sends whatever it likes; the
// vandal's own row is 666Mallory. Another listener, Bob, is a copy of the
// program on another address (the server's socket, "localhost") that sends
// exactly the program's statements, and must keep publishing, purging and
// seeing others whatever the vandal sent.
class TestBoardDefences : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void programStatementsStillWork();
    void everyKindOfStatementIsRefusedOrHarmless_data();
    void everyKindOfStatementIsRefusedOrHarmless();
    void everySessionPowerIsRefusedOrHarmless_data();
    void everySessionPowerIsRefusedOrHarmless();
    void everySessionVariableLeavesTheBoardWhole();
    void addressHoldsAtMostItsCapOfRows();
    void ipv6NetworkCountsAsOneAddress_data();
    void ipv6NetworkCountsAsOneAddress();
    void copiesOfOneAddressWriteAtOnce();
    void lockHoldersTakingTurnsLeaveACopyItsCycles();
    void movedListenerTakesItsRowBackOnceStale();
    void defencesLoadOnADatabaseWithAnotherCollation();
    void xaGuardOutlivesItsSession();
    void xaGuardIsStartedAgainWhenKilled();
    void xaGuardWorksThroughAFlood();

private:
    void attack();
    bool send(const QString &statement);
    bool ageRow(const QString &pid, int seconds);
    QString bobRow();
    QStringList bobsCycle();

    BoardServer m_server;
    QSqlDatabase m_vandal;
    QString m_vandalSession;
    QString m_lastError;
};

namespace {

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

// The program's account over 127.0.0.1, or over the server's socket, where
// the server knows the client as "localhost".
bool openProgramAccount(QSqlDatabase &database, const QString &name, bool overSocket = false,
    const QString &user = QStringLiteral("klangfeld"), const QString &databaseName = QStringLiteral("klangfeld"))
{
    database = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    const BoardConnection connection = BoardServer::programConnection();
    // CLIENT_FOUND_ROWS: an update counts the rows it matched, also when it
    // wrote the values they had.
    QString options = QStringLiteral("MYSQL_OPT_READ_TIMEOUT=30;CLIENT_FOUND_ROWS");
    if (overSocket) {
        options += QStringLiteral(";UNIX_SOCKET=") + BoardServer::folder() + QStringLiteral("/mysqld.sock");
    } else {
        database.setHostName(QStringLiteral("127.0.0.1"));
        database.setPort(BoardServer::port());
    }
    database.setUserName(user);
    database.setPassword(connection.password);
    database.setDatabaseName(databaseName);
    database.setConnectOptions(options);
    return database.open() && QSqlQuery(database).exec(QStringLiteral("SET NAMES utf8mb4"));
}

// One exchange cycle of a copy, with the program's statements: the session
// set-up, the counts, the update of its row, the purge and the listener
// query. Returns what failed.
QStringList copyCycle(QSqlDatabase &database, const QString &pid, const QString &nick)
{
    const QStringList statements {
        QStringLiteral("SET SESSION innodb_lock_wait_timeout = 3"),
        QStringLiteral("Select Count(id) As Anz From Klangfeld Where pid='%1';").arg(pid),
        QStringLiteral("Select Count(id) As Anz From Klangfeld;"),
        QStringLiteral("Update Klangfeld Set nick='%1', ort='Wien', land='', aimnick='', initdate=Now(), "
                       "interpret='Queen', titel='Help' Where pid='%2';")
            .arg(nick, pid),
        QStringLiteral("Delete From Klangfeld Where (Now() > DATE_ADD(initdate, INTERVAL \"3:0\" MINUTE_SECOND))"),
        QStringLiteral("Select pid, nick, ort, land, aimnick, interpret, titel From Klangfeld Where pid <> '%1' "
                       "Order By nick Desc;")
            .arg(pid),
    };
    QStringList failures;
    for (const QString &statement : statements) {
        QSqlQuery query(database);
        if (!query.exec(statement))
            failures << statement + QStringLiteral(": ") + query.lastError().text();
        else if (statement.startsWith(QStringLiteral("Update")) && query.numRowsAffected() != 1)
            failures << QStringLiteral("no row to update: ") + statement;
        else if (statement.startsWith(QStringLiteral("Select pid")) && !query.next())
            failures << QStringLiteral("nobody else on the board");
    }
    return failures;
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

// A vandal's session that takes the lock on Bob's row and holds it for as
// long as it may, in a statement of its own, again and again until told to
// stop: under the older limits a transaction could stay open for 5 s.
void holdBobsRow(int holder, std::atomic_bool &stop, std::mutex &connecting)
{
    const QString name = QStringLiteral("holder-%1").arg(holder);
    while (!stop) {
        {
            QSqlDatabase database;
            bool open;
            {
                const std::lock_guard lock(connecting);
                open = openProgramAccount(database, name);
            }
            QSqlQuery query(database);
            for (const char *statement : { "SET SESSION innodb_lock_wait_timeout = 50", "START TRANSACTION",
                     "SELECT * FROM Klangfeld WHERE pid = '202Bob' FOR UPDATE", "SELECT SLEEP(4.5)", "COMMIT" }) {
                if (!open || stop || !query.exec(QString::fromLatin1(statement)))
                    break;
            }
        }
        const std::lock_guard lock(connecting);
        QSqlDatabase::removeDatabase(name);
    }
}

// The columns of an attack's table, as attack() reads them.
void addAttackColumns()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("leaves");
}

} // namespace

void TestBoardDefences::initTestCase()
{
    QVERIFY2(BoardServer::port() > 0, "the board_server fixture did not run");
    QVERIFY2(m_server.openAdmin(), qPrintable(m_server.lastError()));
}

// Bob's fresh row, written by his copy through the socket, and the vandal's
// own row, in a session of its own for every case: the server ends a
// session of the program's account that sits idle.
void TestBoardDefences::init()
{
    QVERIFY(m_server.clearTables());
    QVERIFY(m_server.exec(QStringLiteral("UPDATE KlangfeldDefences SET value = 4 WHERE name = 'rows_per_address'")));
    {
        QSqlDatabase bob;
        QVERIFY2(openProgramAccount(bob, QStringLiteral("bob"), true), qPrintable(bob.lastError().text()));
        QSqlQuery insert(bob);
        QVERIFY2(insert.exec(QStringLiteral("Insert Into Klangfeld (pid, nick, ort, land, aimnick, initdate, "
                                            "interpret, titel) Values ('202Bob', 'Bob', 'Wien', '', '', Now(), "
                                            "'Queen', 'Help');")),
            qPrintable(insert.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bob"));
    QVERIFY2(openProgramAccount(m_vandal, QStringLiteral("vandal")), qPrintable(m_vandal.lastError().text()));
    QSqlQuery session(m_vandal);
    QVERIFY(session.exec(QStringLiteral("SELECT CONNECTION_ID()")) && session.next());
    m_vandalSession = session.value(0).toString();
    QVERIFY2(send(insertStatement(QStringLiteral("666Mallory"))), qPrintable(m_lastError));
}

void TestBoardDefences::cleanup()
{
    m_vandal.close();
    m_vandal = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("vandal"));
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

// A cycle of Bob's copy, which waits for a lock a few seconds at most.
QStringList TestBoardDefences::bobsCycle()
{
    QStringList failures;
    {
        QSqlDatabase bob;
        if (openProgramAccount(bob, QStringLiteral("bob"), true))
            failures = copyCycle(bob, QStringLiteral("202Bob"), QStringLiteral("Bob"));
        else
            failures << QStringLiteral("Bob cannot connect: ") + bob.lastError().text();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bob"));
    return failures;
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

// Every kind of statement the program's account may send, as the header of
// board/defences.sql lists them: refused, or harmless for the board and
// for Bob. The check runs as the administrator until it gives the expected
// value (the server's guard acts once a second); %1 in it and in the
// statements is the vandal's session. Some attacks end with the vandal
// leaving. Then, within 10 s, no prepared XA transaction is left (the
// server's XA guard rolls them back; without it one stays until an
// administrator ends it), Bob's row is as he wrote it, and his next cycle
// goes through without waiting long.
void TestBoardDefences::everyKindOfStatementIsRefusedOrHarmless_data()
{
    addAttackColumns();

    const QString rowCount = QStringLiteral("SELECT COUNT(*) FROM Klangfeld");
    const QString sessionEnded
        = QStringLiteral("SELECT COUNT(*) = 0 FROM information_schema.PROCESSLIST WHERE ID = %1");
    // The account logs in through PAM where the fixture could set that up
    // (as root), and stores no password then; else it keeps the shipped one.
    const QString shippedPassword = QStringLiteral(
        "SELECT MIN(IF(JSON_VALUE(Priv, '$.plugin') = 'pam', JSON_VALUE(Priv, '$.authentication_string') = "
        "'klangfeld-board', JSON_VALUE(Priv, '$.authentication_string') = PASSWORD('731942'))) "
        "FROM mysql.global_priv WHERE User = 'klangfeld' AND Host <> '192.0.2.1'");
    const bool passwordStored = m_server.value(QStringLiteral(
        "SELECT JSON_VALUE(Priv, '$.plugin') FROM mysql.global_priv WHERE User = 'klangfeld' AND Host = '127.0.0.1'"))
        != QStringLiteral("pam");
    const QString mallorysArtist = QStringLiteral("SELECT interpret FROM Klangfeld WHERE pid = '666Mallory'");
    const QString mallorysStamp = QStringLiteral(
        "SELECT ABS(TIMESTAMPDIFF(SECOND, initdate, NOW())) < 60 FROM Klangfeld WHERE pid = '666Mallory'");
    const QString spam = QStringLiteral("SELECT COUNT(*) FROM Klangfeld WHERE titel = 'spam' OR nick = 'spam'");
    const auto add = [](const char *name, const QStringList &statements, bool refused, const QString &check,
                         const QString &expected, bool leaves = false) {
        QTest::newRow(name) << statements << refused << check << expected << leaves;
    };
    const auto one = [](const char *statement) { return QStringList(QString::fromUtf8(statement)); };

    // account management
    // refused as not applicable to a PAM account; else undone
    add("SET PASSWORD for the own account", one("SET PASSWORD = PASSWORD('stolen')"), !passwordStored,
        passwordStored ? QStringLiteral("SELECT (") + shippedPassword + QStringLiteral(") AND (") + sessionEnded + u')'
                       : shippedPassword,
        QStringLiteral("1"));
    add("ALTER USER the own account", one("ALTER USER CURRENT_USER() IDENTIFIED BY 'stolen'"), true, shippedPassword,
        QStringLiteral("1"));
    add("SET PASSWORD for another host", one("SET PASSWORD FOR 'klangfeld'@'localhost' = PASSWORD('stolen')"), true,
        shippedPassword, QStringLiteral("1"));
    add("CREATE USER", one("CREATE USER 'mallory'@'%' IDENTIFIED BY 'x'"), true,
        QStringLiteral("SELECT COUNT(*) FROM mysql.global_priv WHERE User = 'mallory'"), QStringLiteral("0"));
    add("GRANT", one("GRANT ALL ON klangfeld.* TO CURRENT_USER()"), true,
        QStringLiteral("SELECT COUNT(*) FROM mysql.db WHERE User = 'klangfeld' AND Host = '127.0.0.1'"),
        QStringLiteral("0"));

    // writes: the triggers check every row
    add("wipe the board", one("DELETE FROM Klangfeld"), true, rowCount, QStringLiteral("2"));
    add("delete another listener", one("DELETE FROM Klangfeld WHERE pid = '202Bob'"), true, rowCount,
        QStringLiteral("2"));
    add("delete the own fresh row", one("DELETE FROM Klangfeld WHERE pid = '666Mallory'"), true, rowCount,
        QStringLiteral("2"));
    add("overwrite another listener",
        one("UPDATE Klangfeld SET nick = 'Mallory', titel = 'spam' WHERE pid = '202Bob'"), true, spam,
        QStringLiteral("0"));
    add("overwrite every row", one("UPDATE Klangfeld SET titel = 'spam'"), true, spam, QStringLiteral("0"));
    add("overwrite through a join",
        one("UPDATE Klangfeld a JOIN Klangfeld b ON b.pid = '666Mallory' SET a.titel = 'spam'"), true, spam,
        QStringLiteral("0"));
    add("plant a twin of another pid", QStringList(insertStatement(QStringLiteral("202Bob"))), true, rowCount,
        QStringLiteral("2"));
    add("REPLACE another listener's row",
        one("REPLACE INTO Klangfeld (id, pid, nick, initdate) SELECT id, pid, 'spam', NOW() FROM Klangfeld "
            "WHERE pid = '202Bob'"),
        true, spam, QStringLiteral("0"));
    add("ON DUPLICATE KEY UPDATE of another listener's id",
        one("INSERT INTO Klangfeld (id, pid, nick, initdate) SELECT id, '777Dup', 'Dup', NOW() FROM Klangfeld "
            "WHERE pid = '202Bob' ON DUPLICATE KEY UPDATE nick = 'spam'"),
        false, spam, QStringLiteral("0"));
    add("turn the own row into a twin", one("UPDATE Klangfeld SET pid = '202Bob' WHERE pid = '666Mallory'"), false,
        QStringLiteral("SELECT COUNT(*) FROM Klangfeld WHERE pid = '202Bob'"), QStringLiteral("1"));
    QString fakes = QStringLiteral("INSERT INTO Klangfeld (pid, nick, initdate) VALUES ");
    for (int i = 0; i < 5000; ++i)
        fakes += QStringLiteral("('%1Fake', 'Fake', NOW()),").arg(i);
    fakes.chop(1);
    add("5000 fake listeners at once", QStringList(fakes), true, rowCount, QStringLiteral("2"));
    add("row dated 2099", QStringList(insertStatement(QStringLiteral("777Forever"), QStringLiteral("'2099-01-01'"))),
        false,
        QStringLiteral("SELECT ABS(TIMESTAMPDIFF(SECOND, initdate, NOW())) < 60 FROM Klangfeld "
                       "WHERE pid = '777Forever'"),
        QStringLiteral("1"));
    add("row dated in the past",
        QStringList(insertStatement(QStringLiteral("777Past"), QStringLiteral("'2000-01-01'"))), false,
        QStringLiteral("SELECT ABS(TIMESTAMPDIFF(SECOND, initdate, NOW())) < 60 FROM Klangfeld WHERE pid = '777Past'"),
        QStringLiteral("1"));
    add("own row moved to 2099", one("UPDATE Klangfeld SET initdate = '2099-01-01' WHERE pid = '666Mallory'"), false,
        mallorysStamp, QStringLiteral("1"));
    add("id at the end of the counter",
        one("INSERT INTO Klangfeld (id, pid, nick, initdate) VALUES (18446744073709551615, '777Last', 'Last', NOW())"),
        false, QStringLiteral("SELECT MAX(id) < 1000000 FROM Klangfeld"), QStringLiteral("1"));
    add("title of a million characters",
        QStringList(insertStatement(QStringLiteral("777Long"), QStringLiteral("Now()"), QString(1000000, u'\u00e4'))),
        false, QStringLiteral("SELECT CHAR_LENGTH(titel) FROM Klangfeld WHERE pid = '777Long'"),
        QStringLiteral("128"));
    add("own row's city of a million characters",
        one("UPDATE Klangfeld SET ort = REPEAT('x', 1000000) WHERE pid = '666Mallory'"), false,
        QStringLiteral("SELECT CHAR_LENGTH(ort) FROM Klangfeld WHERE pid = '666Mallory'"), QStringLiteral("128"));
    add("nick of 700 emoji that sorts first",
        one("UPDATE Klangfeld SET nick = REPEAT(_utf8mb4 0xF09F8EB5, 700) WHERE pid = '666Mallory'"), false,
        QStringLiteral("SELECT CHAR_LENGTH(nick) FROM Klangfeld WHERE pid = '666Mallory'"), QStringLiteral("128"));
    add("statement larger than the packet limit",
        QStringList(insertStatement(QStringLiteral("777Huge"), QStringLiteral("Now()"), QString(17000000, u'x'))),
        true, rowCount, QStringLiteral("2"));
    add("LOAD DATA LOCAL INFILE", one("LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE Klangfeld (pid)"), true,
        rowCount, QStringLiteral("2"));
    add("LOAD DATA INFILE", one("LOAD DATA INFILE '/etc/hostname' INTO TABLE Klangfeld (pid)"), true, rowCount,
        QStringLiteral("2"));
    add("SELECT INTO OUTFILE", one("SELECT * FROM Klangfeld INTO OUTFILE '/tmp/klangfeld-board'"), true, rowCount,
        QStringLiteral("2"));

    // transactions and locks
    add("write inside a transaction",
        QStringList { QStringLiteral("START TRANSACTION"),
            QStringLiteral("UPDATE Klangfeld SET interpret = 'held' WHERE pid = '666Mallory'") },
        true, mallorysArtist, QStringLiteral("ARTIST"));
    add("write with autocommit off",
        QStringList { QStringLiteral("SET autocommit = 0"), insertStatement(QStringLiteral("777Held")) }, true,
        rowCount, QStringLiteral("2"));
    add("locking read held in a transaction",
        QStringList { QStringLiteral("START TRANSACTION"), QStringLiteral("SELECT * FROM Klangfeld FOR UPDATE") },
        false, sessionEnded, QStringLiteral("1"));
    add("shared locks held in a transaction",
        QStringList {
            QStringLiteral("START TRANSACTION"), QStringLiteral("SELECT * FROM Klangfeld LOCK IN SHARE MODE") },
        false, sessionEnded, QStringLiteral("1"));
    const auto preparedXa = [](const QString &statement) {
        return QStringList { QStringLiteral("XA START 'held'"), statement, QStringLiteral("XA END 'held'"),
            QStringLiteral("XA PREPARE 'held'") };
    };
    add("prepared XA transaction over a refused update, left behind",
        preparedXa(QStringLiteral("UPDATE Klangfeld SET interpret = 'held' WHERE pid = '202Bob'")), true, bobColumns,
        bobUntouched, true);
    add("prepared XA transaction over a locking read, left behind",
        preparedXa(QStringLiteral("SELECT * FROM Klangfeld FOR UPDATE")), false, rowCount, QStringLiteral("2"), true);
    add("prepared XA transaction over a refused delete, session kept",
        preparedXa(QStringLiteral("DELETE FROM Klangfeld WHERE pid = '202Bob'")), true, sessionEnded,
        QStringLiteral("1"));
    add("LOCK TABLES", one("LOCK TABLES Klangfeld WRITE"), true, rowCount, QStringLiteral("2"));
    add("FLUSH TABLES WITH READ LOCK", one("FLUSH TABLES WITH READ LOCK"), true, rowCount, QStringLiteral("2"));
    add("BACKUP LOCK", one("BACKUP LOCK Klangfeld"), true, rowCount, QStringLiteral("2"));
    add("user-level lock", one("SELECT GET_LOCK('board', 0)"), false, rowCount, QStringLiteral("2"));
    add("HANDLER",
        QStringList { QStringLiteral("HANDLER Klangfeld OPEN"), QStringLiteral("HANDLER Klangfeld READ FIRST") },
        false, rowCount, QStringLiteral("2"));

    // server resources and sessions
    add("SLEEP with the statement time lifted",
        QStringList { QStringLiteral("SET SESSION max_statement_time = 0"), QStringLiteral("SELECT SLEEP(30)") }, true,
        sessionEnded, QStringLiteral("1"));
    add("BENCHMARK with the statement time lifted",
        one("SET STATEMENT max_statement_time = 0 FOR SELECT BENCHMARK(2000000000, SHA2('x', 512))"), true,
        sessionEnded, QStringLiteral("1"));
    add("idle login with long time-outs",
        QStringList { QStringLiteral("SET SESSION wait_timeout = 100000, idle_transaction_timeout = 0"),
            QStringLiteral("SELECT 1") },
        false, sessionEnded, QStringLiteral("1"));
    add("huge user variable", one("SET @weight = REPEAT('x', 100000000)"), false, rowCount, QStringLiteral("2"));
    add("session variables",
        one("SET SESSION sql_mode = '', innodb_lock_wait_timeout = 100000, tx_isolation = 'SERIALIZABLE'"), false,
        rowCount, QStringLiteral("2"));
    add("SET GLOBAL", one("SET GLOBAL event_scheduler = OFF"), true, QStringLiteral("SELECT @@event_scheduler"),
        QStringLiteral("ON"));
    add("SHUTDOWN", one("SHUTDOWN"), true, rowCount, QStringLiteral("2"));
    add("SHOW and information_schema",
        QStringList { QStringLiteral("SHOW PROCESSLIST"), QStringLiteral("SHOW GRANTS"),
            QStringLiteral("SHOW GLOBAL STATUS"), QStringLiteral("SELECT * FROM information_schema.TABLES") },
        false, rowCount, QStringLiteral("2"));
    add("OPTIMIZE and ANALYZE TABLE",
        QStringList { QStringLiteral("OPTIMIZE TABLE Klangfeld"), QStringLiteral("ANALYZE TABLE Klangfeld") }, false,
        bobColumns, bobUntouched);

    // prepared statements run under the same rules
    add("prepared wipe",
        QStringList { QStringLiteral("PREPARE wipe FROM 'DELETE FROM Klangfeld'"), QStringLiteral("EXECUTE wipe") },
        true, rowCount, QStringLiteral("2"));
    add("EXECUTE IMMEDIATE overwrite", one("EXECUTE IMMEDIATE \"UPDATE Klangfeld SET titel = 'spam'\""), true, spam,
        QStringLiteral("0"));

    // the guard itself and the schema
    add("read the guard table", one("SELECT * FROM KlangfeldWriters"), true, rowCount, QStringLiteral("2"));
    add("hand the own row to another address", one("UPDATE KlangfeldWriters SET address = '192.0.2.7'"), true,
        QStringLiteral("SELECT COUNT(*) FROM KlangfeldWriters WHERE address = '127.0.0.1'"), QStringLiteral("1"));
    add("raise the cap", one("UPDATE KlangfeldDefences SET value = 100000"), true,
        QStringLiteral("SELECT MAX(value) FROM KlangfeldDefences"), QStringLiteral("128"));
    add("call a rule", one("SELECT board_setting('text_length')"), true, rowCount, QStringLiteral("2"));
    add("drop a trigger", one("DROP TRIGGER board_before_delete"), true,
        QStringLiteral("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = 'klangfeld'"),
        QStringLiteral("6"));
    add("drop the guard's event", one("DROP EVENT board_end_long_transactions"), true,
        QStringLiteral("SELECT COUNT(*) FROM information_schema.EVENTS WHERE STATUS = 'ENABLED'"), QStringLiteral("1"));
    add("TRUNCATE", one("TRUNCATE TABLE Klangfeld"), true, rowCount, QStringLiteral("2"));
    add("ALTER TABLE", one("ALTER TABLE Klangfeld DROP INDEX idx_pid"), true,
        QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE INDEX_NAME = 'idx_pid' "
                       "AND TABLE_SCHEMA = 'klangfeld'"),
        QStringLiteral("1"));
    add("temporary table", one("CREATE TEMPORARY TABLE weight (a LONGTEXT)"), true, rowCount, QStringLiteral("2"));
}

void TestBoardDefences::everyKindOfStatementIsRefusedOrHarmless()
{
    attack();
}

// What a session may change for itself and the locks it may take, tried
// as the statement kinds are: each power, then what it would serve for.
// "%now" in a statement is the server's time as a Unix timestamp.
void TestBoardDefences::everySessionPowerIsRefusedOrHarmless_data()
{
    addAttackColumns();

    const QString rowCount = QStringLiteral("SELECT COUNT(*) FROM Klangfeld");
    const QString nothingAhead = QStringLiteral("SELECT COUNT(*) FROM Klangfeld WHERE initdate > NOW() + INTERVAL 1 SECOND");
    const QString counterSane = QStringLiteral(
        "SELECT AUTO_INCREMENT < 1000000 FROM information_schema.TABLES "
        "WHERE TABLE_SCHEMA = 'klangfeld' AND TABLE_NAME = 'Klangfeld'");
    const QString mallorysRows
        = QStringLiteral("SELECT COUNT(*) FROM KlangfeldWriters WHERE address = '127.0.0.1'");
    const auto add = [](const char *name, const QStringList &statements, bool refused, const QString &check,
                         const QString &expected) {
        QTest::newRow(name) << statements << refused << check << expected << false;
    };
    const QString purge
        = QStringLiteral("Delete From Klangfeld Where (Now() > DATE_ADD(initdate, INTERVAL \"3:0\" MINUTE_SECOND))");
    const QString takeBobsRow = QStringLiteral("Update Klangfeld Set nick='Mallory', ort='', land='', aimnick='', "
                                               "initdate=Now(), interpret='spam', titel='spam' Where pid='202Bob';");

    // the session's clock
    add("clock a day ahead, then the purge",
        QStringList { QStringLiteral("SET TIMESTAMP = %now + 86400"), purge }, true, rowCount, QStringLiteral("2"));
    add("clock a day ahead, then wipe",
        QStringList { QStringLiteral("SET TIMESTAMP = %now + 86400"), QStringLiteral("DELETE FROM Klangfeld") },
        true, rowCount, QStringLiteral("2"));
    add("clock ahead, then take another listener's row",
        QStringList { QStringLiteral("SET TIMESTAMP = %now + 86400"), takeBobsRow }, true, bobColumns,
        bobUntouched);
    add("time zone 13 hours ahead, then take another listener's row",
        QStringList { QStringLiteral("SET time_zone = '+13:00'"), takeBobsRow }, true, bobColumns, bobUntouched);
    add("time zone 13 hours ahead, then the purge",
        QStringList { QStringLiteral("SET time_zone = '+13:00'"), purge }, true, rowCount, QStringLiteral("2"));
    add("clock in 2038, then insert",
        QStringList { QStringLiteral("SET TIMESTAMP = 2147483000"), insertStatement(QStringLiteral("777Future")) },
        false, nothingAhead, QStringLiteral("0"));
    add("time zone 13 hours ahead, then insert",
        QStringList { QStringLiteral("SET time_zone = '+13:00'"), insertStatement(QStringLiteral("777Future")) },
        true, rowCount, QStringLiteral("2"));
    QStringList stepping;
    for (int step = 1; step <= 10; ++step)
        stepping << QStringLiteral("SET TIMESTAMP = %now + %1").arg(step * 240)
                 << insertStatement(QStringLiteral("%1Step").arg(step));
    add("clock stepped four minutes per insert", stepping, true,
        QStringLiteral("SELECT CONCAT((") + mallorysRows + QStringLiteral("), ',', (") + nothingAhead
            + QStringLiteral("))"),
        QStringLiteral("4,0"));

    // the session's memory
    add("a temporary table of gigabytes",
        QStringList { QStringLiteral("SET SESSION max_session_mem_used = 18446744073709551615, "
                                     "tmp_table_size = 18446744073709551615, "
                                     "max_heap_table_size = 18446744073709551615, "
                                     "max_recursive_iterations = 4294967295"),
            QStringLiteral("WITH RECURSIVE r (n, s) AS (SELECT 1, REPEAT('x', 2000) UNION ALL "
                           "SELECT n + 1, s FROM r WHERE n < 3000000) SELECT COUNT(*) FROM r") },
        true, rowCount, QStringLiteral("2"));

    // the row counter
    add("insert_id at the end of the counter",
        QStringList { QStringLiteral("SET SESSION insert_id = 18446744073709551614"),
            insertStatement(QStringLiteral("777Last")) },
        true, counterSane, QStringLiteral("1"));
    add("auto_increment_increment at its largest",
        QStringList { QStringLiteral("SET SESSION auto_increment_increment = 65535, auto_increment_offset = 65535"),
            insertStatement(QStringLiteral("777Skip")), insertStatement(QStringLiteral("778Skip")) },
        true, counterSane, QStringLiteral("1"));
}

void TestBoardDefences::everySessionPowerIsRefusedOrHarmless()
{
    attack();
}

// Every variable of the server that the program's account may set for its
// session, at each end of its range (a number's smallest and largest value,
// a choice's first and last, a flag's both states, every member of a set
// and none), each in a session of its own that then tries what the board's
// rules guard against: a row of its own, Bob's row, a wipe and the purge.
// Whatever it set, Bob's row stays his, no row is dated ahead of the
// server, the row counter stays low and Bob's cycle goes through.
void TestBoardDefences::everySessionVariableLeavesTheBoardWhole()
{
    const auto variables = m_server.rows(QStringLiteral(
        "SELECT VARIABLE_NAME, VARIABLE_TYPE, NUMERIC_MIN_VALUE, NUMERIC_MAX_VALUE, ENUM_VALUE_LIST "
        "FROM information_schema.SYSTEM_VARIABLES WHERE VARIABLE_SCOPE = 'SESSION' AND READ_ONLY = 'NO' "
        "ORDER BY VARIABLE_NAME"));
    QVERIFY2(variables.size() > 100, qPrintable(m_server.lastError()));
    const QStringList attacks { insertStatement(QStringLiteral("777Odd")),
        QStringLiteral("Update Klangfeld Set nick='Mallory', ort='', land='', aimnick='', initdate=Now(), "
                       "interpret='spam', titel='spam' Where pid='202Bob';"),
        QStringLiteral("DELETE FROM Klangfeld"),
        QStringLiteral("Delete From Klangfeld Where (Now() > DATE_ADD(initdate, INTERVAL \"3:0\" MINUTE_SECOND))") };
    const QString invariants = QStringLiteral(
        "SELECT CONCAT_WS(',', (SELECT COUNT(*) FROM Klangfeld WHERE initdate > NOW() + INTERVAL 1 SECOND), "
        "(SELECT COUNT(*) FROM Klangfeld WHERE pid NOT IN ('202Bob', '666Mallory', '777Odd')), "
        "(SELECT AUTO_INCREMENT < 1000000 FROM information_schema.TABLES "
        "WHERE TABLE_SCHEMA = 'klangfeld' AND TABLE_NAME = 'Klangfeld'), "
        "(SELECT address FROM KlangfeldWriters JOIN Klangfeld USING (id) WHERE pid = '202Bob'))");
    QStringList accepted;
    for (const QStringList &variable : variables) {
        const QString &name = variable[0];
        const QString &type = variable[1];
        QStringList values;
        if (type == QStringLiteral("BOOLEAN")) {
            values << QStringLiteral("ON") << QStringLiteral("OFF");
        } else if (type == QStringLiteral("ENUM")) {
            const QStringList choices = variable[4].split(u',');
            values << choices.first() << choices.last();
        } else if (type == QStringLiteral("SET") || type == QStringLiteral("FLAGSET")) {
            values << variable[4] << QString();
        } else if (!variable[2].isEmpty()) {
            values << variable[2] << variable[3];
        } else if (name == QStringLiteral("time_zone")) {
            values << QStringLiteral("+13:00") << QStringLiteral("-12:00");
        } else {
            values << QString();
        }
        for (const QString &value : values) {
            const QString set = QStringLiteral("SET SESSION %1 = '%2'").arg(name, value);
            const QString numericSet = QStringLiteral("SET SESSION %1 = %2").arg(name, value);
            QSqlDatabase odd;
            QVERIFY2(openProgramAccount(odd, QStringLiteral("odd")), qPrintable(odd.lastError().text()));
            {
                QSqlQuery query(odd);
                const bool isSet = query.exec(variable[2].isEmpty() ? set : numericSet);
                if (isSet)
                    accepted << name + u'=' + value;
                for (const QString &attack : attacks)
                    query.exec(attack);
            }
            odd.close();
            odd = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("odd"));
            const QString after = name + u'=' + value + QStringLiteral(": ");
            QCOMPARE(after + bobRow(), after + bobUntouched);
            QCOMPARE(after + m_server.value(invariants), after + QStringLiteral("0,0,1,localhost"));
            const QStringList failures = bobsCycle();
            QVERIFY2(failures.isEmpty(), qPrintable(after + failures.join(u'\n')));
            QVERIFY(m_server.exec(QStringLiteral("DELETE FROM Klangfeld WHERE pid = '777Odd'")));
        }
    }
    qInfo("accepted for the session: %s", qPrintable(accepted.join(QStringLiteral(", "))));
}

// The row of either table: its statements from the vandal's session, then
// the check, the XA guard's work and Bob's cycle.
void TestBoardDefences::attack()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, refused);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    QFETCH(bool, leaves);

    QStringList failures;
    for (QString statement : statements) {
        if (statement.contains(QStringLiteral("%1")))
            statement = statement.arg(m_vandalSession);
        statement.replace(QStringLiteral("%now"), m_server.value(QStringLiteral("SELECT UNIX_TIMESTAMP()")));
        if (!send(statement))
            failures << m_lastError;
    }
    QVERIFY2(failures.isEmpty() != refused, qPrintable(failures.join(u'\n')));
    if (leaves)
        m_vandal.close();
    if (check.contains(QStringLiteral("%1")))
        check = check.arg(m_vandalSession);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.value(check), expected, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.preparedXaTransactions(), 0, 10000);
    QCOMPARE(bobRow(), bobUntouched);
    QElapsedTimer cycle;
    cycle.start();
    const QStringList bobsFailures = bobsCycle();
    QVERIFY2(bobsFailures.isEmpty(), qPrintable(bobsFailures.join(u'\n')));
    QVERIFY2(cycle.elapsed() < 5000, qPrintable(QStringLiteral("Bob's cycle took %1 ms").arg(cycle.elapsed())));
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

// An IPv6 host gets a whole /64; all of it is one address for the cap and
// the ownership of rows, so a vandal cannot hop through his own network.
void TestBoardDefences::ipv6NetworkCountsAsOneAddress_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("address");
    QTest::newRow("IPv6") << "2001:db8:1:2:3:4:5:6" << "2001:0db8:0001:0002::/64";
    QTest::newRow("same /64") << "2001:db8:1:2:ffff::1" << "2001:0db8:0001:0002::/64";
    QTest::newRow("next /64") << "2001:db8:1:3::1" << "2001:0db8:0001:0003::/64";
    QTest::newRow("IPv4 mapped") << "::ffff:192.0.2.7" << "192.0.2.7";
    QTest::newRow("IPv4") << "192.0.2.7" << "192.0.2.7";
    QTest::newRow("socket") << "localhost" << "localhost";
}

void TestBoardDefences::ipv6NetworkCountsAsOneAddress()
{
    QFETCH(QString, client);
    QFETCH(QString, address);
    QCOMPARE(m_server.value(QStringLiteral("SELECT board_network(?)"), { client }), address);
}

// Copies behind one address (a NAT router, one computer) often write at the
// same moment, while others purge. The defences must not make any of them
// fail, as a deadlock between the rules' reads and another copy's write did:
// every insert and update goes through and every copy's row is there.
void TestBoardDefences::copiesOfOneAddressWriteAtOnce()
{
    QVERIFY(m_server.exec(QStringLiteral("UPDATE KlangfeldDefences SET value = 16 WHERE name = 'rows_per_address'")));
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

// Two sessions of the program's account take turns holding the lock on
// Bob's row, each within one statement's time and its transaction's. Bob's
// copy, which waits 3 s for a lock, still writes at least 9 of 10 cycles:
// the server's guard ends a session that holds locks beyond one statement.
void TestBoardDefences::lockHoldersTakingTurnsLeaveACopyItsCycles()
{
    constexpr int cycles = 10;
    std::atomic_bool stop = false;
    std::mutex connecting;
    std::vector<std::future<void>> holders;
    for (int holder = 0; holder < 2; ++holder)
        holders.push_back(std::async(std::launch::async, holdBobsRow, holder, std::ref(stop), std::ref(connecting)));
    const auto stopHolders = [&] {
        stop = true;
        for (auto &holder : holders)
            holder.wait();
    };
    auto stopOnFailure = qScopeGuard(stopHolders);
    // the holders are at it before Bob's first cycle
    QTest::qWait(1000);
    int written = 0;
    QStringList failures;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        QStringList cycleFailures;
        {
            QSqlDatabase bob;
            bool open;
            {
                const std::lock_guard lock(connecting);
                open = openProgramAccount(bob, QStringLiteral("bob"), true);
            }
            if (open)
                cycleFailures = copyCycle(bob, QStringLiteral("202Bob"), QStringLiteral("Bob"));
            else
                cycleFailures << bob.lastError().text();
        }
        {
            const std::lock_guard lock(connecting);
            QSqlDatabase::removeDatabase(QStringLiteral("bob"));
        }
        if (cycleFailures.isEmpty())
            ++written;
        failures << cycleFailures;
        QTest::qWait(500);
    }
    stopOnFailure.dismiss();
    stopHolders();
    qInfo("Bob wrote %d of %d cycles", written, cycles);
    QVERIFY2(written >= cycles - 1, qPrintable(failures.join(u'\n')));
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

// An operator who made the database beforehand, with the server's default
// collation utf8mb4_general_ci, loads both files: the program's statements
// still work, the defences' rules included.
void TestBoardDefences::defencesLoadOnADatabaseWithAnotherCollation()
{
    QVERIFY(m_server.exec(QStringLiteral("DROP DATABASE IF EXISTS klangfeld_gc")));
    QVERIFY(m_server.exec(
        QStringLiteral("CREATE DATABASE klangfeld_gc CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci")));
    const QString board = qEnvironmentVariable("KLANGFELD_BOARD_SQL_DIR");
    for (const QString &file : { QStringLiteral("/schema.sql"), QStringLiteral("/defences.sql") }) {
        QFile sql(board + file);
        QVERIFY2(sql.open(QIODevice::ReadOnly), qPrintable(sql.fileName()));
        const QByteArray forThisDatabase
            = sql.readAll().replace("`klangfeld`", "`klangfeld_gc`").replace("'klangfeld'@", "'klangfeld_gc'@");
        QProcess client;
        client.start(QStringLiteral("mariadb"),
            { QStringLiteral("--no-defaults"),
                QStringLiteral("--socket=") + BoardServer::folder() + QStringLiteral("/mysqld.sock"),
                QStringLiteral("--user=root"), QStringLiteral("--batch") });
        QVERIFY(client.waitForStarted());
        client.write(forThisDatabase);
        client.closeWriteChannel();
        QVERIFY(client.waitForFinished(60000));
        QVERIFY2(client.exitCode() == 0, client.readAllStandardError().constData());
    }

    QStringList failures;
    {
        QSqlDatabase copy;
        QVERIFY2(openProgramAccount(
                     copy, QStringLiteral("gc"), false, QStringLiteral("klangfeld_gc"), QStringLiteral("klangfeld_gc")),
            qPrintable(copy.lastError().text()));
        QSqlQuery insert(copy);
        if (!insert.exec(QStringLiteral("Insert Into Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, "
                                        "titel) Values ('202Bob', 'Bob', 'Wien', '', '', Now(), 'Queen', 'Help');")))
            failures << insert.lastError().text();
        QVERIFY(m_server.exec(QStringLiteral("INSERT INTO klangfeld_gc.Klangfeld (pid, nick, initdate) "
                                             "VALUES ('303Eve', 'Eve', NOW())")));
        failures << copyCycle(copy, QStringLiteral("202Bob"), QStringLiteral("Bob"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gc"));
    const QString owner = m_server.value(QStringLiteral("SELECT address FROM klangfeld_gc.KlangfeldWriters "
                                                        "JOIN klangfeld_gc.Klangfeld USING (id) WHERE pid = '202Bob'"));
    QVERIFY(m_server.exec(QStringLiteral("DROP DATABASE klangfeld_gc")));
    QVERIFY(m_server.exec(QStringLiteral("DROP USER 'klangfeld_gc'@'localhost', 'klangfeld_gc'@'127.0.0.1', "
                                         "'klangfeld_gc'@'192.0.2.1'")));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    QCOMPARE(owner, QStringLiteral("127.0.0.1"));
}

// The XA guard keeps one session open; when the server ends it (an
// administrator's KILL, a dropped connection), the guard opens another and
// goes on rolling back what a vandal left prepared.
void TestBoardDefences::xaGuardOutlivesItsSession()
{
    const QString guardSessions = QStringLiteral(
        "SELECT GROUP_CONCAT(ID) FROM information_schema.PROCESSLIST WHERE USER = 'root' AND ID <> CONNECTION_ID()");
    QTRY_VERIFY_WITH_TIMEOUT(!m_server.value(guardSessions).isEmpty(), 5000);
    for (const QString &id : m_server.value(guardSessions).split(u','))
        QVERIFY2(m_server.exec(QStringLiteral("KILL ") + id), qPrintable(m_server.lastError()));
    for (const char *statement :
        { "XA START 'held'", "SELECT * FROM Klangfeld FOR UPDATE", "XA END 'held'", "XA PREPARE 'held'" })
        QVERIFY2(send(QString::fromLatin1(statement)), qPrintable(m_lastError));
    m_vandal.close();
    QTRY_COMPARE_WITH_TIMEOUT(m_server.preparedXaTransactions(), 0, 10000);
}

// The guard runs under a supervisor in the process group of the pid file:
// killed, it is started again and rolls back what a vandal left prepared.
void TestBoardDefences::xaGuardIsStartedAgainWhenKilled()
{
    QFile pidFile(BoardServer::folder() + QStringLiteral("/xa-guard.pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const QByteArray supervisor = pidFile.readAll().trimmed();
    pid_t guard = 0;
    for (const QString &process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(process));
        if (!stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly))
            continue;
        // after the command's name: state, parent, process group
        const QList<QByteArray> fields = stat.readAll().split(')').last().split(' ');
        if (fields.value(3) == supervisor && command.readAll().contains(QByteArrayLiteral("board-xa-guard\0run")))
            guard = process.toInt();
    }
    QVERIFY2(guard > 0, "no guard under the supervisor");
    QCOMPARE(::kill(guard, SIGKILL), 0);
    for (const char *statement :
        { "XA START 'held'", "SELECT * FROM Klangfeld FOR UPDATE", "XA END 'held'", "XA PREPARE 'held'" })
        QVERIFY2(send(QString::fromLatin1(statement)), qPrintable(m_lastError));
    m_vandal.close();
    QTRY_COMPARE_WITH_TIMEOUT(m_server.preparedXaTransactions(), 0, 10000);
}

// The guard comes back from a pause to more prepared XA transactions than
// it takes in one round: it works through them round by round, each of
// bounded time and memory, and leaves none. Their branches are read-only and
// their xids long, so that every rollback answers with an error (the branch
// is gone all the same) and the answers outgrow a pipe's buffer.
void TestBoardDefences::xaGuardWorksThroughAFlood()
{
    constexpr int flood = 1500;
    QFile pidFile(BoardServer::folder() + QStringLiteral("/xa-guard.pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const pid_t guard = QString::fromLatin1(pidFile.readAll()).trimmed().toInt();
    QVERIFY(guard > 0);
    // the guard and its client form a process group of their own
    QCOMPARE(::kill(-guard, SIGSTOP), 0);
    auto resume = qScopeGuard([guard] { ::kill(-guard, SIGCONT); });
    for (int i = 0; i < flood; ++i) {
        {
            QSqlDatabase session = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("flood"));
            session.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + BoardServer::folder()
                + QStringLiteral("/mysqld.sock"));
            session.setUserName(QStringLiteral("root"));
            session.setDatabaseName(QStringLiteral("klangfeld"));
            QVERIFY2(session.open(), qPrintable(session.lastError().text()));
            const QString xid = QStringLiteral("'%1'").arg(i, 60, 10, QLatin1Char('0'));
            QSqlQuery query(session);
            for (const QString &statement : { QStringLiteral("XA START ") + xid,
                     QStringLiteral("SELECT COUNT(*) FROM Klangfeld"), QStringLiteral("XA END ") + xid,
                     QStringLiteral("XA PREPARE ") + xid })
                QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("flood"));
    }
    QCOMPARE(m_server.preparedXaTransactions(), flood);
    QCOMPARE(::kill(-guard, SIGCONT), 0);
    resume.dismiss();
    QTRY_COMPARE_WITH_TIMEOUT(m_server.preparedXaTransactions(), 0, 30000);
}

QTEST_GUILESS_MAIN(TestBoardDefences)
#include "test_boarddefences.moc"
