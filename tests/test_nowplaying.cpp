// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/mdlglobal.h"
#include "display/artwork.h"
#include "display/frmmain.h"
#include "nowplaying/playerqueries.h"
#include "nowplaying/trackchange.h"
#include "platform/base/messagebox.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "scriptfixture.h"
#include "settings_ui/frmsettings.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace nowplaying;

namespace {

// Counts how often a control is shown and hidden.
class VisibilityRecorder : public QObject
{
public:
    // Holds "show" and "hide" in the order the control received them. Tests compare it to exactly
    // one show followed by one hide for a tick, or to an empty list when nothing was touched.
    QStringList events;

protected:
    // Returns false so that the event still reaches the control. The filter only records and never
    // swallows anything.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            events << QStringLiteral("show");
        if (event->type() == QEvent::Hide)
            events << QStringLiteral("hide");
        return false;
    }
};

// Maps a count of 1 to 5 onto Stars1..Stars5 through a table of function pointers indexed by stars
// - 1. For example, 3 picks movies[2], which is Stars3. Any count outside 1..5 indexes past the
// table.
platform::Movie *starsMovie(int stars)
{
    platform::Movie *(*const movies[])() = { Stars1, Stars2, Stars3, Stars4, Stars5 };
    return movies[stars - 1]();
}

} // namespace

class TestNowPlaying : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void displayForm_data();
    void displayForm();
    void bridgesPassParametersInOrder_data();
    void bridgesPassParametersInOrder();
    void userScriptWinsOverTheProgramsOwnAnswer();
    void unrunnableUserScriptAnswersEmpty();

    void newTrackIsShown_data();
    void newTrackIsShown();
    void unchangedTrackTouchesNothing_data();
    void unchangedTrackTouchesNothing();
    void ratingSetsTheStars_data();
    void ratingSetsTheStars();
    void overlongTextsAreStoredButNotShown_data();
    void overlongTextsAreStoredButNotShown();
    void tickIsSkippedWhileThePreviousOneWaits();
    void windowClosedDuringATick_data();
    void windowClosedDuringATick();
    void ticksGoOnUnderAnOpenWindow_data();
    void ticksGoOnUnderAnOpenWindow();

private:
    // Scripts live under the temporary config folder that initTestCase makes the program use.
    QString scriptFolder() const { return m_config.filePath(QStringLiteral("klangfeld/scripts")); }
    QString dataFile(const QString &name) const { return scriptFolder() + QLatin1Char('/') + name; }
    void answer(const QByteArray &title, const QByteArray &artist, const QByteArray &rating)
    {
        QVERIFY(writeTrackAnswers(scriptFolder(), title, artist, rating));
    }
    int ratingQueries() const { return ::ratingQueries(scriptFolder()); }
    void writeTrackScripts() { QVERIFY(::writeTrackScripts(scriptFolder())); }

    QTemporaryDir m_config;
};

// Points XDG_CONFIG_HOME at the temporary folder, so the scripts written by the tests are the ones
// looked up. The window's own timer is set to Off, so ticks run only when a test calls MakeTitel()
// or tmrGetCurData_Action() itself.
void TestNowPlaying::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    QVERIFY(QDir().mkpath(scriptFolder()));
    frmMain()->tmrGetCurData->setMode(platform::ModeTimer::Off);
}

// Runs before every row. It clears the global state, so the first MakeTitel() of a row meets no
// stored track. It also rewrites the default track scripts that a previous test may have replaced.
void TestNowPlaying::init()
{
    mdlGlobal = {};
    writeTrackScripts();
    // Removed so that no file left by an earlier row carries over. Each row then expects
    // ratingQueries() to count only its own tick: 1 or 0.
    QFile::remove(dataFile(QStringLiteral("rating.log")));
    FrmMain *window = frmMain();
    // Marks that later checks compare against. The labels read "before", Stars5 is stopped and
    // visible, and Working is hidden. An untouched display keeps all of these.
    window->lblAnzeige01->setText(QStringLiteral("before"));
    window->lblAnzeige02->setText(QStringLiteral("before"));
    window->MovieStar->setMovie(Stars5());
    window->MovieStar->stop();
    window->MovieStar->setVisible(true);
    window->Working->setVisible(false);
}

