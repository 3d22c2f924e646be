// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/mdlglobal.h"
#include "board/boardconnection.h"
#include "board/mdlwebinterface.h"
#include "platform/base/mysqldatabase.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/pluginexports.h"
#include "support/boardserver.h"
#include "support/fakes.h"
#include "support/testwindows.h"
#include "update/mdlwebupdate.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

// The board's database side and the version check, against the throwaway
// MariaDB server of the test fixture.
class TestBoard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void countEntries_data();
    void countEntries();
    void failingCountGivesZeroSilently();
    void hostileValuesComeBackByteForByte_data();
    void hostileValuesComeBackByteForByte();
    void accountCannotChangeTheSchema_data();
    void accountCannotChangeTheSchema();

    void successfulConnectChecksVersionRowTwoEveryTime();
    void failedConnectTellsTheUser_data();
    void failedConnectTellsTheUser();
    void silentServerIsGivenUpWhileTheWindowAnswers();
    void outageIsLoggedOnceEachWay();

    void versionCheck_data();
    void versionCheck();
    void newerVersionIsReportedOncePerRun();
    void versionNoticeShowsMarkupAsWritten();

private:
    bool connectProgram();

    // The fixture's server under an administrator's connection: the tests seed its tables through
    // it, read values back and read the statement log of the program's account.
    BoardServer m_server;
    // Texts that the recorded message boxes collect; the tests take an empty list to mean that no
    // box was shown.
    QStringList m_messages;
    RecordedMessageBoxes m_boxes { &m_messages };
    // Members are built in declaration order, so m_boxes already exists when it is installed, and
    // the recorder stays in place for the whole life of the test object.
    const platform::Installed<platform::MessageBoxes> m_boxesShown = platform::messageBoxes.install(&m_boxes);
};

// A port of zero means the board_server fixture never started, so every later test would fail for
// that reason alone; the admin connection is opened once here for every test to use.
void TestBoard::initTestCase()
{
    QVERIFY2(BoardServer::port() > 0, "the board_server fixture did not run");
    QVERIFY2(m_server.openAdmin(), qPrintable(m_server.lastError()));
    platform::lookupPluginEntryPoints();
}

// Each test starts from the program's own connection, because some tests replace it with a refused
// port or a wrong password. Tables are emptied and the statement log restarted so that
// programStatements() holds only this test's statements. VersionGetestet is reset because a newer
// version is reported only once per run; a true flag left by an earlier test would hide the next
// notice.
void TestBoard::init()
{
    replaceBoardConnection(BoardServer::programConnection());
    QVERIFY(m_server.clearTables());
    QVERIFY(m_server.startStatementLog());
    m_messages.clear();
    mdlGlobal = {};
    mdlWebUpdate::VersionGetestet = false;
}

// Resetting DB after closing leaves no database object, which failingCountGivesZeroSilently needs
// for its first count.
void TestBoard::cleanup()
{
    QCoro::waitFor(mdlWebInterface::closeCon());
    mdlWebInterface::DB.reset();
}

// Succeeds only when the connect worked and no box appeared. ProjektVersionen is empty after init,
// so no version notice can be the cause of a box.
bool TestBoard::connectProgram()
{
    return QCoro::waitFor(mdlWebInterface::openCon()) && m_messages.isEmpty();
}

void TestBoard::countEntries_data()
{
    // Four rows, two of them 815Anna. For example, the argument "815Anna" matches 2 rows, while
    // "815anna" and "815Anna " match none, so the count must compare the pid exactly.
    QTest::addColumn<QStringList>("pids");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("expected");
    const QStringList board { QStringLiteral("815Anna"), QStringLiteral("815Anna"), QStringLiteral("12Max"),
        QStringLiteral("0Max") };
    QTest::newRow("empty text counts all rows") << board << QString() << 4;
    QTest::newRow("empty table") << QStringList() << QString() << 0;
    QTest::newRow("own rows") << board << QStringLiteral("815Anna") << 2;
    QTest::newRow("pid without a row") << board << QStringLiteral("816Anna") << 0;
    QTest::newRow("letter case differs") << board << QStringLiteral("815anna") << 0;
    QTest::newRow("trailing blank differs") << board << QStringLiteral("815Anna ") << 0;
    QTest::newRow("ID 0") << board << QStringLiteral("0Max") << 1;
}

