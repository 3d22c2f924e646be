// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app.h"
#include "app/mdlglobal.h"
#include "board/mdlwebinterface.h"
#include "display/frmmain.h"
#include "platform/base/messagebox.h"
#include "platform/base/mysqldatabase.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/pluginexports.h"
#include "settings_ui/frmsettings.h"
#include "support/boardserver.h"
#include "support/fakes.h"
#include "support/residentmemory.h"
#include "update/mdlwebupdate.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

// The exchange cycle of the main window's timer against the throwaway
// MariaDB server of the test fixture: publishing, purging and showing
// another listener on the globe.
class TestExchange : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void modeOffEmptiesLabelsAndConnectsNowhere_data();
    void modeOffEmptiesLabelsAndConnectsNowhere();
    void firstCycleInsertsThenUpdates();
    void valuesAreStoredAsTyped_data();
    void valuesAreStoredAsTyped();
    void ownRowSurvivesAnyTimeZone_data();
    void ownRowSurvivesAnyTimeZone();
    void purgeKeepsRowsOfExactlyThreeMinutes();
    void countsDecideWhatIsShown_data();
    void countsDecideWhatIsShown();
    void cycleShowsTheBoardAtMostOnce_data();
    void cycleShowsTheBoardAtMostOnce();
    void markupOfOtherListenersIsShownAsWritten();
    void controlsOfOtherListenersStayInTheirLabels();
    void listenerQueryStopsAtTheRowLimit();
    void longTextsArriveCutToWhatIsShown_data();
    void longTextsArriveCutToWhatIsShown();
    void purgedListenersLeaveNobodyToShow();
    void failingListenerQueryEmptiesLabels();
    void failedConnectLeavesLabelsAndClosesNothingOpen();
    void cycleIsSkippedWhileOneRuns();
    void cyclePublishesUnderTheSettingsAtItsStart();
    void mainWindowClosedDuringACycle();
    void cyclesGoOnWhileTheSettingsWindowIsOpen();
    void unattendedCopyIsBackAfterAnOutage();
    void versionNewsHoldsNoCycle();
    void lockedOwnRowFailsOneStatementOnly();
    void refusedWriteIsLoggedOncePerKind();
    void textsTheBoardCutsAreLoggedOncePerField();

private:
    // These helpers work on the window's eight listener labels and on the board table through the
    // admin connection.
    void setOwnListener();
    void setLabels(const QString &text);
    QStringList labelTexts() const;
    bool insertRow(const QString &pid, const QString &nick, const QString &titel, const QString &ort = QString(),
        int secondsOld = 0);
    QStringList pids();

    // The App is created in initTestCase only after the board connection points at the fixture,
    // and it is reset in cleanupTestCase after the main window is deleted.
    std::unique_ptr<App> m_app;
    // This admin session to the fixture server clears the tables, reads rows back, keeps the
    // statement log and counts connection attempts. It is separate from the program's own
    // connection.
    BoardServer m_server;
    // Members are initialised in declaration order. The texts list has to exist before the
    // recorder that takes its address, and the recorder has to exist before it is installed for
    // the object's lifetime.
    QStringList m_messages;
    RecordedMessageBoxes m_boxes { &m_messages };
    const platform::Installed<platform::MessageBoxes> m_boxesShown = platform::messageBoxes.install(&m_boxes);
};

namespace {

// The tests run the cycles themselves, and no track tick (no player here)
// may change the track a cycle publishes.
void stopWindowTimers()
{
    // Both window timers are switched off, so that no cycle or track change runs outside the
    // test's control.
    frmMain()->tmrExchange->setMode(platform::ModeTimer::Off);
    frmMain()->tmrGetCurData->setMode(platform::ModeTimer::Off);
}

} // namespace

void TestExchange::initTestCase()
{
    // A port of 0 means the fixture did not start the server.
    QVERIFY2(BoardServer::port() > 0, "the board_server fixture did not run");
    QVERIFY2(m_server.openAdmin(), qPrintable(m_server.lastError()));
    platform::lookupPluginEntryPoints();
    // The program's connection is set before the App exists, so every cycle it runs goes to the
    // fixture's server.
    replaceBoardConnection(BoardServer::programConnection());
    m_app = std::make_unique<App>();
    // Creating the App brings up the main window, whose timers would otherwise start cycles of
    // their own.
    stopWindowTimers();
}

void TestExchange::cleanupTestCase()
{
    // The window may already be gone, because mainWindowClosedDuringACycle deletes it, and
    // deleting a null pointer does nothing. It goes before the App it belongs to.
    delete existingFrmMain();
    m_app.reset();
}

void TestExchange::init()
{
    // Restarting the statement log means programStatements() sees only this test's statements.
    QVERIFY(m_server.clearTables());
    QVERIFY(m_server.startStatementLog());
    m_messages.clear();
    // Each test starts with empty globals and zero counts, and sets its own listener through
    // setOwnListener.
    mdlGlobal = {};
    mdlWebUpdate::VersionGetestet = false;
    mdlWebInterface::CountEntriesPID = 0;
    mdlWebInterface::CountEntriesAll = 0;
    // Setting every label to "before" lets a test tell labels that a cycle left untouched apart
    // from labels it emptied.
    setLabels(QStringLiteral("before"));
}

void TestExchange::cleanup()
{
    // A cycle the window's timer started runs to its end before the next test.
    QTRY_VERIFY(!mdlWebInterface::exchangeCycleRunning());
    // Some tests set TZ. tzset makes the C library read the zone again after the variable is
    // removed.
    qunsetenv("TZ");
    tzset();
    // The server ends a closed connection's thread on its own time, which on
    // a loaded machine once took longer than twenty seconds. A session that
    // stays is named with what the server knows of it.
    const QString programSessions = QStringLiteral("FROM information_schema.processlist WHERE user = 'klangfeld'");
    // The program's sessions are found by the account 'klangfeld'. The count comes back as text
    // and is compared with the character '0'.
    const auto noneOpen = [&] { return m_server.value(QStringLiteral("SELECT COUNT(*) ") + programSessions) == u'0'; };
    // The wait is up to sixty seconds, for the reason given in the comment above.
    if (!QTest::qWaitFor(noneOpen, 60000)) {
        QStringList sessions;
        const QString details = QStringLiteral("SELECT id, host, command, time, state, info ");
        for (const QStringList &row : m_server.rows(details + programSessions))
            sessions << row.join(QStringLiteral(" | "));
        QFAIL(qPrintable(QStringLiteral("the program's sessions stay open: ") + sessions.join(QStringLiteral("; "))));
    }
}

