// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "nowplaying/mprisplayers.h"

#include "support/mpvplayer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace nowplaying;
using namespace Qt::StringLiterals;

namespace nowplaying {

// QTest finds this overload by argument-dependent lookup, so it must live in the namespace of
// PlayerAnswers; QCOMPARE and QTRY_COMPARE then print both sides in this form when they differ.
// QTest::toString returns a new[]-allocated copy, which QTest deletes after printing.
char *toString(const PlayerAnswers &answers)
{
    return QTest::toString(QStringLiteral("title \"%1\", artist \"%2\", rating \"%3\"")
                               .arg(answers.title, answers.artist, answers.rating));
}

} // namespace nowplaying

namespace {

// The object path that each fake registers its object at, and that PropertiesChanged is sent from.
const QString playerPath = QStringLiteral("/org/mpris/MediaPlayer2");
// Named as the first argument of every PropertiesChanged the fakes send: the interface whose
// properties changed.
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The only interface whose calls handleMessage answers, with Get and GetAll.
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// An MPRIS player on a D-Bus connection of its own, for what mpv cannot do:
// ratings, several artists, odd types, huge texts, answering late and never
// answering at all.
class FakePlayer : public QDBusVirtualObject
{
public:
    // With NeverAnswers, handleMessage takes every message and replies to none, so a caller waits
    // until its own call timeout.
    enum Behaviour { Answers, NeverAnswers };

    // Each fake opens a session-bus connection of its own under a distinct connection name, so
    // each one is a separate bus client that owns its own well-known name. The object is
    // registered before the name is claimed, so the path is already served when the name appears.
    // m_registered stays false when the name cannot be claimed.
    FakePlayer(const QString &name, Behaviour behaviour = Answers)
        : m_connectionName(QStringLiteral("fake-") + name)
        , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
        , m_behaviour(behaviour)
    {
        m_connection.registerVirtualObject(playerPath, this);
        m_registered = m_connection.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name);
    }

    // Disconnecting drops the connection, and with it the well-known name it owned, so to a
    // watcher on the bus this looks like the player quitting.
    ~FakePlayer() override
    {
        m_connection.unregisterObject(playerPath);
        QDBusConnection::disconnectFromBus(m_connectionName);
    }

    // Whether registerService claimed "org.mpris.MediaPlayer2.<name>"; the tests verify this
    // before they build an MprisPlayers.
    bool isRegistered() const { return m_registered; }

    // Every request is answered after `delayMs`, with the state of that
    // moment, as a busy player answers.
    void answerAfter(int delayMs) { m_delayMs = delayMs; }
    // How many times it was asked for its properties.
    int requests() const { return m_requests; }

    // Sets the state that Get and GetAll give, as a player does before it
    // first shows up.
    void setInitialState(const QString &status, const QVariantMap &metadata)
    {
        // Only stores the state. No signal is sent, so the state is first seen through Get or
        // GetAll.
        m_status = status;
        m_metadata = metadata;
    }

    // Changes the state and announces the changed properties.
    void changeStatus(const QString &status)
    {
        m_status = status;
        // The signal carries the new value, so a listener needs no further call.
        announce({ { QStringLiteral("PlaybackStatus"), status } });
    }

    void changeMetadata(const QVariantMap &metadata)
    {
        m_metadata = metadata;
        announce({ { QStringLiteral("Metadata"), metadata } });
    }

    // Changes the metadata and only says that it changed, as some players do.
    void invalidateMetadata(const QVariantMap &metadata)
    {
        m_metadata = metadata;
        // An empty changed map with "Metadata" in the invalidated list: a listener learns the new
        // track only by asking again with Get or GetAll.
        announce({}, { QStringLiteral("Metadata") });
    }

    // Gives no introspection data; handleMessage alone decides what is answered.
    QString introspect(const QString &) const override { return {}; }

