// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/mdlglobal.h"
#include "nowplaying/trackchange.h"
#include "nowplaying/trackview.h"
#include "scriptfixture.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace nowplaying;

// What a track tick shows, in order, through a recording view: no main
// window is ever created here. The player's answers come from the user's
// scripts, which print the contents of their answer files.
class TestTrackChange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void newTrackIsShownWithItsStars_data();
    void newTrackIsShownWithItsStars();
    void unchangedTrackShowsNothing();
    void tickWithoutAViewStillTakesTheTrack();
    void viewRemovedDuringATickIsLeftAlone();

private:
    QString scriptFolder() const { return m_config.filePath(QStringLiteral("klangfeld/scripts")); }
    void answer(const QByteArray &title, const QByteArray &artist, const QByteArray &rating)
    {
        QVERIFY(writeTrackAnswers(scriptFolder(), title, artist, rating));
    }
    int ratingQueries() const { return ::ratingQueries(scriptFolder()); }

    QTemporaryDir m_config;
};

void TestTrackChange::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    QVERIFY(QDir().mkpath(scriptFolder()));
}

void TestTrackChange::init()
{
    mdlGlobal = {};
    QVERIFY(writeTrackScripts(scriptFolder()));
    QFile::remove(scriptFolder() + QStringLiteral("/rating.log"));
}

void TestTrackChange::newTrackIsShownWithItsStars_data()
{
    QTest::addColumn<QByteArray>("rating");
    QTest::addColumn<QStringList>("stars"); // the calls after the stars are stopped and shown

    const QString hidden = QStringLiteral("show stars 0");
    const QString play = QStringLiteral("play stars");
    const auto movie = [](int stars) { return QStringLiteral("stars movie %1").arg(stars); };
    QTest::newRow("none") << QByteArray() << QStringList { hidden, movie(1) };
    QTest::newRow("0") << QByteArray("0") << QStringList { hidden, movie(1) };
    QTest::newRow("not a number") << QByteArray("five") << QStringList { hidden, movie(1) };
    QTest::newRow("20") << QByteArray("20") << QStringList { movie(1), play };
    QTest::newRow("40") << QByteArray("40\n") << QStringList { movie(2), play };
    QTest::newRow("60.9 drops the fraction") << QByteArray("60.9") << QStringList { movie(3), play };
    QTest::newRow("80") << QByteArray("80") << QStringList { movie(4), play };
    QTest::newRow("100") << QByteArray("100") << QStringList { movie(5), play };
    // Out of the steps of 20 the movie stays as it was.
    QTest::newRow("50") << QByteArray("50") << QStringList { play };
    QTest::newRow("120") << QByteArray("120") << QStringList { play };
    QTest::newRow("-20") << QByteArray("-20") << QStringList();
}

// Busy first, the title in quotes and the artist, both trimmed, the stars,
// and busy off last.
void TestTrackChange::newTrackIsShownWithItsStars()
{
    QFETCH(QByteArray, rating);
    QFETCH(QStringList, stars);
    RecordingTrackView view;
    const platform::Installed<TrackView> shown = trackView.install(&view);
    answer("(Blue Morning)", " Quiet Harbour ", rating);

    QCoro::waitFor(MakeTitel());

    const QStringList expected = QStringList { QStringLiteral("busy 1"), QStringLiteral("title \"BLUE MORNING\""),
        QStringLiteral("artist QUIET HARBOUR"), QStringLiteral("stop stars"), QStringLiteral("show stars 1") }
        + stars + QStringList { QStringLiteral("busy 0") };
    QCOMPARE(view.calls, expected);
}

void TestTrackChange::unchangedTrackShowsNothing()
{
    RecordingTrackView view;
    const platform::Installed<TrackView> shown = trackView.install(&view);
    answer("Song", "Artist", "40");
    QCoro::waitFor(MakeTitel());
    QCOMPARE(view.calls.value(0), QStringLiteral("busy 1"));

    view.calls.clear();
    answer("SONG", "artist", "100");
    QCoro::waitFor(MakeTitel());
    QCOMPARE(view.calls, QStringList());
    QCOMPARE(ratingQueries(), 1);

    answer("Song", "Other Artist", "100");
    QCoro::waitFor(MakeTitel());
    QCOMPARE(view.calls.value(2), QStringLiteral("artist OTHER ARTIST"));
}

// With no window the tick still takes the track, so a window that comes
// later is not rewritten until the track changes.
void TestTrackChange::tickWithoutAViewStillTakesTheTrack()
{
    QVERIFY(!trackView.provider());
    answer("Song", "Artist", "60");

    QCoro::waitFor(MakeTitel());

    QCOMPARE(mdlGlobal.CurSong, QStringLiteral("SONG"));
    QCOMPARE(mdlGlobal.CurInterpret, QStringLiteral("ARTIST"));
    QCOMPARE(mdlGlobal.LastSong, QStringLiteral("ARTIST - SONG"));

    RecordingTrackView view;
    const platform::Installed<TrackView> shown = trackView.install(&view);
    QCoro::waitFor(MakeTitel());
    QCOMPARE(view.calls, QStringList());
}

// The view goes while the tick waits for the rating: the rest of the tick
// finds none and calls the old one no more.
void TestTrackChange::viewRemovedDuringATickIsLeftAlone()
{
    const QString running = scriptFolder() + QStringLiteral("/running");
    QFile::remove(running);
    QVERIFY(writeScript(scriptFolder() + QStringLiteral("/169"), "touch \"${0%/*}/running\"; sleep 0.5; echo 60"));
    answer("Song", "Artist", "");
    RecordingTrackView view;
    std::optional<platform::Installed<TrackView>> shown;
    shown.emplace(trackView, &view);
    QTimer removeWhileItRuns;
    connect(&removeWhileItRuns, &QTimer::timeout, this, [&] {
        if (QFile::exists(running))
            shown.reset();
    });
    removeWhileItRuns.start(10);

    QCoro::waitFor(MakeTitel());

    QVERIFY(!shown);
    QCOMPARE(view.calls,
        (QStringList { QStringLiteral("busy 1"), QStringLiteral("title \"SONG\""), QStringLiteral("artist ARTIST") }));
}

QTEST_MAIN(TestTrackChange)
#include "test_trackchange.moc"