void TestExchange::setOwnListener()
{
    // Status 1 is the one value that publishes; the modeOff rows show 0, 2 and -1 all acting as
    // off.
    mdlGlobal.SeeModeStatus = 1;
    // The own pid is the ID followed by the nick, so 815 and "Anna" give the "815Anna" that the
    // tests look for.
    mdlGlobal.ID = 815;
    mdlGlobal.SeeModeNick = QStringLiteral("Anna");
    mdlGlobal.SeeModeOrt = QStringLiteral("Bonn");
    mdlGlobal.SeeModeLand = QStringLiteral("Deutschland");
    mdlGlobal.SeeModeAIMNick = QStringLiteral("anna99");
    // The song goes to the titel column and the artist to interpret, as
    // firstCycleInsertsThenUpdates reads them back.
    mdlGlobal.CurSong = QStringLiteral("YESTERDAY");
    mdlGlobal.CurInterpret = QStringLiteral("THE BEATLES");
}

void TestExchange::setLabels(const QString &text)
{
    for (QLabel *label : frmMain()->seeModeLabels())
        label->setText(text);
}

QStringList TestExchange::labelTexts() const
{
    QStringList texts;
    for (const QLabel *label : frmMain()->seeModeLabels())
        texts << label->text();
    return texts;
}

bool TestExchange::insertRow(
    const QString &pid, const QString &nick, const QString &titel, const QString &ort, int secondsOld)
{
    // Values are bound, not spliced into the SQL. A null city or title is stored as '' rather than
    // NULL, and initdate is the server's NOW() minus secondsOld, so 180 makes a row exactly three
    // minutes old on the server's clock. Country, messenger name and artist are fixed, matching
    // the texts that the shown lambda expects.
    return m_server.exec(
        QStringLiteral("INSERT INTO Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, "
                       "titel) VALUES (?, ?, ?, 'Land', 'aim', NOW() - INTERVAL ? SECOND, 'ARTIST', ?)"),
        { pid, nick, ort.isNull() ? QStringLiteral("") : ort, secondsOld,
            titel.isNull() ? QStringLiteral("") : titel });
}

QStringList TestExchange::pids()
{
    QStringList result;
    // Sorting by pid as strings keeps comparisons stable: "1Young" < "2Exact" < "815Anna", and
    // "7Bea" < "815Anna".
    for (const QStringList &row : m_server.rows(QStringLiteral("SELECT pid FROM Klangfeld ORDER BY pid")))
        result << row.first();
    return result;
}

// There is one empty text for each of the eight listener labels.
const QStringList emptyLabels(8, QString());

// One exchange cycle, run to its end.
void runCycle()
{
    // waitFor runs the event loop until the coroutine has finished.
    QCoro::waitFor(mdlWebInterface::exchangeCycle());
}

void TestExchange::modeOffEmptiesLabelsAndConnectsNowhere_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("off") << 0;
    QTest::newRow("2") << 2;
    QTest::newRow("-1") << -1;
}

void TestExchange::modeOffEmptiesLabelsAndConnectsNowhere()
{
    QFETCH(int, status);
    setOwnListener();
    mdlGlobal.SeeModeStatus = status;
    // An unchanged attempt count proves that no connection was even tried.
    const qint64 attempts = m_server.connectionAttempts();
    runCycle();
    QCOMPARE(labelTexts(), emptyLabels);
    QCOMPARE(m_server.connectionAttempts(), attempts);
    QVERIFY(pids().isEmpty());
}

void TestExchange::firstCycleInsertsThenUpdates()
{
    setOwnListener();
    // Null globals are written as empty strings, both in the row and in the logged statement.
    mdlGlobal.SeeModeLand = QString();
    mdlGlobal.SeeModeAIMNick = QString();
    mdlGlobal.CurInterpret = QString();
    runCycle();

    // The last column is 1 when initdate lies within five seconds of the server's clock.
    const QString columns = QStringLiteral("SELECT pid, nick, ort, land, aimnick, interpret, titel, "
                                           "ABS(TIMESTAMPDIFF(SECOND, initdate, NOW())) <= 5 FROM Klangfeld");
    QCOMPARE(m_server.rows(columns),
        (QList<QStringList> { { QStringLiteral("815Anna"), QStringLiteral("Anna"), QStringLiteral("Bonn"), QString(),
            QString(), QString(), QStringLiteral("YESTERDAY"), QStringLiteral("1") } }));
    QVERIFY(m_server.programStatements().contains(BoardServer::asLogged(QStringLiteral(
        "Insert Into Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, titel) Values ('815Anna', 'Anna', "
        "'Bonn', '', '', Now(), '', 'YESTERDAY');"))));

    // Aging the row by 100 seconds makes the check below show that the update set initdate to
    // Now() again; an insert and an update in the same second could not be told apart.
    QVERIFY(m_server.exec(QStringLiteral("UPDATE Klangfeld SET initdate = NOW() - INTERVAL 100 SECOND")));
    mdlGlobal.CurSong = QString();
    mdlGlobal.CurInterpret = QStringLiteral("ABBA");
    mdlGlobal.SeeModeOrt = QString();
    runCycle();
    QCOMPARE(m_server.rows(columns),
        (QList<QStringList> { { QStringLiteral("815Anna"), QStringLiteral("Anna"), QString(), QString(), QString(),
            QStringLiteral("ABBA"), QString(), QStringLiteral("1") } }));
    // The second cycle finds the own row and updates it by pid instead of inserting a second one.
    QVERIFY(m_server.programStatements().contains(BoardServer::asLogged(
        QStringLiteral("Update Klangfeld Set nick='Anna', ort='', land='', aimnick='', initdate=Now(), "
                       "interpret='ABBA', titel='' Where pid='815Anna';"))));
    QVERIFY(m_messages.isEmpty());
}

void TestExchange::valuesAreStoredAsTyped_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("single quote") << QStringLiteral("O'Brien");
    // The values cover quoting, SQL comments, backslash escapes, a trailing backslash, an embedded
    // NUL, a character outside the BMP, statement separators and %-placeholders that QString::arg
    // would substitute.
    QTest::newRow("closing the literal") << QStringLiteral("'); DROP TABLE Klangfeld; --");
    QTest::newRow("backslash quote") << QStringLiteral("\\', titel='x");
    QTest::newRow("trailing backslash") << QStringLiteral("C:\\");
    // Passing the length 3 keeps the NUL inside the string.
    QTest::newRow("NUL") << QString::fromUtf16(u"a\u0000b", 3);
    QTest::newRow("emoji") << QStringLiteral("🎧 Jürgen");
    QTest::newRow("semicolons") << QStringLiteral("a;b;;");
    QTest::newRow("placeholders") << QStringLiteral("%1 %2 %7 %99 %");
}