    // Returning true means the message was taken. GetAll is counted first, before the behaviour
    // check, so a silent fake still records each request made of it.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Only GetAll is counted, on any interface; Get calls are not.
        if (message.member() == QLatin1String("GetAll"))
            ++m_requests;
        // Taken without a reply, so no error is sent back either.
        if (m_behaviour == NeverAnswers)
            return true;
        // Calls on other interfaces, such as the player's own methods, are left to Qt.
        if (message.interface() != propertiesInterface)
            return false;
        const QVariantMap all = properties();
        // With a delay set, the reply is built when the timer fires and not from `all`, so a
        // change made during the delay, such as changeMetadata in lateAnswerIsTaken, is in the
        // late answer. The lambda holds its own copies of the message and the connection.
        if (message.member() == QLatin1String("GetAll") && m_delayMs > 0) {
            QTimer::singleShot(m_delayMs.load(), this,
                [this, connection, message] { connection.send(message.createReply(QVariant(properties()))); });
            return true;
        }
        // The reply carries one a{sv} with PlaybackStatus and Metadata.
        if (message.member() == QLatin1String("GetAll"))
            return connection.send(message.createReply(QVariant(all)));
        // Get carries two arguments, the interface and the property name. The value is wrapped in
        // a QDBusVariant so that it is sent as a D-Bus variant, as Get's reply requires.
        if (message.member() == QLatin1String("Get") && message.arguments().size() == 2)
            return connection.send(message.createReply(
                QVariant::fromValue(QDBusVariant(all.value(message.arguments().at(1).toString())))));
        // Set and any other member on the Properties interface are not answered here.
        return false;
    }

private:
    // Holds only PlaybackStatus and Metadata; Get asked for any other property finds no entry in
    // this map.
    QVariantMap properties() const
    {
        return { { QStringLiteral("PlaybackStatus"), m_status }, { QStringLiteral("Metadata"), m_metadata } };
    }

    // The arguments follow PropertiesChanged's order: interface name, changed a{sv}, invalidated
    // names. The signal goes out on the fake's own connection, so its sender is that fake.
    void announce(const QVariantMap &changed, const QStringList &invalidated = {})
    {
        auto signal = QDBusMessage::createSignal(playerPath, propertiesInterface, QStringLiteral("PropertiesChanged"));
        signal << playerInterface << changed << invalidated;
        m_connection.send(signal);
    }

    // Declared before m_connection because the initializer list opens the connection under this
    // name, and members are initialised in declaration order.
    QString m_connectionName;
    QDBusConnection m_connection;
    Behaviour m_behaviour;
    bool m_registered = false;
    // Set by answerAfter. 0 means GetAll is answered at once.
    std::atomic<int> m_delayMs = 0;
    // Incremented for each GetAll that reaches handleMessage, answered or not.
    std::atomic<int> m_requests = 0;
    QString m_status;
    QVariantMap m_metadata;
};

// Each player's track has its own title and artist, and player "a" rates it
// one star, "b" two and so on, so that answers mixed from two players show.
int starsOf(const QString &player)
{
    // 'a' gives 1, 'b' gives 2, and 'e' and every later letter give 5. So "next", "silent",
    // "third", "flood" and "last" all rate 5 stars, and differ only in title and artist.
    return std::min(5, player.at(0).unicode() - u'a' + 1);
}

// The rating is 0.2 per star, so "b" sends 0.4 and "next" sends 1.0.
QVariantMap trackOf(const QString &player)
{
    return { { QStringLiteral("xesam:title"), QStringLiteral("title of ") + player },
        { QStringLiteral("xesam:artist"), QStringList { QStringLiteral("artist of ") + player } },
        { QStringLiteral("xesam:userRating"), 0.2 * starsOf(player) } };
}

// The expected answer for trackOf(player): the rating as percent text, 20 per star, so "b" gives
// "40".
PlayerAnswers answersOf(const QString &player)
{
    return { QStringLiteral("title of ") + player, QStringLiteral("artist of ") + player,
        QString::number(20 * starsOf(player)) };
}

} // namespace

// Drives MprisPlayers against fake players on the session bus and, in realPlayers, against mpv
// instances.
class TestMpris : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void metadataIsRead_data();
    void metadataIsRead();
    void ratingByPlayerKind_data();
    void ratingByPlayerKind();
    void playerIsChosenByStatus_data();
    void playerIsChosenByStatus();
    void trackChangeIsSeen();
    void silentPlayerDelaysNothing();
    void lateAnswerIsTaken_data();
    void lateAnswerIsTaken();
    void silentPlayerIsNotFlooded();
    void floodOfSignalsIsAskedAFewTimes();
    void noBusMeansNoPlayers();

    // Needs mpv, sox and the mpv-mpris plugin; each one missing fails the test with its name.
    void realPlayers();