// The rows fix the display form. ASCII letters are upper-cased and every other code point becomes
// one blank: digits, punctuation, controls, non-ASCII or fullwidth letters, a combining mark and a
// lone surrogate. So the length counts code points, not UTF-16 units. For example, "Hello, World!"
// turns into "HELLO  WORLD ".
void TestNowPlaying::displayForm_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");

    QTest::newRow("punctuation") << QStringLiteral("Hello, World!") << QStringLiteral("HELLO  WORLD ");
    QTest::newRow("digit") << QStringLiteral("Track 2") << QStringLiteral("TRACK  ");
    QTest::newRow("umlaut") << QStringLiteral("Ärger") << QStringLiteral(" RGER");
    QTest::newRow("accent") << QStringLiteral("Café") << QStringLiteral("CAF ");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("digits and punctuation") << QStringLiteral("1984?!") << QStringLiteral("      ");
    QTest::newRow("upper stays") << QStringLiteral("ABC xyz") << QStringLiteral("ABC XYZ");
    QTest::newRow("letters around the ASCII range") << QStringLiteral("@[`{") << QStringLiteral("    ");
    QTest::newRow("sharp s") << QStringLiteral("Straße") << QStringLiteral("STRA E");
    // The emoji is a surrogate pair of two UTF-16 units, yet it yields a single blank.
    QTest::newRow("emoji is one character")
        << QStringLiteral("a") + QString::fromUcs4(U"\U0001F3B5", 1) + QStringLiteral("b") << QStringLiteral("A B");
    QTest::newRow("combining mark is its own character") << QStringLiteral("Cafe\u0301") << QStringLiteral("CAFE ");
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc\u0001\u007F") << QStringLiteral("A B C  ");
    QTest::newRow("non-Latin script") << QStringLiteral("Мир") << QStringLiteral("   ");
    QTest::newRow("fullwidth letter") << QStringLiteral("\uFF41") << QStringLiteral(" ");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QStringLiteral(" ");
    QTest::newRow("blanks kept") << QStringLiteral("  (Live)  ") << QStringLiteral("   LIVE   ");
    // Turned in chunks between passes of the event loop: none is lost or doubled.
    QTest::newRow("a chunk") << QString(displayFormChunk, u'a') << QString(displayFormChunk, u'A');
    // The "!" falls into a second chunk, so it shows that the work goes on past the first chunk.
    QTest::newRow("a chunk and a character") << QString(displayFormChunk, u'b') + QStringLiteral("!")
                                             << QString(displayFormChunk, u'B') + QStringLiteral(" ");
    // The emoji's high surrogate is the last unit of the first chunk and its low surrogate opens
    // the next. A single blank shows that the pair is not split into two characters.
    QTest::newRow("emoji across a chunk's end")
        << QString(displayFormChunk - 1, u'c') + QString::fromUcs4(U"\U0001F3B5d", 2)
        << QString(displayFormChunk - 1, u'C') + QStringLiteral(" D");
}

void TestNowPlaying::displayForm()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    // displayForm returns a task; waitFor runs the event loop until it finishes, which lets the
    // chunked passes happen.
    QCOMPARE(QCoro::waitFor(nowplaying::displayForm(answer)), expected);
}

using Bridge = platform::Task<QString> (*)(const QList<platform::Variant> &);
Q_DECLARE_METATYPE(Bridge)
Q_DECLARE_METATYPE(QList<platform::Variant>)