// Besides the number, this checks the exact statement in the server's log. An empty argument drops
// the Where clause: "Select Count(id) As Anz From Klangfeld;". "815Anna" gives "... From Klangfeld
// Where pid='815Anna';".
void TestBoard::countEntries()
{
    QFETCH(QStringList, pids);
    QFETCH(QString, argument);
    QFETCH(int, expected);
    for (const QString &pid : pids) {
        QVERIFY(m_server.exec(
            QStringLiteral("INSERT INTO Klangfeld (pid, nick, initdate) VALUES (?, '', NOW())"), { pid }));
    }
    QVERIFY(connectProgram());
    QCOMPARE(QCoro::waitFor(mdlWebInterface::countEntries(argument)), expected);
    const QString where = argument.isEmpty() ? QString() : QStringLiteral(" Where pid='") + argument + u'\'';
    QVERIFY(m_server.programStatements().contains(
        BoardServer::asLogged(QStringLiteral("Select Count(id) As Anz From Klangfeld") + where + u';')));
}

// One row exists, yet both failure paths must give 0 without a box. The first count runs before
// any database object exists; the later ones run on a closed connection.
void TestBoard::failingCountGivesZeroSilently()
{
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO Klangfeld (pid, nick, initdate) VALUES ('1A', 'A', NOW())")));
    QCOMPARE(QCoro::waitFor(mdlWebInterface::countEntries(QString())), 0); // no database object yet
    QVERIFY(connectProgram());
    QCoro::waitFor(mdlWebInterface::closeCon());
    QCOMPARE(QCoro::waitFor(mdlWebInterface::countEntries(QString())), 0);
    QCOMPARE(QCoro::waitFor(mdlWebInterface::countEntries(QStringLiteral("1A"))), 0);
    QVERIFY(m_messages.isEmpty());
}

// Each value becomes a pid. The empty row checks only the echo, since an empty argument would
// count every row.
void TestBoard::hostileValuesComeBackByteForByte_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("single quote") << QStringLiteral("O'Brien");
    QTest::newRow("closing the literal") << QStringLiteral("'); DROP TABLE Klangfeld; --");
    QTest::newRow("double quote") << QStringLiteral("say \"hi\"");
    QTest::newRow("backslashes") << QStringLiteral("C:\\temp\\");
    QTest::newRow("backslash quote") << QStringLiteral("\\'; DELETE FROM Klangfeld; #");
    QTest::newRow("NUL") << QString::fromUtf16(u"a\u0000b", 3);
    QTest::newRow("line ends and Ctrl-Z") << QStringLiteral("a\nb\rc\x1a");
    QTest::newRow("wildcards") << QStringLiteral("%_%");
    QTest::newRow("emoji and umlauts") << QStringLiteral("🎧 Jürgen 東京");
    QTest::newRow("empty") << QStringLiteral("");
}

// A value goes into a statement and out again unchanged, and the count
// finds exactly the row whose pid is that value.
void TestBoard::hostileValuesComeBackByteForByte()
{
    QFETCH(QString, value);
    QVERIFY(
        m_server.exec(QStringLiteral("INSERT INTO Klangfeld (pid, nick, initdate) VALUES (?, '', NOW())"), { value }));
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO Klangfeld (pid, nick, initdate) VALUES ('x', '', NOW())")));
    QVERIFY(connectProgram());

    // The value is escaped by the program and sent back inside a literal. The comparison is done
    // on UTF-8 bytes, so a NUL, Ctrl-Z or emoji that changes shows up even where the strings might
    // look alike.
    const QString escaped = QCoro::waitFor(mdlWebInterface::DB->escaped(QStringList(value))).value(0);
    const auto echoed = QCoro::waitFor(
        mdlWebInterface::DB->SQLSelect(QStringLiteral("Select '") + escaped + QStringLiteral("' As v;")));
    QVERIFY(echoed && echoed->size() == 1);
    QCOMPARE(echoed->first().value(QStringLiteral("v")).toString().toUtf8(), value.toUtf8());
    // With an empty value the count would cover both rows and return 2, not 1.
    if (!value.isEmpty())
        QCOMPARE(QCoro::waitFor(mdlWebInterface::countEntries(value)), 1);
    // The row count stays at exactly 2, so no value managed to insert, drop or delete anything.
    QCOMPARE(m_server.value(QStringLiteral("SELECT COUNT(*) FROM Klangfeld")), QStringLiteral("2"));
}