private:
    FakePlayer *startFake(const QString &name, const QString &status, const QVariantMap &metadata,
        FakePlayer::Behaviour behaviour = FakePlayer::Answers);
    QString tagged(const QString &name, const QString &title, const QString &artist);
    QProcess *startMpv(const QString &file, const QStringList &extraOptions);

    // Holds the tagged audio files that realPlayers plays.
    QTemporaryDir m_dir;
    // Owns every fake a test starts; cleanup destroys them, which takes their names off the bus.
    std::vector<std::unique_ptr<FakePlayer>> m_fakes;
    std::vector<std::unique_ptr<QProcess>> m_mpvs;
};

// Without a session bus address, the whole case is skipped rather than failed.
void TestMpris::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs a D-Bus session bus: run under dbus-run-session (ctest does)");
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

// Fakes go first, so their names leave the bus. Each mpv is killed and waited for for up to 5 s,
// so no player of this test is on the bus when the next test scans.
void TestMpris::cleanup()
{
    m_fakes.clear();
    for (const auto &mpv : m_mpvs) {
        mpv->kill();
        mpv->waitForFinished(5000);
    }
    m_mpvs.clear();
}

// The returned pointer stays owned by m_fakes and is valid until cleanup.
FakePlayer *TestMpris::startFake(
    const QString &name, const QString &status, const QVariantMap &metadata, FakePlayer::Behaviour behaviour)
{
    auto fake = std::make_unique<FakePlayer>(name, behaviour);
    fake->setInitialState(status, metadata);
    m_fakes.push_back(std::move(fake));
    return m_fakes.back().get();
}