void TestNowPlaying::bridgesPassParametersInOrder_data()
{
    QTest::addColumn<Bridge>("bridge");
    QTest::addColumn<QList<platform::Variant>>("parameters");
    QTest::addColumn<QString>("expected");

    const QList<platform::Variant> sevenAndX = { platform::Variant(7), platform::Variant(QStringLiteral("x")) };
    QTest::newRow("artist, 7 and x") << Bridge(AScurInterpret) << sevenAndX << QStringLiteral("168[7][x]");
    QTest::newRow("rating, 7 and x") << Bridge(AScurRating) << sevenAndX << QStringLiteral("169[7][x]");
    QTest::newRow("title, 7 and x") << Bridge(AScurSong) << sevenAndX << QStringLiteral("170[7][x]");
    QTest::newRow("none") << Bridge(AScurSong) << QList<platform::Variant>() << QStringLiteral("170");
    QTest::newRow("nothing, negative, shell text")
        << Bridge(AScurSong)
        << QList<platform::Variant> { platform::Variant(), platform::Variant(-12),
               platform::Variant(QStringLiteral("$(touch x); *")) }
        << QStringLiteral("170[][-12][$(touch x); *]");
}

void TestNowPlaying::bridgesPassParametersInOrder()
{
    QFETCH(Bridge, bridge);
    QFETCH(QList<platform::Variant>, parameters);
    QFETCH(QString, expected);
    // Replaces all three scripts, so whichever bridge a row picks, its output reveals the number
    // that was run.
    for (const char *number : { "168", "169", "170" })
        QVERIFY(writeScript(dataFile(QString::fromLatin1(number)),
            QByteArray("printf ") + number + "; for a in \"$@\"; do printf '[%s]' \"$a\"; done"));
    QCOMPARE(QCoro::waitFor(bridge(parameters)), expected);
}

// Without a script of the user's the program answers itself, here with no
// player on the bus: nothing.
void TestNowPlaying::userScriptWinsOverTheProgramsOwnAnswer()
{
    // Only the title answer matters here; the empty artist and rating answers are not read.
    answer("Own", "", "");
    QCOMPARE(scriptPath(songScriptNumber), dataFile(QStringLiteral("170")));
    QCOMPARE(QCoro::waitFor(AScurSong({})), QStringLiteral("Own"));

    // The scripts folder is watched: a script that goes, or the whole folder
    // going and coming back, counts once the event loop has run.
    QVERIFY(QFile::remove(dataFile(QStringLiteral("170"))));
    // QTRY lets the event loop run until the folder watcher has seen the removal; an immediate
    // check could still see the old path.
    QTRY_VERIFY(scriptPath(songScriptNumber).isEmpty());
    beginTick();
    // With neither a user script nor a player, the program's own answer is empty.
    QCOMPARE(QCoro::waitFor(AScurSong({})), QString());

    QVERIFY(QDir(scriptFolder()).removeRecursively());
    // Removing the whole folder also drops the paths of the other numbers, here the artist script.
    QTRY_VERIFY(scriptPath(interpretScriptNumber).isEmpty());
    QVERIFY(QDir().mkpath(scriptFolder()));
    writeTrackScripts();
    // Once the recreated folder is noticed again, the script at 170 resolves once more.
    QTRY_COMPARE(scriptPath(songScriptNumber), dataFile(QStringLiteral("170")));
}

// The file is written with writeData rather than writeScript. The path still resolves to it, yet
// the answer is empty, not the script's "mine" and not the program's own answer.
void TestNowPlaying::unrunnableUserScriptAnswersEmpty()
{
    QVERIFY(QFile::remove(dataFile(QStringLiteral("170"))));
    QVERIFY(writeData(dataFile(QStringLiteral("170")), "#!/bin/sh\necho mine\n"));
    QCOMPARE(scriptPath(songScriptNumber), dataFile(QStringLiteral("170")));
    QCOMPARE(QCoro::waitFor(AScurSong({})), QString());
}