// Nick, city, country and messenger name go in through both statements and
// come back unchanged; the table keeps its one row.
void TestExchange::valuesAreStoredAsTyped()
{
    QFETCH(QString, value);
    setOwnListener();
    mdlGlobal.SeeModeNick = value;
    mdlGlobal.SeeModeOrt = value;
    mdlGlobal.SeeModeLand = value;
    mdlGlobal.SeeModeAIMNick = value;
    const QString query = QStringLiteral("SELECT pid, nick, ort, land, aimnick FROM Klangfeld");
    // The pid carries the value too, for example "815O'Brien".
    const QStringList expected { QStringLiteral("815") + value, value, value, value, value };
    // The first cycle inserts and the second updates. A single row after both shows that the
    // update found the row through the same pid.
    for (int cycle = 0; cycle < 2; ++cycle) {
        runCycle();
        const auto rows = m_server.rows(query);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), expected);
    }
    // The second cycle counted exactly one row under the own pid.
    QCOMPARE(mdlWebInterface::CountEntriesPID, 1);
}

void TestExchange::ownRowSurvivesAnyTimeZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    // In POSIX Etc zones the sign is inverted: Etc/GMT+12 is UTC-12 and Etc/GMT-14 is UTC+14, the
    // two ends of the range.
    QTest::newRow("12 hours behind UTC") << QByteArray("Etc/GMT+12");
    QTest::newRow("14 hours ahead of UTC") << QByteArray("Etc/GMT-14");
    QTest::newRow("UTC") << QByteArray("UTC");
}

void TestExchange::ownRowSurvivesAnyTimeZone()
{
    QFETCH(QByteArray, zone);
    // tzset makes the change take effect in this process before the cycles run.
    qputenv("TZ", zone);
    tzset();
    setOwnListener();
    for (int cycle = 0; cycle < 2; ++cycle)
        runCycle();
    // A time written in the client's zone could be up to fourteen hours away from the server's
    // NOW(). The purge or the five-second check below would then catch the own row.
    QCOMPARE(pids(), QStringList { QStringLiteral("815Anna") });
    QCOMPARE(m_server.value(QStringLiteral("SELECT ABS(TIMESTAMPDIFF(SECOND, initdate, NOW())) <= 5 FROM Klangfeld")),
        QStringLiteral("1"));
}

// The purge compares with the server's clock to the second, so the rows are
// written and purged within one second of it; a run that straddles a second
// is repeated.
void TestExchange::purgeKeepsRowsOfExactlyThreeMinutes()
{
    setOwnListener();
    bool sameSecond = false;
    // There are up to five attempts; each starts over with empty tables and a fresh log.
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
        QVERIFY(m_server.clearTables());
        QVERIFY(m_server.startStatementLog());
        // The test waits until the server is in the first fifth of a second, so that the inserts,
        // the cycle and its Delete are likely to fall in one second.
        QTRY_VERIFY(m_server.value(QStringLiteral("SELECT MICROSECOND(NOW(6)) < 200000")) == QStringLiteral("1"));
        // The ages 179, 180 and 181 straddle the purge's rule Now() > initdate + 3:00: only the
        // 181-second row is strictly older and goes.
        QVERIFY(insertRow(QStringLiteral("1Young"), QStringLiteral("Young"), QString(), QString(), 179));
        QVERIFY(insertRow(QStringLiteral("2Exact"), QStringLiteral("Exact"), QString(), QString(), 180));
        QVERIFY(insertRow(QStringLiteral("3Gone"), QStringLiteral("Gone"), QString(), QString(), 181));
        runCycle();
        // This is the second at which the 180-second row turns exactly three minutes old.
        const QString written = m_server.value(
            QStringLiteral("SELECT initdate + INTERVAL 180 SECOND FROM Klangfeld WHERE pid = '2Exact'"));
        // This is the second at which the program's Delete reached the server, taken from the
        // general log and cut to whole seconds. The user_host pattern picks out the program's
        // account.
        const QString purged = m_server.value(QStringLiteral(
            "SELECT DATE_FORMAT(event_time, '%Y-%m-%d %H:%i:%s') FROM mysql.general_log WHERE user_host LIKE "
            "'klangfeld[%' AND CONVERT(argument USING utf8mb4) LIKE 'Delete From Klangfeld%'"));
        // Equal seconds mean that the 180-second row was exactly three minutes old at the purge;
        // otherwise the run is repeated.
        sameSecond = !written.isEmpty()
            && QDateTime::fromString(written, Qt::ISODate)
                == QDateTime::fromString(purged, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    QVERIFY(sameSecond);
    // The own row comes from the cycle's insert; only "3Gone" was purged.
    QCOMPARE(pids(), (QStringList { QStringLiteral("1Young"), QStringLiteral("2Exact"), QStringLiteral("815Anna") }));
    QVERIFY(m_server.programStatements().contains(
        QStringLiteral("Delete From Klangfeld Where (Now() > DATE_ADD(initdate, INTERVAL \"3:0\" MINUTE_SECOND))")));
}

void TestExchange::countsDecideWhatIsShown_data()
{
    // Each string holds four fields: pid, nick, title and city.
    QTest::addColumn<QStringList>("others"); // pid, nick, titel, ort of each other listener
    QTest::addColumn<bool>("ownRowPresent");
    QTest::addColumn<QStringList>("labels");
    const auto shown = [](const QString &nick, const QString &titel, const QString &ort) {
        return QStringList { nick + QStringLiteral(" lauscht gerade:"), titel, QStringLiteral("ARTIST"),
            QStringLiteral("Ort: ") + ort, QStringLiteral("Land: Land"), QStringLiteral("iChat: aim"),
            QStringLiteral("von"), QStringLiteral("Benutzerinformationen:") };
    };
    // Fewer than two rows show nobody. With one row, whether it is the own row or another
    // listener's, the labels are emptied all the same.
    QTest::newRow("count 0") << QStringList() << false << emptyLabels;
    QTest::newRow("count 1: only the own row") << QStringList() << true << emptyLabels;
    QTest::newRow("count 1: another, own row not yet there")
        << QStringList { QStringLiteral("7Bea|Bea|HELP|Köln") } << false << emptyLabels;
    QTest::newRow("count 2: the other is shown")
        << QStringList { QStringLiteral("7Bea|Bea|HELP|Köln") } << true
        << shown(QStringLiteral("Bea"), QStringLiteral("HELP"), QStringLiteral("Köln"));
    QTest::newRow("same nick, another ID")
        << QStringList { QStringLiteral("12Anna|Anna|OTHER|Ulm") } << true
        << shown(QStringLiteral("Anna"), QStringLiteral("OTHER"), QStringLiteral("Ulm"));
    QTest::newRow("no city") << QStringList { QStringLiteral("3Max|Max|SONG|") } << true
                             << shown(QStringLiteral("Max"), QStringLiteral("SONG"), QString());
}

void TestExchange::countsDecideWhatIsShown()
{
    QFETCH(QStringList, others);
    QFETCH(bool, ownRowPresent);
    QFETCH(QStringList, labels);
    setOwnListener();
    for (const QString &other : others) {
        const QStringList fields = other.split(u'|');
        // split keeps the trailing empty field of "3Max|Max|SONG|", so fields[3] exists and is
        // empty.
        QVERIFY(insertRow(fields[0], fields[1], fields[2], fields[3]));
    }
    // The own row is placed before the cycle, so the count includes it. That count is taken before
    // the cycle writes the own row.
    if (ownRowPresent)
        QVERIFY(insertRow(QStringLiteral("815Anna"), QStringLiteral("Anna"), QStringLiteral("MINE")));
    runCycle();
    QCOMPARE(labelTexts(), labels);
    const bool queried = m_server.programStatements().contains(BoardServer::asLogged(QStringLiteral(
        "Select pid, nick, ort, land, aimnick, interpret, titel From Klangfeld Where pid <> '815Anna' Order By nick "
        "Desc;")));
    // The listener query runs exactly when the count is at least two. With Bea alone and no own
    // row the count is 1, so she is not shown.
    QCOMPARE(queried, mdlWebInterface::CountEntriesAll >= 2);
}

void TestExchange::cycleShowsTheBoardAtMostOnce_data()
{
    QTest::addColumn<bool>("otherListener");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("showings");
    QTest::addColumn<QString>("firstText");
    QTest::newRow("nobody else") << false << true << 1 << QString();
    QTest::newRow("another listener") << true << true << 1 << QStringLiteral("Bea lauscht gerade:");
    QTest::newRow("board unreachable") << true << false << 0 << QString();
}

// The board is shown once per cycle, never emptied first and filled after:
// the labels would flicker at every cycle.
void TestExchange::cycleShowsTheBoardAtMostOnce()
{
    QFETCH(bool, otherListener);
    QFETCH(bool, reachable);
    QFETCH(int, showings);
    QFETCH(QString, firstText);
    // The recording view counts how often the board is shown and what is shown. It is installed
    // only until the end of this test.
    RecordingBoardView view;
    const platform::Installed<mdlWebInterface::BoardView> shown = mdlWebInterface::boardView.install(&view);
    setOwnListener();
    QVERIFY(insertRow(QStringLiteral("815Anna"), QStringLiteral("Anna"), QStringLiteral("MINE")));
    if (otherListener)
        QVERIFY(insertRow(QStringLiteral("7Bea"), QStringLiteral("Bea"), QStringLiteral("HELP")));
    BoardConnection connection = BoardServer::programConnection();
    // Replacing the password makes the connect fail.
    if (!reachable)
        connection.password = QStringLiteral("000000");
    replaceBoardConnection(connection);

    runCycle();
    // The connection is restored before the checks, so a failing QCOMPARE cannot leave the broken
    // connection for later tests.
    replaceBoardConnection(BoardServer::programConnection());

    // With nobody else the board is shown once with empty texts; when the board is unreachable it
    // is not shown, and one message is recorded.
    QCOMPARE(view.showings, showings);
    QCOMPARE(view.shown.value(0), firstText);
    QCOMPARE(m_messages.size(), reachable ? 0 : 1);
}

namespace {

bool hasRedPixels(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel counts as red only when it is visible and strongly red with little green and
            // blue.
            if (pixel.alpha() > 0 && pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60)
                return true;
        }
    }
    return false;
}

} // namespace