// Each row pairs the metadata a playing fake "a" sends with the answers MprisPlayers must give for
// it.
void TestMpris::metadataIsRead_data()
{
    QTest::addColumn<QVariantMap>("metadata");
    QTest::addColumn<PlayerAnswers>("answers");

    const QString title = QStringLiteral("xesam:title");
    const QString artist = QStringLiteral("xesam:artist");
    const QString rating = QStringLiteral("xesam:userRating");
    const QString song = QStringLiteral("Song");
    const auto songRated = [&](const QVariant &userRating) {
        return QVariantMap { { title, song }, { rating, userRating } };
    };

    // A playing player with no metadata still answers only empty texts and no rating.
    QTest::newRow("no metadata") << QVariantMap() << PlayerAnswers {};
    QTest::newRow("title only") << QVariantMap { { title, song } } << PlayerAnswers { song, {}, {} };
    QTest::newRow("one artist") << QVariantMap { { title, song }, { artist, QStringList { QStringLiteral("Björk") } } }
                                << PlayerAnswers { song, QStringLiteral("Björk"), {} };
    QTest::newRow("several artists") << QVariantMap { { title, song },
        { artist, QStringList { QStringLiteral("A"), QStringLiteral("B") } } }
                                     << PlayerAnswers { song, QStringLiteral("A, B"), {} };
    QTest::newRow("artist as one string") << QVariantMap { { title, song }, { artist, QStringLiteral("Solo") } }
                                          << PlayerAnswers { song, QStringLiteral("Solo"), {} };
    QTest::newRow("no artists") << QVariantMap { { title, song }, { artist, QStringList() } }
                                << PlayerAnswers { song, {}, {} };
    // A title or artist that is not text is dropped, not converted.
    QTest::newRow("title and artist not text") << QVariantMap { { title, 7 }, { artist, 1.5 } } << PlayerAnswers {};

    QTest::newRow("rating 0") << songRated(0.0) << PlayerAnswers { song, {}, QStringLiteral("0") };
    QTest::newRow("rating 0.09 below half a star")
        << songRated(0.09) << PlayerAnswers { song, {}, QStringLiteral("0") };
    // The rows fit a rating scaled to five stars, rounded to the nearest whole star with halves
    // up, and given as 20 per star. 0.1 is 0.5 stars, which rounds to 1 star, so "20". 0.09 is
    // 0.45 stars, so "0". 0.69 is 3.45 stars, so "60".
    QTest::newRow("rating 0.1 half a star") << songRated(0.1) << PlayerAnswers { song, {}, QStringLiteral("20") };
    QTest::newRow("rating 0.61") << songRated(0.61) << PlayerAnswers { song, {}, QStringLiteral("60") };
    QTest::newRow("rating 0.69") << songRated(0.69) << PlayerAnswers { song, {}, QStringLiteral("60") };
    QTest::newRow("rating 1") << songRated(1.0) << PlayerAnswers { song, {}, QStringLiteral("100") };
    QTest::newRow("rating as integer") << songRated(1) << PlayerAnswers { song, {}, QStringLiteral("100") };
    // Above 1 up to 100 is read as percent, as some players send it.
    QTest::newRow("rating 1.5 percent") << songRated(1.5) << PlayerAnswers { song, {}, QStringLiteral("0") };
    // Read as percent, 60 is 3 stars, so "60"; the 1.5 row above is 0.075 stars, so "0".
    QTest::newRow("rating 60 percent") << songRated(60.0) << PlayerAnswers { song, {}, QStringLiteral("60") };
    QTest::newRow("rating 60 percent as integer") << songRated(60) << PlayerAnswers { song, {}, QStringLiteral("60") };
    QTest::newRow("rating 100 percent") << songRated(100.0) << PlayerAnswers { song, {}, QStringLiteral("100") };
    // From here on the rating is left empty, which is not the same answer as "0".
    QTest::newRow("rating above 100") << songRated(100.5) << PlayerAnswers { song, {}, {} };
    QTest::newRow("rating 1e308") << songRated(1e308) << PlayerAnswers { song, {}, {} };
    QTest::newRow("rating infinite") << songRated(qInf()) << PlayerAnswers { song, {}, {} };
    QTest::newRow("rating not a number") << songRated(qQNaN()) << PlayerAnswers { song, {}, {} };
    QTest::newRow("rating negative") << songRated(-0.4) << PlayerAnswers { song, {}, {} };
    QTest::newRow("rating minus infinite") << songRated(-qInf()) << PlayerAnswers { song, {}, {} };
    // Text is not parsed as a number.
    QTest::newRow("rating as text") << songRated(QStringLiteral("0.8")) << PlayerAnswers { song, {}, {} };

    // Texts are cut where they enter, just past the longest the display shows.
    const qsizetype limit = MprisPlayers::textLimit;
    // One short of the limit, the title passes unchanged; the next row's 4 M characters come back
    // cut to exactly `limit`.
    const QString longest(limit - 1, u'a');
    QTest::newRow("longest shown title") << QVariantMap { { title, longest } } << PlayerAnswers { longest, {}, {} };
    QTest::newRow("title of 4 M characters")
        << QVariantMap { { title, QString(4'000'000, u'a') } } << PlayerAnswers { QString(limit, u'a'), {}, {} };
    // By code point: the cut text is as long on the display as the whole.
    const QString note = QStringLiteral("\U0001F3B5");
    // Each note is a surrogate pair, two UTF-16 units, so the expected title is 2 × limit units
    // long: the cut counts code points, not QChars.
    QTest::newRow("title outside the BMP")
        << QVariantMap { { title, note.repeated(40'000) } } << PlayerAnswers { note.repeated(limit), {}, {} };
    // An artist sent as one string is cut the same way as a title.
    QTest::newRow("artist as one string of 4 M characters") << QVariantMap { { title, song },
        { artist, QString(4'000'000, u'b') } } << PlayerAnswers { song, QString(limit, u'b'), {} };
    // The expected artist is the full join with ", " cut to `limit`, so the cut falls inside an
    // artist's name.
    const QStringList manyArtists(100'000, QStringLiteral("Artist"));
    QTest::newRow("100 000 artists") << QVariantMap { { title, song }, { artist, manyArtists } }
                                     << PlayerAnswers { song, manyArtists.join(u", "_s).left(limit), {} };
    // What the display does not use is skipped, however large.
    QTest::newRow("unused entries of 4 M characters") << QVariantMap { { title, song },
        { u"xesam:comment"_s, QStringList { QString(4'000'000, u'd') } }, { u"xesam:asText"_s, QString(4'000'000, u'e') } }
                                                      << PlayerAnswers { song, {}, {} };
    // "A, " plus c's up to the limit. B lies past the cut and is not in the answer.
    QTest::newRow("one artist of 4 M characters among others")
        << QVariantMap { { title, song }, { artist, QStringList { u"A"_s, QString(4'000'000, u'c'), u"B"_s } } }
        << PlayerAnswers { song, (u"A, "_s + QString(limit, u'c')).left(limit), {} };
}

// The wait for current() starts only once the scan is done; each row's metadata sits on a fresh
// fake.
void TestMpris::metadataIsRead()
{
    QFETCH(QVariantMap, metadata);
    QFETCH(PlayerAnswers, answers);
    QVERIFY(startFake(QStringLiteral("a"), QStringLiteral("Playing"), metadata)->isRegistered());

    MprisPlayers players;
    QTRY_VERIFY(players.isScanDone());
    // A sanitized build moving 8 MB on a busy machine may answer late.
    QTRY_COMPARE_WITH_TIMEOUT(players.current(), answers, 10000);
}

// Rows where the same userRating is read differently depending on the player's bus name.
void TestMpris::ratingByPlayerKind_data()
{
    // A player's bus name after "org.mpris.MediaPlayer2.", its
    // xesam:userRating (none when invalid) and the rating answered.
    QTest::addColumn<QString>("player");
    QTest::addColumn<QVariant>("userRating");
    QTest::addColumn<QString>("rating");

    // Quod Libet sends its default rating for a track nobody rated.
    QTest::newRow("Quod Libet, unrated") << u"quodlibet"_s << QVariant(0.5) << QString();
    // Scaled as in metadataIsRead: 0.75 is 3.75 stars, which rounds to 4 stars, "80"; only Quod
    // Libet's 0.5 counts as unrated.
    QTest::newRow("Quod Libet, rated lowest") << u"quodlibet"_s << QVariant(0.0) << u"0"_s;
    QTest::newRow("Quod Libet, rated 3 of 4") << u"quodlibet"_s << QVariant(0.75) << u"80"_s;
    QTest::newRow("Quod Libet, rated highest") << u"quodlibet"_s << QVariant(1.0) << u"100"_s;
    // The others send 0, a negative value or nothing for an unrated track;
    // 0.5 is a rating of their own.
    QTest::newRow("Rhythmbox, unrated") << u"rhythmbox"_s << QVariant(0.0) << u"0"_s;
    // For the others, 0.5 is 2.5 stars, which rounds to 3 stars, "60".
    QTest::newRow("Rhythmbox, rated") << u"rhythmbox"_s << QVariant(0.5) << u"60"_s;
    QTest::newRow("Elisa, rated") << u"elisa"_s << QVariant(0.5) << u"60"_s;
    QTest::newRow("Clementine, unrated") << u"clementine"_s << QVariant(-1.0) << QString();
    QTest::newRow("Strawberry, unrated") << u"strawberry"_s << QVariant() << QString();
    // A name with a dotted instance suffix is handled like any other player.
    QTest::newRow("VLC with an instance suffix") << u"vlc.instance4711"_s << QVariant(0.5) << u"60"_s;
    // Its 0.5 is kept as a rating, so the Quod Libet case is not a plain prefix test on the bus
    // name.
    QTest::newRow("another player whose name begins alike") << u"quodlibetfan"_s << QVariant(0.5) << u"60"_s;
}

// An invalid userRating column leaves the key out of the metadata entirely, as in the Strawberry
// row.
void TestMpris::ratingByPlayerKind()
{
    QFETCH(QString, player);
    QFETCH(QVariant, userRating);
    QFETCH(QString, rating);
    QVariantMap metadata { { QStringLiteral("xesam:title"), QStringLiteral("Song") } };
    if (userRating.isValid())
        metadata.insert(QStringLiteral("xesam:userRating"), userRating);
    QVERIFY(startFake(player, QStringLiteral("Playing"), metadata)->isRegistered());

    MprisPlayers players;
    // The braces sit in parentheses because their commas would otherwise split the macro
    // arguments.
    QTRY_COMPARE(players.current(), (PlayerAnswers { QStringLiteral("Song"), {}, rating }));
}

// Tracing "both playing: the one that played again": a and b play, and b, the later, leads. Then a
// pauses, leaving b. Then a plays again, and as the latest to start playing, a leads. In the last
// row, a's second Playing is no change, so b stays.
void TestMpris::playerIsChosenByStatus_data()
{
    // Each step is "player:status"; a player's first step starts it with its
    // own track. The answers are those of the player named last, or empty.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one paused") << QStringList { u"a:Paused"_s } << u"a"_s;
    // A status other than Playing or Paused leaves the player out of the choice.
    QTest::newRow("stopped counts as none") << QStringList { u"a:Stopped"_s } << QString();
    QTest::newRow("unknown status counts as none") << QStringList { u"a:Buffering"_s } << QString();
    QTest::newRow("playing beats paused") << QStringList { u"a:Playing"_s, u"b:Paused"_s } << u"a"_s;
    QTest::newRow("playing beats a later paused") << QStringList { u"a:Paused"_s, u"b:Playing"_s } << u"b"_s;
    QTest::newRow("paused beats stopped") << QStringList { u"a:Stopped"_s, u"b:Paused"_s } << u"b"_s;
    QTest::newRow("both playing: the later") << QStringList { u"a:Playing"_s, u"b:Playing"_s } << u"b"_s;
    QTest::newRow("both playing: the one that played again")
        << QStringList { u"a:Playing"_s, u"b:Playing"_s, u"a:Paused"_s, u"a:Playing"_s } << u"a"_s;
    QTest::newRow("the only player playing pauses")
        << QStringList { u"a:Paused"_s, u"b:Playing"_s, u"b:Paused"_s } << u"b"_s;
    QTest::newRow("playing one stops") << QStringList { u"a:Paused"_s, u"b:Playing"_s, u"b:Stopped"_s } << u"a"_s;
    QTest::newRow("same status again is no change")
        << QStringList { u"a:Playing"_s, u"b:Playing"_s, u"a:Playing"_s } << u"b"_s;
}

// The spy is set up after the scan, so the scan's own change signals are not counted.
void TestMpris::playerIsChosenByStatus()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, chosen);
    MprisPlayers players;
    QTRY_VERIFY(players.isScanDone());
    QSignalSpy changed(&players, &MprisPlayers::changed);

    QHash<QString, FakePlayer *> fakes;
    for (const QString &step : std::as_const(steps)) {
        // The name is the part before the colon, the status the part after it.
        const QString name = step.section(QLatin1Char(':'), 0, 0);
        const QString status = step.section(QLatin1Char(':'), 1);
        // A player's first step starts a fake with its own track; later steps only announce a new
        // status.
        if (fakes.contains(name))
            fakes.value(name)->changeStatus(status);
        else
            fakes.insert(name, startFake(name, status, trackOf(name)));
        // One step at a time, so that "later" means later for the players too.
        QTRY_COMPARE(changed.size(), 1);
        // Cleared so that the next step again waits for exactly one change.
        changed.clear();
    }
    // An empty `chosen` expects all-empty answers.
    QCOMPARE(players.current(), chosen.isEmpty() ? PlayerAnswers {} : answersOf(chosen));
}

// Covers both ways a track change arrives: with its value, and only named as invalidated, which
// MprisPlayers must follow up by asking. Empty metadata then empties the answers even though the
// player still plays.
void TestMpris::trackChangeIsSeen()
{
    FakePlayer *fake = startFake(QStringLiteral("a"), QStringLiteral("Playing"), trackOf(QStringLiteral("a")));
    MprisPlayers players;
    QTRY_COMPARE(players.current(), answersOf(QStringLiteral("a")));

    fake->changeMetadata(trackOf(QStringLiteral("next")));
    QTRY_COMPARE(players.current(), answersOf(QStringLiteral("next")));
    fake->invalidateMetadata(trackOf(QStringLiteral("third")));
    QTRY_COMPARE(players.current(), answersOf(QStringLiteral("third")));
    fake->changeMetadata({});
    QTRY_COMPARE(players.current(), PlayerAnswers {});
}

// The silent player claims Playing, yet its status never arrives, so the paused "b" is the player
// chosen.
void TestMpris::silentPlayerDelaysNothing()
{
    startFake(QStringLiteral("silent"), QStringLiteral("Playing"), trackOf(QStringLiteral("silent")),
        FakePlayer::NeverAnswers);
    FakePlayer *other = startFake(QStringLiteral("b"), QStringLiteral("Paused"), trackOf(QStringLiteral("b")));

    // The scan waits for the silent player only as long as a call may take.
    MprisPlayers players;
    QSignalSpy scanDone(&players, &MprisPlayers::scanDone);
    // Straight after construction the scan is still running; the scan is asynchronous.
    QVERIFY(!players.isScanDone());
    // The scan ends once the silent player's call has timed out, and not before.
    QTRY_VERIFY_WITH_TIMEOUT(players.isScanDone(), MprisPlayers::callTimeoutMs * 10);
    QCOMPARE(scanDone.size(), 1);
    QCOMPARE(players.current(), answersOf(QStringLiteral("b")));

    // Another silent one showing up while the other plays on.
    startFake(QStringLiteral("silent2"), QStringLiteral("Playing"), trackOf(QStringLiteral("silent2")),
        FakePlayer::NeverAnswers);
    // The new silent player must not delay this update, and it must not start a second scanDone.
    other->changeStatus(QStringLiteral("Playing"));
    other->changeMetadata(trackOf(QStringLiteral("next")));
    QTRY_COMPARE(players.current(), answersOf(QStringLiteral("next")));
    QCOMPARE(scanDone.size(), 1);
}

// The first row answers 300 ms after the call timeout, so the scan has already given up waiting.
void TestMpris::lateAnswerIsTaken_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("trackChanges");
    QTest::newRow("after the scan") << MprisPlayers::callTimeoutMs + 300 << false;
    QTest::newRow("after 2 s") << 2000 << false;
    QTest::newRow("after 2 s, having changed its track meanwhile") << 2000 << true;
}

// The scan ends without the answer, and the answer, when it comes, must still be used.
void TestMpris::lateAnswerIsTaken()
{
    QFETCH(int, delayMs);
    QFETCH(bool, trackChanges);
    FakePlayer *fake = startFake(QStringLiteral("late"), QStringLiteral("Playing"), trackOf(QStringLiteral("a")));
    // Set before MprisPlayers exists, so that the scan's own GetAll is the one delayed.
    fake->answerAfter(delayMs);

    // The scan does not wait for it.
    MprisPlayers players;
    // Until the answer comes, nothing is known of the player, so it answers empty.
    QTRY_VERIFY_WITH_TIMEOUT(players.isScanDone(), MprisPlayers::callTimeoutMs * 2);
    QCOMPARE(players.current(), PlayerAnswers {});
    // A signal carrying only the track: its status comes from the answer.
    if (trackChanges)
        fake->changeMetadata(trackOf(QStringLiteral("b")));
    // The late answer is built when it is sent, so with trackChanges it already carries track "b"
    // together with the status that the signal lacked.
    QTRY_COMPARE_WITH_TIMEOUT(players.current(), answersOf(trackChanges ? u"b"_s : u"a"_s), delayMs + 2000);
    // Its one request was answered; it was not asked again.
    QCOMPARE(fake->requests(), 1);
}

// After the first unanswered request, no signal may add another, and nothing may retry within
// twice the first retry delay.
void TestMpris::silentPlayerIsNotFlooded()
{
    FakePlayer *silent = startFake(QStringLiteral("silent"), QStringLiteral("Playing"),
        trackOf(QStringLiteral("silent")), FakePlayer::NeverAnswers);
    MprisPlayers players;
    QTRY_VERIFY_WITH_TIMEOUT(players.isScanDone(), MprisPlayers::callTimeoutMs * 10);
    // Its signals, with values or only naming what changed, add no request
    // while one is open, and nothing asks again while it may still answer.
    for (int i = 0; i < 50; ++i) {
        // The status alternates, so every one of the 100 signals is a real change.
        silent->changeStatus(i % 2 ? QStringLiteral("Playing") : QStringLiteral("Paused"));
        silent->invalidateMetadata(trackOf(QStringLiteral("silent")));
    }
    QTest::qWait(MprisPlayers::firstRetryMs * 2);
    QCOMPARE(silent->requests(), 1);
}

// Checks that a flood of invalidations is asked about at most about once per minimumAskIntervalMs.
void TestMpris::floodOfSignalsIsAskedAFewTimes()
{
    FakePlayer *fake = startFake(QStringLiteral("a"), QStringLiteral("Playing"), trackOf(QStringLiteral("a")));
    MprisPlayers players;
    QTRY_COMPARE(players.current(), answersOf(QStringLiteral("a")));
    // The one request so far is the one made for the first answer.
    QCOMPARE(fake->requests(), 1);

    // 100 signals every 20 ms for a second, each only naming the metadata
    // as changed, the last one with a track of its own.
    QElapsedTimer clock;
    clock.start();
    for (int batch = 0; batch < 50; ++batch) {
        for (int i = 0; i < 100; ++i)
            fake->invalidateMetadata(trackOf(batch == 49 && i == 99 ? u"last"_s : u"flood"_s));
        QTest::qWait(20);
    }
    QTRY_COMPARE(players.current(), answersOf(QStringLiteral("last")));
    const double seconds = clock.elapsed() / 1000.0;
    // One request for the first answer, one per interval of elapsed time, plus 2 to spare. If the
    // interval were 200 ms and 1.2 s had passed, 1 + 6 + 2 = 9 requests would be allowed.
    const int allowed = 1 + int(seconds * 1000 / MprisPlayers::minimumAskIntervalMs) + 2;
    QVERIFY2(fake->requests() <= allowed,
        qPrintable(u"%1 requests in %2 s"_s.arg(fake->requests()).arg(seconds)));
}

void TestMpris::noBusMeansNoPlayers()
{
    // A connection looked up by a name that was never connected is not connected. The scan is then
    // done at once, with no players.
    MprisPlayers players(QDBusConnection(QStringLiteral("not connected")));
    QVERIFY(players.isScanDone());
    QCOMPARE(players.current(), PlayerAnswers {});
}

// Builds a tagged audio file in the temporary directory; realPlayers treats an empty path as
// failure.
QString TestMpris::tagged(const QString &name, const QString &title, const QString &artist)
{
    return taggedTrack(QDir(m_dir.path()), name, title, artist);
}

// Calls the namespace-scope startMpv through "::", because inside this member the plain name would
// find the member itself. The process is kept for cleanup.
QProcess *TestMpris::startMpv(const QString &file, const QStringList &extraOptions)
{
    auto mpv = std::make_unique<QProcess>();
    ::startMpv(*mpv, file, extraOptions);
    m_mpvs.push_back(std::move(mpv));
    return m_mpvs.back().get();
}

// Two mpv instances on the test bus, one started paused and one playing, each with a file of known
// tags.
void TestMpris::realPlayers()
{
    for (const char *tool : { "mpv", "sox" })
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
    QVERIFY2(QFile::exists(QStringLiteral("/usr/lib/mpv-mpris/mpris.so")), "mpv-mpris is not installed");
    const QString other = tagged(QStringLiteral("other.ogg"), QStringLiteral("Other Song"), QStringLiteral("Someone"));
    const QString blue = tagged(QStringLiteral("blue.ogg"), QStringLiteral("Blue Morning"), QStringLiteral("Björk"));
    QVERIFY(!other.isEmpty() && !blue.isEmpty());
    // mpv gives no rating.
    const PlayerAnswers otherSong { QStringLiteral("Other Song"), QStringLiteral("Someone"), {} };
    const PlayerAnswers blueMorning { QStringLiteral("Blue Morning"), QStringLiteral("Björk"), {} };

    MprisPlayers players;
    QTRY_VERIFY(players.isScanDone());
    QCOMPARE(players.current(), PlayerAnswers {});

    // Players that start later are found; the playing one wins.
    QProcess *paused = startMpv(other, { QStringLiteral("--pause") });
    // Generous timeouts, because mpv and its plugin take time to appear on the bus.
    QTRY_COMPARE_WITH_TIMEOUT(players.current(), otherSong, 15000);
    QProcess *playing = startMpv(blue, {});
    QTRY_COMPARE_WITH_TIMEOUT(players.current(), blueMorning, 15000);

    // Players that run before are there once the scan is done.
    MprisPlayers later;
    QTRY_VERIFY(later.isScanDone());
    QCOMPARE(later.current(), blueMorning);

    // A player that quits is forgotten.
    playing->kill();
    QTRY_COMPARE(players.current(), otherSong);
    paused->kill();
    QTRY_COMPARE(players.current(), PlayerAnswers {});
}

QTEST_MAIN(TestMpris)
#include "test_mpris.moc"