// The columns give the expected results of one tick. CurSong is the title's display form, blanks
// kept. LastSong is "artist - title" in display form. The title label is trimmed and quoted, and
// the artist label is trimmed. A trailing newline in an answer is dropped ("Blue Morning\n" gives
// "BLUE MORNING"). Because a hyphen becomes a blank, the only " - " in LastSong is the separator.
void TestNowPlaying::newTrackIsShown_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("artist");
    QTest::addColumn<QString>("curSong");
    QTest::addColumn<QString>("lastSong");
    QTest::addColumn<QString>("titleLabel");
    QTest::addColumn<QString>("artistLabel");

    QTest::newRow("first tick") << QByteArray("Blue Morning\n") << QByteArray("Quiet Harbour\n")
                                << QStringLiteral("BLUE MORNING") << QStringLiteral("QUIET HARBOUR - BLUE MORNING")
                                << QStringLiteral("\"BLUE MORNING\"") << QStringLiteral("QUIET HARBOUR");
    QTest::newRow("blanks stored, trimmed in labels")
        << QByteArray("(Live)") << QByteArray(" Band ") << QStringLiteral(" LIVE ") << QStringLiteral(" BAND  -  LIVE ")
        << QStringLiteral("\"LIVE\"") << QStringLiteral("BAND");
    QTest::newRow("hyphen in artist") << QByteArray("C") << QByteArray("A-B") << QStringLiteral("C")
                                      << QStringLiteral("A B - C") << QStringLiteral("\"C\"") << QStringLiteral("A B");
    QTest::newRow("hyphen in title") << QByteArray("B-C") << QByteArray("A") << QStringLiteral("B C")
                                     << QStringLiteral("A - B C") << QStringLiteral("\"B C\"") << QStringLiteral("A");
    // Empty answers still build a LastSong of " - " and a title label of two quotes, while the
    // artist label is empty.
    QTest::newRow("empty answers") << QByteArray() << QByteArray() << QString() << QStringLiteral(" - ")
                                   << QStringLiteral("\"\"") << QString();
    // The bytes are read as UTF-8, so "é" and "ö" are one code point each and turn into one blank
    // each.
    QTest::newRow("UTF-8 title") << QByteArray("Caf\xc3\xa9 Nights") << QByteArray("Bj\xc3\xb6rk")
                                 << QStringLiteral("CAF  NIGHTS") << QStringLiteral("BJ RK - CAF  NIGHTS")
                                 << QStringLiteral("\"CAF  NIGHTS\"") << QStringLiteral("BJ RK");
}

void TestNowPlaying::newTrackIsShown()
{
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, artist);
    QFETCH(QString, curSong);
    QFETCH(QString, lastSong);
    QFETCH(QString, titleLabel);
    QFETCH(QString, artistLabel);
    answer(title, artist, "");
    FrmMain *window = frmMain();
    // The recorder shows that the Working indicator is shown once and hidden once around a tick
    // that displays a track.
    VisibilityRecorder working;
    window->Working->installEventFilter(&working);

    QCoro::waitFor(MakeTitel());

    QCOMPARE(mdlGlobal.CurSong, curSong);
    // The artist part is whatever stands before the first " - " of the expected LastSong.
    QCOMPARE(mdlGlobal.CurInterpret, QString(lastSong).section(QStringLiteral(" - "), 0, 0));
    QCOMPARE(mdlGlobal.LastSong, lastSong);
    QCOMPARE(window->lblAnzeige01->text(), titleLabel);
    QCOMPARE(window->lblAnzeige02->text(), artistLabel);
    QCOMPARE(working.events, QStringList({ QStringLiteral("show"), QStringLiteral("hide") }));
    // A new track asks for the rating once.
    QCOMPARE(ratingQueries(), 1);
}

// Every second title differs from the first only in ways the display form erases: letter case, one
// digit, or one punctuation mark. The tick therefore counts the two as the same track, and the
// artist "Artist" against "artist" likewise.
void TestNowPlaying::unchangedTrackTouchesNothing_data()
{
    QTest::addColumn<QByteArray>("firstTitle");
    QTest::addColumn<QByteArray>("secondTitle");

    QTest::newRow("same answers") << QByteArray("Song 1") << QByteArray("Song 1");
    QTest::newRow("letter case only") << QByteArray("Song 1") << QByteArray("SONG 1");
    QTest::newRow("digit only") << QByteArray("Song 1") << QByteArray("Song 2");
    QTest::newRow("punctuation only") << QByteArray("Song!") << QByteArray("Song?");
    QTest::newRow("empty both times") << QByteArray() << QByteArray();
}