void TestBoard::accountCannotChangeTheSchema_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("create table") << QStringLiteral("Create Table Fremd (a Int);");
    QTest::newRow("drop board") << QStringLiteral("Drop Table Klangfeld;");
    QTest::newRow("drop versions") << QStringLiteral("Drop Table ProjektVersionen;");
    QTest::newRow("alter board") << QStringLiteral("Alter Table Klangfeld Add Column z Int;");
    QTest::newRow("create database") << QStringLiteral("Create Database fremd;");
    QTest::newRow("write versions") << QStringLiteral(
        "Insert Into ProjektVersionen (id, version) Values (2, '9.9.9');");
}

void TestBoard::accountCannotChangeTheSchema()
{
    QFETCH(QString, statement);
    // The number of tables is read before connecting, as the baseline for the comparison after the
    // refused statement.
    const QString countTables
        = QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'klangfeld'");
    const QString tables = m_server.value(countTables);
    QVERIFY(connectProgram());
    // The account's statement must fail. The schema checks that follow show it also changed
    // nothing: the same number of tables, still 9 columns in Klangfeld, and no row in
    // ProjektVersionen.
    QVERIFY(!QCoro::waitFor(mdlWebInterface::DB->SQLExecute(statement)));
    QCOMPARE(m_server.value(countTables), tables);
    QCOMPARE(m_server.value(QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = "
                                           "'klangfeld' AND table_name = 'Klangfeld'")),
        QStringLiteral("9"));
    QCOMPARE(m_server.value(QStringLiteral("SELECT COUNT(*) FROM ProjektVersionen")), QStringLiteral("0"));
}

// Row 2 holds 1.0.0, which shows no notice. Every one of the three connects must still query it,
// so the log counts the short query three times.
void TestBoard::successfulConnectChecksVersionRowTwoEveryTime()
{
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO ProjektVersionen VALUES (2, '1.0.0', '', '')")));
    for (int cycle = 0; cycle < 3; ++cycle) {
        QVERIFY(QCoro::waitFor(mdlWebInterface::openCon()));
        QCoro::waitFor(mdlWebInterface::closeCon());
    }
    QCOMPARE(m_server.programStatements().count(
                 BoardServer::asLogged(QStringLiteral("Select version From ProjektVersionen Where id = 2;"))),
        3);
    QVERIFY(m_messages.isEmpty());
}

void TestBoard::failedConnectTellsTheUser_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("refusedPort");
    // The refused-port row keeps the shipped password; the wrong-password row keeps the fixture's
    // port.
    QTest::newRow("refused port") << QStringLiteral("731942") << true;
    QTest::newRow("wrong password") << QStringLiteral("000000") << false;
}

void TestBoard::failedConnectTellsTheUser()
{
    QFETCH(QString, password);
    QFETCH(bool, refusedPort);
    BoardConnection connection = BoardServer::programConnection();
    connection.password = password;
    // The listener is destroyed at the end of this block, so nothing listens on its port by the
    // time the program connects, and the connection is refused.
    if (refusedPort) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        connection.host = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    }
    replaceBoardConnection(connection);
    // A newer version is waiting. If the failed connect still ran the version check,
    // VersionGetestet would end up true.
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO ProjektVersionen VALUES (2, '99.0.0', '', '')")));

    QVERIFY(!QCoro::waitFor(mdlWebInterface::openCon()));
    QCOMPARE(m_messages.size(), 1);
    const QString prefix = QStringLiteral("Verbindung zur Datenbank fehlgeschlagen  --> ");
    const QString &message = m_messages.first();
    QVERIFY2(message.startsWith(prefix) && message.endsWith(u'\n'), qPrintable(message));
    // Exactly one box: the German prefix, the driver's own error text and a newline.
    QCOMPARE(message, prefix + mdlWebInterface::DB->ErrorMessage() + u'\n');
    QVERIFY(!mdlWebInterface::DB->ErrorMessage().isEmpty());
    QVERIFY(!mdlWebUpdate::VersionGetestet);
}