// Another listener's texts are shown as the characters they are: no tag is
// obeyed and no picture is loaded, neither a red one from the viewer's disk
// nor an endless device that would be read until memory runs out.
void TestExchange::markupOfOtherListenersIsShownAsWritten()
{
    QTemporaryDir pictures;
    // A red picture on disk: if an img tag were obeyed, the grabbed label would contain red
    // pixels.
    QImage red(200, 60, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString redPicture = pictures.filePath(QStringLiteral("red.png"));
    QVERIFY(red.save(redPicture));
    const QString nick = QStringLiteral("<img src=\"%1\">Mallory").arg(redPicture);
    // /dev/zero and /dev/urandom never end, so loading them as pictures would grow memory without
    // limit.
    const QString titel = QStringLiteral("<b>T</b><img src=\"/dev/zero\" width=\"9\">");
    const QString interpret = QStringLiteral("<h1>BIG</h1><img src=\"file:///dev/urandom\">");
    const QString ort = QStringLiteral("<a href=\"http://127.0.0.1/\">here</a>&amp;");
    const QString land = QStringLiteral("<font color=\"red\">RRRRRRRRRRRRRRRR</font>");
    const QString aimnick = QStringLiteral("<table><tr><td>x</td></tr></table>");
    // Binding the values stores the markup byte for byte.
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, "
                                         "titel) VALUES ('66Mallory', ?, ?, ?, ?, NOW(), ?, ?)"),
        { nick, ort, land, aimnick, interpret, titel }));
    setOwnListener();
    QVERIFY(insertRow(QStringLiteral("815Anna"), QStringLiteral("Anna"), QStringLiteral("MINE")));
    const QStringList expected { nick + QStringLiteral(" lauscht gerade:"), titel, interpret,
        QStringLiteral("Ort: ") + ort, QStringLiteral("Land: ") + land, QStringLiteral("iChat: ") + aimnick,
        QStringLiteral("von"), QStringLiteral("Benutzerinformationen:") };

    // Showing the window makes grab() render the labels as painted.
    frmMain()->show();
    qint64 memoryAfterFirst = 0;
    for (int cycle = 0; cycle < 5; ++cycle) {
        runCycle();
        QCOMPARE(labelTexts(), expected);
        for (QLabel *label : frmMain()->seeModeLabels()) {
            // Each label must be set to plain text; rich text would interpret the tags.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY2(!hasRedPixels(label->grab().toImage()), qPrintable(label->objectName()));
        }
        // The baseline is taken after the first cycle, so the one-time cost of the first showing
        // is not counted.
        if (cycle == 0)
            memoryAfterFirst = residentKiB();
    }
    // 16 * 1024 KiB is 16 MiB over four more cycles, and the check applies only where resident
    // memory is meaningful.
    if (residentMemoryTellsWhatIsKept)
        QVERIFY2(residentKiB() - memoryAfterFirst < 16 * 1024,
            qPrintable(QStringLiteral("%1 KiB more after five cycles").arg(residentKiB() - memoryAfterFirst)));
}