void TestNowPlaying::unchangedTrackTouchesNothing()
{
    QFETCH(QByteArray, firstTitle);
    QFETCH(QByteArray, secondTitle);
    FrmMain *window = frmMain();
    // The first tick stores the track and sets three stars from "60".
    answer(firstTitle, "Artist", "60");
    QCoro::waitFor(MakeTitel());
    QCOMPARE(ratingQueries(), 1);

    // Marks on everything the display work would change.
    const GlobalState stored = mdlGlobal;
    window->lblAnzeige01->setText(QStringLiteral("mark"));
    window->lblAnzeige02->setText(QStringLiteral("mark"));
    window->MovieStar->setMovie(Stars2());
    window->MovieStar->setVisible(false);
    VisibilityRecorder working;
    window->Working->installEventFilter(&working);
    // The changed rating of 100 would show up as Stars5 if the rating were read again.
    answer(secondTitle, "artist", "100");

    QCoro::waitFor(MakeTitel());

    QCOMPARE(mdlGlobal.LastSong, stored.LastSong);
    QCOMPARE(mdlGlobal.CurSong, stored.CurSong);
    QCOMPARE(window->lblAnzeige01->text(), QStringLiteral("mark"));
    QCOMPARE(window->lblAnzeige02->text(), QStringLiteral("mark"));
    // All marks surviving, including an unchanged movie and a still-hidden player, plus no Working
    // events and still one rating query, show that the second tick did no display work.
    QCOMPARE(window->MovieStar->movie(), Stars2());
    QVERIFY(window->MovieStar->isHidden());
    QVERIFY(working.events.isEmpty());
    QCOMPARE(ratingQueries(), 1);
}

// The fraction is dropped first, so "60.9" counts as 60. Only 20, 40, 60, 80 and 100 pick
// Stars1..Stars5. Any other positive value keeps the current movie (Stars4) and plays it. A
// negative value keeps it visible and still. Zero, empty or non-numeric answers hide the player
// and set one star. "20 stars" reads the leading number.
void TestNowPlaying::ratingSetsTheStars_data()
{
    QTest::addColumn<QByteArray>("rating");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("stars");
    QTest::addColumn<bool>("playing");

    // Before each case the player holds four stars, hidden and still.
    QTest::newRow("0 hides, sets one star") << QByteArray("0") << false << 1 << false;
    QTest::newRow("20") << QByteArray("20") << true << 1 << true;
    QTest::newRow("40") << QByteArray("40\n") << true << 2 << true;
    QTest::newRow("60.9 drops the fraction") << QByteArray("60.9") << true << 3 << true;
    QTest::newRow("80") << QByteArray("80") << true << 4 << true;
    QTest::newRow("100") << QByteArray("100") << true << 5 << true;
    QTest::newRow("50 keeps the movie, plays") << QByteArray("50") << true << 4 << true;
    QTest::newRow("-20 keeps the movie, still") << QByteArray("-20") << true << 4 << false;
    QTest::newRow("empty hides") << QByteArray() << false << 1 << false;
    QTest::newRow("not a number hides") << QByteArray("five") << false << 1 << false;
    QTest::newRow("number then text") << QByteArray("20 stars") << true << 1 << true;
    QTest::newRow("huge") << QByteArray("1e300") << true << 4 << true;
}

void TestNowPlaying::ratingSetsTheStars()
{
    QFETCH(QByteArray, rating);
    QFETCH(bool, visible);
    QFETCH(int, stars);
    QFETCH(bool, playing);
    platform::MoviePlayer *player = frmMain()->MovieStar;
    // Every row starts from four stars, hidden and not playing, so that a kept movie is told apart
    // from a chosen one.
    player->setMovie(Stars4());
    player->setVisible(false);
    answer("Title", "Artist", rating);

    QCoro::waitFor(MakeTitel());

    QCOMPARE(player->isVisible(), visible);
    QCOMPARE(player->movie(), starsMovie(stars));
    QCOMPARE(player->isPlaying(), playing);
}

