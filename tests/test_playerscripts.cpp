// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/mdlglobal.h"
#include "display/frmmain.h"
#include "nowplaying/playerqueries.h"
#include "nowplaying/trackchange.h"
#include "platform/base/scriptrunner.h"
#include "platform/gui/controls.h"
#include "scriptfixture.h"
#include "support/mpvplayer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace nowplaying;

namespace {

// Builds the path of the numbered script inside the folder named by KLANGFELD_EXAMPLE_SCRIPTS.
// These are the program's own answers, since the config folder holds no user scripts.
QString exampleScript(int number)
{
    return qEnvironmentVariable("KLANGFELD_EXAMPLE_SCRIPTS") + QStringLiteral("/%1").arg(number);
}

// Runs the script with no arguments and waits for its output in the event loop.
QString ask(int number)
{
    return QCoro::waitFor(platform::runScript(exampleScript(number), {}));
}

// Stands in for playerctl: the players and their metadata come from files
// beside it ("players": one "name status" line each; "<name>.<key>").
const QByteArray fakePlayerctl = R"(dir=${0%/*}
case "$1" in
-a) cat "$dir/players" ;;
-p) cat "$dir/$2.$4" ;;
esac 2>/dev/null
exit 0)";

} // namespace

class TestPlayerScripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void playingPlayerIsPreferred_data();
    void playingPlayerIsPreferred();
    void ratingIsRoundedToWholeStars_data();
    void ratingIsRoundedToWholeStars();
    void neutralDefaultIsNoRating_data();
    void neutralDefaultIsNoRating();

    void realPlayerIsShown();

private:
    void useFakePlayerctl();
    QString askRating(const QByteArray &player, const QByteArray &userRating);
    QProcess *startPlayer(const QString &file, const QStringList &extraOptions);
    QString tagged(const QString &name, const QString &title, const QString &artist);

    QTemporaryDir m_dir;
    // PATH as it was before any test, restored in cleanup().
    QByteArray m_path;
    // mpv processes started by a test, killed in cleanup() even when the test fails midway.
    QList<QProcess *> m_players;
};

void TestPlayerScripts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = qgetenv("PATH");
    // No user scripts: the program answers itself.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
}

// Runs after every test function. It restores PATH so that the fake playerctl does not stay in
// front, then kills each player and waits up to five seconds before deleting it.
void TestPlayerScripts::cleanup()
{
    qputenv("PATH", m_path);
    for (QProcess *player : std::as_const(m_players)) {
        player->kill();
        player->waitForFinished(5000);
        delete player;
    }
    m_players.clear();
}