// A bidi override cannot turn the program's words beside another listener's
// nick around, nor a line break spill into the next label; the board keeps
// what was written.
void TestExchange::controlsOfOtherListenersStayInTheirLabels()
{
    // FSI (U+2068) and PDI (U+2069) isolate a stretch of text; RLO (U+202E) forces right-to-left
    // order.
    const QString fsi(u'\u2068');
    const QString pdi(u'\u2069');
    const QString rlo(u'\u202E');
    // The nick starts with a stray PDI that tries to close an isolate the program would open.
    const QString nick = pdi + rlo + QStringLiteral("Mallory");
    const QString titel = QStringLiteral("Line\nbreak");
    const QString interpret = rlo + QStringLiteral("Band\r\nTwo");
    const QString ort = QStringLiteral("a\u2028b");
    const QString land = QStringLiteral("ישראל");
    const QString aimnick = QStringLiteral("tab\there");
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, "
                                         "titel) VALUES ('66Mallory', ?, ?, ?, ?, NOW(), ?, ?)"),
        { nick, ort, land, aimnick, interpret, titel }));
    setOwnListener();
    QVERIFY(insertRow(QStringLiteral("815Anna"), QStringLiteral("Anna"), QStringLiteral("MINE")));

    runCycle();
    // The stray PDI is dropped, and texts holding bidi controls or right-to-left letters are
    // wrapped in FSI…PDI, while the plain Latin ones are not. "\n", U+2028 and tab each become one
    // space; "\r\n" becomes two, as in "Band  Two".
    const QStringList expected { fsi + rlo + QStringLiteral("Mallory") + pdi + QStringLiteral(" lauscht gerade:"),
        QStringLiteral("Line break"), fsi + rlo + QStringLiteral("Band  Two") + pdi, QStringLiteral("Ort: a b"),
        QStringLiteral("Land: ") + fsi + land + pdi, QStringLiteral("iChat: tab here"), QStringLiteral("von"),
        QStringLiteral("Benutzerinformationen:") };
    QCOMPARE(labelTexts(), expected);
    // Only the display changes; the database keeps the raw text.
    QCOMPARE(m_server.value(QStringLiteral("SELECT nick FROM Klangfeld WHERE pid = '66Mallory'")), nick);
    QCOMPARE(m_server.value(QStringLiteral("SELECT interpret FROM Klangfeld WHERE pid = '66Mallory'")), interpret);
}

// 5000 other listeners: the server sends only the limit's records, the
// shown listener is one of them, and the session's limit is back to the
// default once the query is through.
void TestExchange::listenerQueryStopsAtTheRowLimit()
{
    constexpr int others = 5000;
    QString values;
    for (int i = 0; i < others; ++i)
        values += QStringLiteral("('%1Hoerer', 'Hoerer%2', 'Stadt', 'Land', 'aim', NOW(), 'ARTIST', 'SONG'),")
                      .arg(i)
                      .arg(i, 5, 10, QLatin1Char('0'));
    // This removes the comma after the last tuple.
    values.chop(1);
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, "
                                         "titel) VALUES ")
        + values));
    setOwnListener();
    QVERIFY(insertRow(QStringLiteral("815Anna"), QStringLiteral("Anna"), QStringLiteral("MINE")));
    // With long_query_time 0 every statement goes to the slow log, which records rows_sent; the
    // table is emptied first.
    QVERIFY(m_server.exec(QStringLiteral("SET GLOBAL long_query_time = 0")));
    QVERIFY(m_server.exec(QStringLiteral("SET GLOBAL slow_query_log = 1")));
    QVERIFY(m_server.exec(QStringLiteral("TRUNCATE mysql.slow_log")));

    // The cycle's steps are driven one by one, so the session limit can be read on the program's
    // own connection before it closes. The counts are set first because the listener query runs
    // only when there are at least two rows.
    QVERIFY(QCoro::waitFor(mdlWebInterface::openCon()));
    mdlWebInterface::CountEntriesPID = QCoro::waitFor(mdlWebInterface::countEntries(mdlWebInterface::ownPid()));
    mdlWebInterface::CountEntriesAll = QCoro::waitFor(mdlWebInterface::countEntries(QString()));
    QCoro::waitFor(mdlWebInterface::SeeModeRead());
    // 1 means the session's sql_select_limit is back to the global default after the listener
    // query.
    const auto session = QCoro::waitFor(mdlWebInterface::DB->SQLSelect(
        QStringLiteral("SELECT @@SESSION.sql_select_limit = @@GLOBAL.sql_select_limit AS unlimited")));
    QCoro::waitFor(mdlWebInterface::closeCon());
    const QString rowsSent = m_server.value(QStringLiteral(
        "SELECT rows_sent FROM mysql.slow_log WHERE user_host LIKE 'klangfeld[%' AND CONVERT(sql_text USING utf8mb4) "
        "LIKE 'Select pid, nick%'"));
    QVERIFY(m_server.exec(QStringLiteral("SET GLOBAL slow_query_log = 0")));
    QVERIFY(m_server.exec(QStringLiteral("SET GLOBAL long_query_time = DEFAULT")));

    // The count includes the own row: 5000 + 1.
    QCOMPARE(mdlWebInterface::CountEntriesAll, others + 1);
    const qint32 limit = mdlWebInterface::listenerRowLimit(others - 1);
    QCOMPARE(rowsSent.toInt(), limit);
    QVERIFY(session && session->size() == 1);
    QCOMPARE(session->first().value(QStringLiteral("unlimited")).toInt(), 1);
    const QString shownNick = labelTexts().first().chopped(QStringLiteral(" lauscht gerade:").size());
    // The query orders nicks descending, so with L rows sent the lowest nick that can be reached
    // is Hoerer(5000 - L). A limit of 100, for example, would give Hoerer04900. The zero padding
    // makes the string comparison below correct.
    const QString lastReachable = QStringLiteral("Hoerer%1").arg(others - limit, 5, 10, QLatin1Char('0'));
    QVERIFY2(shownNick >= lastReachable, qPrintable(shownNick));
}