// A server that takes the connection and never says a word: the connect
// gives up after its time-out, and the event loop runs all the while.
void TestBoard::silentServerIsGivenUpWhileTheWindowAnswers()
{
    // The silent server accepts every connection and keeps the sockets in held, so they stay open
    // without ever sending a byte.
    QTcpServer silent;
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held << socket;
    });
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    replaceBoardConnection({ QStringLiteral("klangfeld"), QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()),
        QStringLiteral("klangfeld"), QStringLiteral("731942") });

    // A 10 ms ticker records the longest gap between its ticks. If the connect blocked the main
    // thread, that gap would cover most of the wait.
    QElapsedTimer sinceLastTick;
    qint64 longestStall = 0;
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] {
        longestStall = std::max(longestStall, sinceLastTick.restart());
        ++ticks;
    });
    ticker.start(10);
    sinceLastTick.start();
    QElapsedTimer whole;
    whole.start();

    QVERIFY(!QCoro::waitFor(mdlWebInterface::openCon()));
    qInfo("silent server given up after %lld ms; longest event-loop stall %lld ms over %d ticks", whole.elapsed(),
        longestStall, ticks);
    QCOMPARE(m_messages.size(), 1);
    // A connect that blocked the main thread would stall it for the whole wait.
    QVERIFY2(longestStall < whole.elapsed() / 2, qPrintable(QString::number(longestStall)));
    qDeleteAll(held);
}

// The running program is 1.0.0, which reads as 100.
// An unattended copy's log: one warning with server, port and reason when the
// board cannot be reached, one line when it is back, nothing per cycle.
void TestBoard::outageIsLoggedOnceEachWay()
{
    QVERIFY(QCoro::waitFor(mdlWebInterface::openCon()));
    QCoro::waitFor(mdlWebInterface::closeCon());
    // The port comes from a listener that closes at the end of the block, so connects to it are
    // refused.
    int refusingPort = 0;
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        refusingPort = closed.serverPort();
    }
    BoardConnection down = BoardServer::programConnection();
    down.host = QStringLiteral("127.0.0.1:%1").arg(refusingPort);
    replaceBoardConnection(down);

    // The first failure must log exactly one warning that names host and port and gives a reason
    // that is not blank.
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^cannot reach the board at 127\\.0\\.0\\.1 port %1: .*\\S").arg(refusingPort)));
    QVERIFY(!QCoro::waitFor(mdlWebInterface::openCon()));
    // From here on, any warning containing "board" fails the test, so the two repeated failures
    // must log nothing.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("board")));
    QVERIFY(!QCoro::waitFor(mdlWebInterface::openCon()));
    QVERIFY(!QCoro::waitFor(mdlWebInterface::openCon()));

    replaceBoardConnection(BoardServer::programConnection());
    // The connection back on the fixture's port must report "reachable again" with that port.
    QTest::ignoreMessage(
        QtInfoMsg, qPrintable(QStringLiteral("the board at 127.0.0.1 port %1 is reachable again").arg(BoardServer::port())));
    QVERIFY(QCoro::waitFor(mdlWebInterface::openCon()));
    QCoro::waitFor(mdlWebInterface::closeCon());
    QVERIFY(QCoro::waitFor(mdlWebInterface::openCon()));
}