void TestPlayerScripts::useFakePlayerctl()
{
    const QString folder = m_dir.filePath(QStringLiteral("fake"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeScript(folder + QStringLiteral("/playerctl"), fakePlayerctl));
    // Prepended so the fake is found before any real playerctl.
    qputenv("PATH", folder.toUtf8() + ':' + m_path);
}

// A playing player wins. Among several playing players, or when none plays, the first one listed
// wins. With no player at all the answer is empty.
void TestPlayerScripts::playingPlayerIsPreferred_data()
{
    QTest::addColumn<QByteArray>("players");
    QTest::addColumn<QString>("title");

    QTest::newRow("no player") << QByteArray() << QString();
    QTest::newRow("one paused") << QByteArray("a Paused\n") << QStringLiteral("title of a");
    QTest::newRow("second playing") << QByteArray("a Paused\nb Playing\n") << QStringLiteral("title of b");
    QTest::newRow("both playing") << QByteArray("a Playing\nb Playing\n") << QStringLiteral("title of a");
    QTest::newRow("none playing") << QByteArray("a Stopped\nb Paused\n") << QStringLiteral("title of a");
}

void TestPlayerScripts::playingPlayerIsPreferred()
{
    QFETCH(QByteArray, players);
    QFETCH(QString, title);
    useFakePlayerctl();
    const QString fake = m_dir.filePath(QStringLiteral("fake/"));
    QVERIFY(writeData(fake + QStringLiteral("players"), players));
    for (const char *name : { "a", "b" }) {
        QVERIFY(
            writeData(fake + QLatin1String(name) + QStringLiteral(".title"), QByteArray("title of ") + name + '\n'));
        QVERIFY(writeData(fake + QLatin1String(name) + QStringLiteral(".artist"), QByteArray("artist of ") + name));
    }

    QCOMPARE(ask(songScriptNumber), title);
    // The expected artist follows from the expected title, for example "title of b" becomes
    // "artist of b".
    QCOMPARE(ask(interpretScriptNumber), QString(title).replace(QStringLiteral("title"), QStringLiteral("artist")));
}

// From 0 to 1 the value is a fraction: it is multiplied by 100 and rounded to the nearest 20, half
// up. So 0.09 gives 9 and then 0, 0.1 gives 10 and then 20, and 0.66 gives 66 and then 60. Above 1
// and up to 100 it is read as a percent and rounded the same way, so 1.5 gives 0. Negative values,
// values above 100, infinity, NaN and text give no rating.
void TestPlayerScripts::ratingIsRoundedToWholeStars_data()
{
    QTest::addColumn<QByteArray>("userRating");
    QTest::addColumn<QString>("rating");

    QTest::newRow("absent") << QByteArray() << QString();
    QTest::newRow("not a number") << QByteArray("high") << QString();
    QTest::newRow("negative") << QByteArray("-0.4") << QString();
    QTest::newRow("0") << QByteArray("0") << QStringLiteral("0");
    QTest::newRow("0.09 below half a star") << QByteArray("0.09") << QStringLiteral("0");
    QTest::newRow("0.1 half a star") << QByteArray("0.1") << QStringLiteral("20");
    QTest::newRow("0.13") << QByteArray("0.13") << QStringLiteral("20");
    QTest::newRow("0.4") << QByteArray("0.4") << QStringLiteral("40");
    QTest::newRow("0.66") << QByteArray("0.66") << QStringLiteral("60");
    QTest::newRow("0.8") << QByteArray("0.8\n") << QStringLiteral("80");
    QTest::newRow("1") << QByteArray("1") << QStringLiteral("100");
    // Above 1 up to 100 is percent, as some players send it; beyond, none.
    QTest::newRow("1.5 percent") << QByteArray("1.5") << QStringLiteral("0");
    QTest::newRow("60 percent") << QByteArray("60") << QStringLiteral("60");
    QTest::newRow("100 percent") << QByteArray("100") << QStringLiteral("100");
    QTest::newRow("above 100") << QByteArray("100.5") << QString();
    QTest::newRow("1e308") << QByteArray("1e+308") << QString();
    QTest::newRow("beyond a double") << QByteArray("1e999") << QString();
    QTest::newRow("infinite") << QByteArray("inf") << QString();
    QTest::newRow("not a number, as printed") << QByteArray("nan") << QString();
}

void TestPlayerScripts::ratingIsRoundedToWholeStars()
{
    QFETCH(QByteArray, userRating);
    QFETCH(QString, rating);
    QCOMPARE(askRating("p", userRating), rating);
}

// Quod Libet's 0.5 counts as unrated. Its 0.75 gives 75, which rounds to 80. The same 0.5 from
// Rhythmbox is a real rating: 50 rounds half up to 60.
void TestPlayerScripts::neutralDefaultIsNoRating_data()
{
    QTest::addColumn<QByteArray>("player");
    QTest::addColumn<QByteArray>("userRating");
    QTest::addColumn<QString>("rating");
    // Quod Libet sends its default rating for a track nobody rated.
    QTest::newRow("Quod Libet, unrated") << QByteArray("quodlibet") << QByteArray("0.5") << QString();
    QTest::newRow("Quod Libet, rated") << QByteArray("quodlibet") << QByteArray("0.75") << QStringLiteral("80");
    QTest::newRow("Rhythmbox, rated") << QByteArray("rhythmbox") << QByteArray("0.5") << QStringLiteral("60");
}

void TestPlayerScripts::neutralDefaultIsNoRating()
{
    QFETCH(QByteArray, player);
    QFETCH(QByteArray, userRating);
    QFETCH(QString, rating);
    QCOMPARE(askRating(player, userRating), rating);
}

// Lists the player as playing and asks for its rating. The rating file is removed first, so that
// an empty userRating means the file is absent. On a write failure a message is returned, which
// QCOMPARE then prints as the actual value.
QString TestPlayerScripts::askRating(const QByteArray &player, const QByteArray &userRating)
{
    useFakePlayerctl();
    const QString fake = m_dir.filePath(QStringLiteral("fake/"));
    const QString ratingFile = fake + QLatin1String(player) + QStringLiteral(".xesam:userRating");
    QFile::remove(ratingFile);
    if (!writeData(fake + QStringLiteral("players"), player + " Playing\n")
        || (!userRating.isEmpty() && !writeData(ratingFile, userRating)))
        return QStringLiteral("cannot write the fake player's files");
    return ask(ratingScriptNumber);
}

QString TestPlayerScripts::tagged(const QString &name, const QString &title, const QString &artist)
{
    return taggedTrack(QDir(m_dir.path()), name, title, artist);
}

// The process is recorded before it starts, so cleanup() kills it whatever happens next.
QProcess *TestPlayerScripts::startPlayer(const QString &file, const QStringList &extraOptions)
{
    auto *player = new QProcess;
    m_players << player;
    startMpv(*player, file, extraOptions);
    return player;
}

// Uses real mpv players on the session bus. Each first answer is retried for up to fifteen
// seconds, because a new player takes time to appear.
void TestPlayerScripts::realPlayerIsShown()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs a D-Bus session bus: run under dbus-run-session (ctest does)");
    for (const char *tool : { "mpv", "playerctl", "sox" })
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
    QVERIFY2(QFile::exists(QStringLiteral("/usr/lib/mpv-mpris/mpris.so")), "mpv-mpris is not installed");

    const QString other = tagged(QStringLiteral("other.ogg"), QStringLiteral("Other Song"), QStringLiteral("Someone"));
    const QString blue = tagged(QStringLiteral("blue.ogg"), QStringLiteral("Blue Morning"), QStringLiteral("Björk"));
    QVERIFY(!other.isEmpty() && !blue.isEmpty());

    // A paused player is found first; the one that plays must win.
    QProcess *paused = startPlayer(other, { QStringLiteral("--pause") });
    QVERIFY(paused->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(ask(songScriptNumber), QStringLiteral("Other Song"), 15000);
    QVERIFY(startPlayer(blue, {})->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(ask(songScriptNumber), QStringLiteral("Blue Morning"), 15000);
    QCOMPARE(ask(interpretScriptNumber), QStringLiteral("Björk"));
    // The tagged files carry no rating, so the answer is empty.
    QCOMPARE(ask(ratingScriptNumber), QString());

    // Resets the stored track so that the tick counts this one as new; the window timer is turned
    // off so only this tick runs.
    mdlGlobal = {};
    FrmMain *window = frmMain();
    window->tmrGetCurData->setMode(platform::ModeTimer::Off);
    QCoro::waitFor(MakeTitel());
    QCOMPARE(window->lblAnzeige01->text(), QStringLiteral("\"BLUE MORNING\""));
    QCOMPARE(window->lblAnzeige02->text(), QStringLiteral("BJ RK"));
    // An empty rating hides the stars.
    QVERIFY(window->MovieStar->isHidden());

    // A script of the user's own replaces the program's answer for its
    // number only.
    const QString scripts = m_dir.filePath(QStringLiteral("config/klangfeld/scripts"));
    QVERIFY(QDir().mkpath(scripts));
    QVERIFY(writeScript(scripts + QStringLiteral("/170"), "echo 'Own Title'"));
    // Clearing LastSong makes the same track count as new, so the display is redone with the
    // user's title.
    mdlGlobal.LastSong.clear();
    QCoro::waitFor(MakeTitel());
    // Removed right after the tick, so later answers for 170 come from the program again.
    QVERIFY(QFile::remove(scripts + QStringLiteral("/170")));
    QCOMPARE(window->lblAnzeige01->text(), QStringLiteral("\"OWN TITLE\""));
    QCOMPARE(window->lblAnzeige02->text(), QStringLiteral("BJ RK"));
}

QTEST_MAIN(TestPlayerScripts)
#include "test_playerscripts.moc"