void TestExchange::longTextsArriveCutToWhatIsShown_data()
{
    // The title is put into the INSERT unquoted, so the server builds the long value itself.
    QTest::addColumn<QString>("titel"); // an expression of the server
    QTest::addColumn<QString>("shown");
    // At most 31999 UTF-16 units are shown.
    QTest::newRow("a million umlauts") << QStringLiteral("REPEAT('ä', 1048576)") << QString(31999, u'ä');
    QTest::newRow("16 MB, the most a title holds") << QStringLiteral("REPEAT('x', 16777215)") << QString(31999, u'x');
    QTest::newRow("emoji, never cut in half")
        << QStringLiteral("REPEAT('🎧', 20000)") << QStringLiteral("🎧").repeated(15999);
    QTest::newRow("exactly the longest shown") << QStringLiteral("REPEAT('x', 31999)") << QString(31999, u'x');
}

// A title of an administrator's row, which the board's defences do not cut,
// comes to the labels cut on the database thread, and showing it again and
// again keeps no copy of it.
void TestExchange::longTextsArriveCutToWhatIsShown()
{
    QFETCH(QString, titel);
    QFETCH(QString, shown);
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, "
                                         "titel) VALUES ('66Long', 'Long', '', '', '', NOW(), '', ")
        + titel + QStringLiteral(")")));
    setOwnListener();
    QVERIFY(insertRow(QStringLiteral("815Anna"), QStringLiteral("Anna"), QStringLiteral("MINE")));
    frmMain()->show();
    // The baseline is taken before the first cycle; 2 * 1024 KiB below is 2 MiB over ten cycles.
    const qint64 memoryBefore = residentKiB();
    for (int cycle = 0; cycle < 10; ++cycle) {
        runCycle();
        QCOMPARE(labelTexts().value(1), shown);
    }
    // The whole title once would be 16 MB, a copy kept by every cycle more.
    if (residentMemoryTellsWhatIsKept)
        QVERIFY2(residentKiB() - memoryBefore < 2 * 1024,
            qPrintable(QStringLiteral("%1 KiB more after ten cycles").arg(residentKiB() - memoryBefore)));
}

// Stale rows are counted before the purge and gone by the listener query:
// the walk wants more records than there are.
void TestExchange::purgedListenersLeaveNobodyToShow()
{
    setOwnListener();
    QVERIFY(insertRow(QStringLiteral("815Anna"), QStringLiteral("Anna"), QStringLiteral("MINE")));
    QVERIFY(insertRow(QStringLiteral("7Bea"), QStringLiteral("Bea"), QStringLiteral("HELP")));
    for (int cycle = 0; cycle < 10; ++cycle) {
        // Each cycle adds five rows an hour old. The count sees them, giving 7 (own row, Bea and
        // five stale rows), but the purge removes them before the listener query, so Bea stays the
        // one shown.
        for (int stale = 0; stale < 5; ++stale)
            QVERIFY(insertRow(QStringLiteral("9Zed%1").arg(stale), QStringLiteral("Zed"), QString(), QString(), 3600));
        runCycle();
        QCOMPARE(mdlWebInterface::CountEntriesAll, 7);
        QCOMPARE(labelTexts().first(), QStringLiteral("Bea lauscht gerade:"));
    }

    // With Bea gone the count is 4: the own row and three stale rows. After the purge nobody else
    // is left, and the labels are emptied.
    QVERIFY(m_server.exec(QStringLiteral("DELETE FROM Klangfeld WHERE pid = '7Bea'")));
    for (int stale = 0; stale < 3; ++stale)
        QVERIFY(insertRow(QStringLiteral("9Zed%1").arg(stale), QStringLiteral("Zed"), QString(), QString(), 3600));
    runCycle();
    QCOMPARE(mdlWebInterface::CountEntriesAll, 4);
    QCOMPARE(labelTexts(), emptyLabels);
}

// With SELECT on the counted and compared columns only, counts, write and
// purge work and the listener query fails.
void TestExchange::failingListenerQueryEmptiesLabels()
{
    const QString accounts = QStringLiteral(" 'klangfeld'@'localhost', 'klangfeld'@'127.0.0.1'");
    // id, pid and initdate are enough for the counts, the own row's write and the purge, but not
    // for the columns the listener query selects.
    QVERIFY(m_server.exec(QStringLiteral("REVOKE SELECT ON klangfeld.Klangfeld FROM") + accounts));
    QVERIFY(m_server.exec(QStringLiteral("GRANT SELECT (id, pid, initdate) ON klangfeld.Klangfeld TO") + accounts));
    setOwnListener();
    QVERIFY(insertRow(QStringLiteral("815Anna"), QStringLiteral("Anna"), QStringLiteral("MINE")));
    QVERIFY(insertRow(QStringLiteral("7Bea"), QStringLiteral("Bea"), QStringLiteral("HELP")));
    runCycle();
    const QStringList labels = labelTexts();
    const QString written = m_server.value(QStringLiteral("SELECT titel FROM Klangfeld WHERE pid = '815Anna'"));
    // The full grant is restored before the checks, so a failing check leaves the account usable
    // for later tests.
    QVERIFY(m_server.exec(QStringLiteral("REVOKE SELECT (id, pid, initdate) ON klangfeld.Klangfeld FROM") + accounts));
    QVERIFY(m_server.exec(QStringLiteral("GRANT SELECT ON klangfeld.Klangfeld TO") + accounts));
    QCOMPARE(mdlWebInterface::CountEntriesAll, 2);
    // The title shows that the own row was still updated although the listener query failed
    // afterwards.
    QCOMPARE(written, QStringLiteral("YESTERDAY"));
    QCOMPARE(labels, emptyLabels);
}

void TestExchange::failedConnectLeavesLabelsAndClosesNothingOpen()
{
    setOwnListener();
    BoardConnection wrong = BoardServer::programConnection();
    wrong.password = QStringLiteral("000000");
    replaceBoardConnection(wrong);
    runCycle();
    replaceBoardConnection(BoardServer::programConnection());
    QCOMPARE(m_messages.size(), 1);
    // A failed connect leaves the labels as they were, still "before", and writes nothing.
    QCOMPARE(labelTexts(), QStringList(8, QStringLiteral("before")));
    QVERIFY(pids().isEmpty());
}