void TestBoard::versionCheck_data()
{
    QTest::addColumn<QVariantList>("row");
    QTest::addColumn<QString>("message");
    // A newer version shows the version, then the third column, then the fourth, each separated by
    // two carriage returns. "9.9" is not announced although it looks larger, and neither are a row
    // with id 3 or an empty version.
    const QString announce = QStringLiteral("Neu Programmversion / new Version available: ");
    QTest::newRow("newer") << QVariantList { 2, QStringLiteral("1.0.1"), QStringLiteral("Faster"),
        QStringLiteral("Thanks") }
                           << announce + QStringLiteral("1.0.1\r\rFaster\r\rThanks");
    QTest::newRow("empty notes") << QVariantList { 2, QStringLiteral("1.0.1"), QStringLiteral(""), QStringLiteral("") }
                                 << announce + QStringLiteral("1.0.1\r\r\r\r");
    QTest::newRow("same") << QVariantList { 2, QStringLiteral("1.0.0"), QStringLiteral("x"), QStringLiteral("") }
                          << QString();
    QTest::newRow("fewer digits") << QVariantList { 2, QStringLiteral("9.9"), QStringLiteral("x"), QStringLiteral("") }
                                  << QString();
    QTest::newRow("another program's row")
        << QVariantList { 3, QStringLiteral("9.9.9"), QStringLiteral(""), QStringLiteral("") } << QString();
    QTest::newRow("empty version") << QVariantList { 2, QStringLiteral(""), QStringLiteral("x"), QStringLiteral("") }
                                   << QString();
}

// No expected message means no box and VersionGetestet still false. Otherwise exactly that box
// appears and the flag is set.
void TestBoard::versionCheck()
{
    QFETCH(QVariantList, row);
    QFETCH(QString, message);
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO ProjektVersionen VALUES (?, ?, ?, ?)"), row));
    QVERIFY(QCoro::waitFor(mdlWebInterface::openCon()));
    QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList { message });
    QCOMPARE(mdlWebUpdate::VersionGetestet, !message.isEmpty());
}

// Contrast with successfulConnectChecksVersionRowTwoEveryTime. Here the first connect finds 1.0.1,
// shows the box and sets the flag. The log then holds the short query once and the detailed query
// once, so the later connects skip the check entirely.
void TestBoard::newerVersionIsReportedOncePerRun()
{
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO ProjektVersionen VALUES (2, '1.0.1', 'n', 'b')")));
    for (int cycle = 0; cycle < 3; ++cycle) {
        QVERIFY(QCoro::waitFor(mdlWebInterface::openCon()));
        QCoro::waitFor(mdlWebInterface::closeCon());
    }
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_server.programStatements().filter(QStringLiteral("ProjektVersionen")),
        (QStringList { BoardServer::asLogged(QStringLiteral("Select version From ProjektVersionen Where id = 2;")),
            BoardServer::asLogged(
                QStringLiteral("Select version, bemerkung, whatsnew From ProjektVersionen Where id = 2;")) }));
}

// The notes of a release come from the board's server: the real box shows
// them as written, tags and all.
void TestBoard::versionNoticeShowsMarkupAsWritten()
{
    // The notes carry HTML tags that must reach the box unchanged.
    const QString whatsnew = QStringLiteral("<img src=\"/dev/zero\"><b>bold</b>");
    const QString bemerkung = QStringLiteral("<a href=\"http://127.0.0.1/\">link</a>");
    QVERIFY(m_server.exec(
        QStringLiteral("INSERT INTO ProjektVersionen VALUES (2, '1.0.1', ?, ?)"), { whatsnew, bemerkung }));
    const WindowMessageBoxesShown windowBoxes;
    QString shown;
    // The format starts as RichText, so a box that is never handled cannot pass the PlainText
    // check.
    Qt::TextFormat format = Qt::RichText;
    // The handler reads the text and format of the modal box, then presses Ok so that the connect
    // can finish.
    whenShown([] { return static_cast<QWidget *>(QApplication::activeModalWidget()); },
        [&](QWidget *window) {
            auto *box = qobject_cast<QMessageBox *>(window);
            QVERIFY(box);
            shown = box->text();
            format = box->textFormat();
            box->button(QMessageBox::Ok)->click();
        });
    QVERIFY(QCoro::waitFor(mdlWebInterface::openCon()));
    // The box is handled from the event loop, so the test polls until the text has been captured.
    QTRY_VERIFY(!shown.isEmpty());
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown,
        QStringLiteral("Neu Programmversion / new Version available: 1.0.1\r\r") + whatsnew + QStringLiteral("\r\r")
            + bemerkung);
}

QTEST_MAIN(TestBoard)
#include "test_board.moc"