// The limit for display is 32000 characters in either field: a length of 31999 is shown and 32000
// is not. Overlong text is still stored, but the labels, the stars and the rating query are
// skipped.
void TestNowPlaying::overlongTextsAreStoredButNotShown_data()
{
    QTest::addColumn<int>("titleLength");
    QTest::addColumn<int>("artistLength");
    QTest::addColumn<bool>("shown");

    QTest::newRow("31999 title") << 31999 << 5 << true;
    QTest::newRow("32000 title") << 32000 << 5 << false;
    QTest::newRow("31999 artist") << 5 << 31999 << true;
    QTest::newRow("32000 artist") << 5 << 32000 << false;
    // Cut where it enters, one character past what is ever shown.
    QTest::newRow("a million title") << 1000000 << 5 << false;
    QTest::newRow("a million artist") << 5 << 1000000 << false;
}

void TestNowPlaying::overlongTextsAreStoredButNotShown()
{
    QFETCH(int, titleLength);
    QFETCH(int, artistLength);
    QFETCH(bool, shown);
    FrmMain *window = frmMain();
    answer(QByteArray(titleLength, 't'), QByteArray(artistLength, 'a'), "40");
    VisibilityRecorder working;
    window->Working->installEventFilter(&working);

    QCoro::waitFor(MakeTitel());

    // Stored text is cut to 32001 characters. min(1000000, 32001) gives 32001 for the
    // million-character rows, while min(31999, 32001) leaves 31999 untouched.
    const int kept = 32001;
    QCOMPARE(mdlGlobal.CurSong, QString(std::min(titleLength, kept), QLatin1Char('T')));
    QCOMPARE(mdlGlobal.CurInterpret, QString(std::min(artistLength, kept), QLatin1Char('A')));
    QCOMPARE(mdlGlobal.LastSong, mdlGlobal.CurInterpret + QStringLiteral(" - ") + mdlGlobal.CurSong);
    QCOMPARE(window->lblAnzeige01->text() != QStringLiteral("before"), shown);
    QCOMPARE(window->lblAnzeige02->text() != QStringLiteral("before"), shown);
    // The answer "40" gives Stars2 only when the display work ran; otherwise Stars5 from init
    // stays.
    QCOMPARE(window->MovieStar->movie() == Stars2(), shown);
    QCOMPARE(ratingQueries(), shown ? 1 : 0);
    // Working is shown and hidden even for a tick that shows nothing.
    QCOMPARE(working.events, QStringList({ QStringLiteral("show"), QStringLiteral("hide") }));
}