// The timer fires again while a cycle waits on a locked table.
void TestExchange::cycleIsSkippedWhileOneRuns()
{
    setOwnListener();
    BoardServer locker;
    // A separate admin session holds a write lock, so the program's first statement, the count,
    // blocks.
    QVERIFY(locker.openAdmin(QStringLiteral("board-locker")));
    QVERIFY(locker.exec(QStringLiteral("LOCK TABLES Klangfeld WRITE")));
    const qint64 attempts = m_server.connectionAttempts();
    // This starts a cycle the way the window's timer does.
    frmMain()->tmrExchange_Action();
    // Once the count has been sent, the cycle is known to be waiting on the lock.
    QTRY_VERIFY(m_server.programStatements().filter(QStringLiteral("Select Count(id)")).size() == 1);
    // This second firing comes while the first cycle is still running.
    frmMain()->tmrExchange_Action();
    QVERIFY(locker.exec(QStringLiteral("UNLOCK TABLES")));
    QTRY_VERIFY(!mdlWebInterface::exchangeCycleRunning());
    // One attempt and one insert show that the second firing started no cycle.
    QCOMPARE(m_server.connectionAttempts(), attempts + 1);
    QCOMPARE(pids(), QStringList { QStringLiteral("815Anna") });
    QCOMPARE(m_server.programStatements().filter(QStringLiteral("Insert Into")).size(), 1);
}

// Settings accepted while a cycle waits (here on a locked table) are for the
// next cycle: this one counts and writes its own row as it began.
void TestExchange::cyclePublishesUnderTheSettingsAtItsStart()
{
    setOwnListener();
    QVERIFY(insertRow(QStringLiteral("7Bea"), QStringLiteral("Bea"), QStringLiteral("HELP")));
    BoardServer locker;
    QVERIFY(locker.openAdmin(QStringLiteral("board-locker")));
    QVERIFY(locker.exec(QStringLiteral("LOCK TABLES Klangfeld WRITE")));
    // The cycle runs until it blocks on the lock and is only waited for after the settings change.
    auto cycle = mdlWebInterface::exchangeCycle();
    QTRY_VERIFY(m_server.programStatements().filter(QStringLiteral("Select Count(id)")).size() == 1);
    // ID 7 with nick "Bea" would give the pid of the existing row "7Bea".
    mdlGlobal.ID = 7;
    mdlGlobal.SeeModeNick = QStringLiteral("Bea");
    mdlGlobal.SeeModeOrt = QStringLiteral("Wien");
    QVERIFY(locker.exec(QStringLiteral("UNLOCK TABLES")));
    QCoro::waitFor(std::move(cycle));
    // The cycle wrote the own row under its starting values ("815Anna", Bonn) and left Bea's row
    // untouched.
    QCOMPARE(pids(), (QStringList { QStringLiteral("7Bea"), QStringLiteral("815Anna") }));
    QCOMPARE(m_server.value(QStringLiteral("SELECT ort FROM Klangfeld WHERE pid = '815Anna'")), QStringLiteral("Bonn"));
    QCOMPARE(m_server.value(QStringLiteral("SELECT titel FROM Klangfeld WHERE pid = '7Bea'")), QStringLiteral("HELP"));
}

// The main window goes while a cycle waits on a locked table; the cycle
// finishes without it and does not bring it back.
void TestExchange::mainWindowClosedDuringACycle()
{
    setOwnListener();
    QVERIFY(insertRow(QStringLiteral("7Bea"), QStringLiteral("Bea"), QStringLiteral("HELP")));
    QVERIFY(insertRow(QStringLiteral("815Anna"), QStringLiteral("Anna"), QStringLiteral("MINE")));
    BoardServer locker;
    QVERIFY(locker.openAdmin(QStringLiteral("board-locker")));
    QVERIFY(locker.exec(QStringLiteral("LOCK TABLES Klangfeld WRITE")));
    auto cycle = mdlWebInterface::exchangeCycle();
    QTRY_VERIFY(m_server.programStatements().filter(QStringLiteral("Select Count(id)")).size() == 1);
    // The main window is deleted while the cycle waits.
    delete existingFrmMain();
    QVERIFY(locker.exec(QStringLiteral("UNLOCK TABLES")));
    QCoro::waitFor(std::move(cycle));
    QVERIFY(!existingFrmMain());
    // The cycle still wrote the own row after the window was gone.
    QCOMPARE(m_server.value(QStringLiteral("SELECT titel FROM Klangfeld WHERE pid = '815Anna'")),
        QStringLiteral("YESTERDAY"));
    // The window timers are stopped again, as after initTestCase, so that no window timer starts
    // cycles of its own in the tests that follow.
    stopWindowTimers();
}

// The settings window opens while a cycle waits on a locked table and stays
// open: the waiting cycle ends once the lock goes, and the cycles after it
// keep the own row fresh, as if no window were open.
void TestExchange::cyclesGoOnWhileTheSettingsWindowIsOpen()
{
    setOwnListener();
    // The row is 100 seconds old, so the two-second check below can only pass if later cycles
    // updated it.
    QVERIFY(insertRow(QStringLiteral("815Anna"), QStringLiteral("Anna"), QStringLiteral("OLD"), QString(), 100));
    BoardServer locker;
    QVERIFY(locker.openAdmin(QStringLiteral("board-locker")));
    QVERIFY(locker.exec(QStringLiteral("LOCK TABLES Klangfeld WRITE")));
    frmMain()->tmrExchange_Action();
    QTRY_VERIFY(m_server.programStatements().filter(QStringLiteral("Select Count(id)")).size() == 1);

    FrmSettings *settings = frmSettings();
    // The settings window opens as a modal window over the main window while the first cycle is
    // still blocked.
    settings->ShowModalWithin(frmMain());
    QTRY_VERIFY(settings->isVisible());
    QVERIFY(locker.exec(QStringLiteral("UNLOCK TABLES")));
    // Cycles every 300 ms, from the window's timer itself, run while the modal window stays open.
    frmMain()->tmrExchange->setPeriod(300);
    frmMain()->tmrExchange->setMode(platform::ModeTimer::Multiple);
    const auto updates
        = [this] { return m_server.programStatements().filter(QStringLiteral("Update Klangfeld")).size(); };
    // At least four updates must arrive within twenty seconds.
    QTRY_VERIFY_WITH_TIMEOUT(updates() >= 4, 20000);
    // The timer is stopped before the checks, so no further cycle runs during or after them.
    frmMain()->tmrExchange->setMode(platform::ModeTimer::Off);
    QVERIFY(settings->isVisible());
    QCOMPARE(m_server.value(QStringLiteral("SELECT TIMESTAMPDIFF(SECOND, initdate, NOW()) <= 2 FROM Klangfeld WHERE "
                                           "pid = '815Anna'")),
        QStringLiteral("1"));
    // Cancel closes the settings window that was left open.
    settings->cmdCancel_Action();
}

namespace {

QList<QMessageBox *> openBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Only visible top-level message boxes count as open.
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

} // namespace

// The server is down at start and nobody answers the box: later cycles try
// again on their own rhythm without a second box, the first one after the
// server is back publishes the own row, and the box, no longer true, goes.
void TestExchange::unattendedCopyIsBackAfterAnOutage()
{
    const WindowMessageBoxesShown windowBoxes;
    setOwnListener();
    frmMain()->show();
    QTcpServer down;
    // Listening on a free port and closing it again gives a known local port on which nothing
    // answers.
    QVERIFY(down.listen(QHostAddress::LocalHost));
    BoardConnection unreachable = BoardServer::programConnection();
    unreachable.host = QStringLiteral("127.0.0.1:%1").arg(down.serverPort());
    down.close();
    replaceBoardConnection(unreachable);

    int mostBoxes = 0;
    // Three cycles run against the closed port; at no point may more than one box be open.
    for (int cycle = 0; cycle < 3; ++cycle) {
        runCycle();
        mostBoxes = std::max(mostBoxes, int(openBoxes().size()));
    }
    QCOMPARE(mostBoxes, 1);
    QVERIFY(openBoxes().first()->text().startsWith(QStringLiteral("Verbindung zur Datenbank fehlgeschlagen  --> ")));
    QVERIFY(pids().isEmpty());

    // The first cycle with the server back inserts the own row, and the box it left open has to go
    // away.
    replaceBoardConnection(BoardServer::programConnection());
    runCycle();
    QCOMPARE(pids(), QStringList { QStringLiteral("815Anna") });
    QTRY_VERIFY(openBoxes().isEmpty());
}

// Nobody answers the version news: the cycle that found it writes the own
// row all the same (the server would end a session kept waiting), and the
// cycles after it show no second box.
void TestExchange::versionNewsHoldsNoCycle()
{
    const WindowMessageBoxesShown windowBoxes;
    setOwnListener();
    frmMain()->show();
    // This version row makes the cycle raise the version box checked below.
    QVERIFY(m_server.exec(QStringLiteral("INSERT INTO ProjektVersionen VALUES (2, '9.0.0', 'n', 'b')")));
    for (int cycle = 0; cycle < 2; ++cycle) {
        // Each cycle is started as the timer starts it and may take up to ten seconds.
        frmMain()->tmrExchange_Action();
        QTRY_VERIFY_WITH_TIMEOUT(!mdlWebInterface::exchangeCycleRunning(), 10000);
    }
    const QList<QMessageBox *> boxes = openBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->text().startsWith(QStringLiteral("Neu Programmversion / new Version available: 9.0.0")));
    QCOMPARE(pids(), QStringList { QStringLiteral("815Anna") });
    // The first cycle inserts the own row and the second updates it, so a single Update shows that
    // both cycles wrote.
    QCOMPARE(m_server.programStatements().filter(QStringLiteral("Update Klangfeld")).size(), 1);
    // The test closes the box that was left unanswered.
    boxes.first()->close();
}

// Another session sits on the own row's lock: the update gives up after a
// few seconds, the server's reason is logged, and the cycle still shows the
// other listener, long before the connection's read time-out.
void TestExchange::lockedOwnRowFailsOneStatementOnly()
{
    setOwnListener();
    QVERIFY(insertRow(QStringLiteral("815Anna"), QStringLiteral("Anna"), QStringLiteral("OLD")));
    QVERIFY(insertRow(QStringLiteral("202Bob"), QStringLiteral("Bob"), QStringLiteral("HELP")));
    BoardServer holder;
    QVERIFY(holder.openAdmin(QStringLiteral("lock-holder")));
    // An open transaction with FOR UPDATE holds the own row's lock until the rollback.
    QVERIFY(holder.exec(QStringLiteral("START TRANSACTION")));
    QVERIFY(holder.exec(QStringLiteral("SELECT * FROM Klangfeld WHERE pid = '815Anna' FOR UPDATE")));

    // The warning is registered before the cycle and matched only from its start, since the
    // server's reason continues after it.
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^The update of the own row was refused by the board: Lock wait timeout")));
    QElapsedTimer cycle;
    cycle.start();
    runCycle();
    // The cycle must end within eight seconds, well before the connection's read time-out.
    QVERIFY2(cycle.elapsed() < 8000, qPrintable(QStringLiteral("the cycle took %1 ms").arg(cycle.elapsed())));
    QVERIFY(holder.exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(labelTexts().value(0), QStringLiteral("Bob lauscht gerade:"));
    // The title stays OLD because the update was refused.
    QCOMPARE(
        m_server.value(QStringLiteral("SELECT titel FROM Klangfeld WHERE pid = '815Anna'")), QStringLiteral("OLD"));
}

// A write the defences refuse comes at every cycle; its reason is logged
// the first time only.
void TestExchange::refusedWriteIsLoggedOncePerKind()
{
    setOwnListener();
    mdlGlobal.SeeModeNick = QStringLiteral("Moved");
    QVERIFY(insertRow(QStringLiteral("815Moved"), QStringLiteral("Moved"), QStringLiteral("OLD")));
    // Each row is tied to an address the test does not connect from, so the board refuses the
    // write to the own row.
    QVERIFY(m_server.exec(QStringLiteral("REPLACE INTO KlangfeldWriters SELECT id, '192.0.2.7' FROM Klangfeld")));

    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral(
            "^The update of the own row was refused by the board: board: this row belongs to another address$")));
    // The first cycle logs the reason once.
    runCycle();
    // From here on any warning matching "refused" fails the test, so the second cycle has to stay
    // quiet.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("refused")));
    runCycle();
    QCOMPARE(
        m_server.value(QStringLiteral("SELECT titel FROM Klangfeld WHERE pid = '815Moved'")), QStringLiteral("OLD"));
}

// The board keeps 128 characters of each text, counted as the server counts
// them: a title of 128 with one outside the BMP is kept whole and not
// reported; a longer city is cut, and said so the first time only.
void TestExchange::textsTheBoardCutsAreLoggedOncePerField()
{
    setOwnListener();
    // 127 'A' and one emoji make 128 characters as the server counts them, though 129 UTF-16
    // units, so nothing is cut and nothing is reported.
    const QString title = QString(127, u'A') + QStringLiteral("🎧");
    mdlGlobal.CurSong = title;
    // 129 characters: the board keeps 128 and reports the cut once.
    mdlGlobal.SeeModeOrt = QString(129, u'B');

    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^The board keeps only the first 128 characters of the city of the own row$")));
    runCycle();
    QTest::failOnWarning(QRegularExpression(QStringLiteral("keeps only")));
    runCycle();
    const QStringList row = m_server.rows(QStringLiteral("SELECT titel, ort FROM Klangfeld")).value(0);
    QCOMPARE(row, (QStringList { title, QString(128, u'B') }));
}

// The labels, grabs and message boxes need a full GUI application.
QTEST_MAIN(TestExchange)
#include "test_exchange.moc"