// The title script appends a line to title.log each time it runs, then sleeps half a second.
// During that wait a 20 ms timer keeps firing tmrGetCurData_Action(). A log of exactly one line
// proves that none of those ticks started a second title query while the first one was still
// waiting.
void TestNowPlaying::tickIsSkippedWhileThePreviousOneWaits()
{
    QVERIFY(writeScript(
        dataFile(QStringLiteral("170")), "echo asked >> \"${0%/*}/title.log\"; sleep 0.5; cat \"${0%/*}/title\""));
    QFile::remove(dataFile(QStringLiteral("title.log")));
    answer("Slow", "Artist", "");
    FrmMain *window = frmMain();
    int ticksMeanwhile = 0;
    QTimer ticker;
    // The lambda captures locals by reference; the timer is stopped before they leave scope.
    connect(&ticker, &QTimer::timeout, this, [&] {
        ++ticksMeanwhile;
        window->tmrGetCurData_Action();
    });
    ticker.start(20);

    QCoro::waitFor(MakeTitel());
    ticker.stop();

    QVERIFY(ticksMeanwhile > 0);
    QFile log(dataFile(QStringLiteral("title.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count('\n'), 1);
    QCOMPARE(window->lblAnzeige01->text(), QStringLiteral("\"SLOW\""));
}

// One row keeps the title script (170) waiting and the other the rating script (169). In both, the
// next window shows its "..." text and not the late answer.
void TestNowPlaying::windowClosedDuringATick_data()
{
    QTest::addColumn<QString>("slowScript");
    QTest::addColumn<QByteArray>("itsAnswer");
    QTest::addColumn<QString>("titleInTheNextWindow");

    // The tick goes on without the window and never brings one back.
    QTest::newRow("while asking for the title")
        << QStringLiteral("170") << QByteArray("After Close") << QStringLiteral("...");
    QTest::newRow("while asking for the rating") << QStringLiteral("169") << QByteArray("60") << QStringLiteral("...");
}

void TestNowPlaying::windowClosedDuringATick()
{
    QFETCH(QString, slowScript);
    QFETCH(QByteArray, itsAnswer);
    QFETCH(QString, titleInTheNextWindow);
    // The script marks that it runs, then keeps the tick waiting.
    const QString running = dataFile(QStringLiteral("running"));
    QFile::remove(running);
    // The script creates the marker first and then sleeps a second, which gives the closing timer
    // time to act mid-tick.
    QVERIFY(writeScript(dataFile(slowScript), "touch \"${0%/*}/running\"; sleep 1; echo " + itsAnswer));
    answer("After Close", "Artist", "");
    // The QPointer becomes null when the window is destroyed, which the test checks after the
    // tick.
    QPointer<FrmMain> closed = frmMain();
    QTimer closeWhileItRuns;
    // With the window as context object, the connection ends when the window is destroyed. The
    // timer polls every 10 ms and closes the window only once the marker exists.
    connect(&closeWhileItRuns, &QTimer::timeout, closed.data(), [&] {
        if (QFile::exists(running))
            closed->close();
    });
    closeWhileItRuns.start(10);

    // Run under a sanitizer, this also shows that the tick leaves the deleted
    // window alone.
    QCoro::waitFor(MakeTitel());

    QVERIFY(closed.isNull());
    // After the close no window remains. frmMain() then makes a new one, whose timer has to be
    // turned off again.
    QVERIFY(!existingFrmMain());
    FrmMain *window = frmMain();
    window->tmrGetCurData->setMode(platform::ModeTimer::Off);
    QCOMPARE(window->lblAnzeige01->text(), titleInTheNextWindow);
}

void TestNowPlaying::ticksGoOnUnderAnOpenWindow_data()
{
    QTest::addColumn<bool>("settingsWindow"); // else a message box
    QTest::newRow("settings window") << true;
    QTest::newRow("message box") << false;
}

// A window opened on top of a waiting tick holds nothing up: the answer that
// comes in time is shown while the window is open, and later ticks go on.
void TestNowPlaying::ticksGoOnUnderAnOpenWindow()
{
    QFETCH(bool, settingsWindow);
    const WindowMessageBoxesShown windowBoxes;
    QVERIFY(writeScript(dataFile(QStringLiteral("170")), "sleep 0.5; cat \"${0%/*}/title\""));
    answer("Slow Title", "Artist", "");
    FrmMain *window = frmMain();
    // The tick is started directly; its title script sleeps half a second, so the modal window
    // opens while it waits.
    window->show();
    window->tmrGetCurData_Action();

    QPointer<QWidget> opened;
    // The task is kept so that it can be awaited after the window is closed.
    platform::Task<> shown
        = settingsWindow ? frmSettings()->ShowModalWithin(window) : platform::MsgBox(QStringLiteral("on top"));
    QTRY_VERIFY(QApplication::activeModalWidget() && QApplication::activeModalWidget()->isVisible());
    opened = QApplication::activeModalWidget();
    // The five-second timeout leaves room for the slow script.
    QTRY_COMPARE_WITH_TIMEOUT(window->lblAnzeige01->text(), QStringLiteral("\"SLOW TITLE\""), 5000);
    // The tick ends once it has read the rating too.
    QTRY_VERIFY(window->Working->isHidden());

    answer("Next Title", "Artist", "");
    // A second tick started while the modal window is still open must complete as well.
    window->tmrGetCurData_Action();
    QTRY_COMPARE_WITH_TIMEOUT(window->lblAnzeige01->text(), QStringLiteral("\"NEXT TITLE\""), 5000);
    QTRY_VERIFY(window->Working->isHidden());
    // Both ticks finished without closing the modal window.
    QVERIFY(opened && opened->isVisible());
    opened->close();
    QCoro::waitFor(shown);
    // Puts back the title script this test replaced with its slow one.
    writeTrackScripts();
}

QTEST_MAIN(TestNowPlaying)
#include "test_nowplaying.moc"
