// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app.h"
#include "app/mdlglobal.h"
#include "display/artwork.h"
#include "display/displaystyle.h"
#include "display/frmmain.h"
#include "klangfeld_version.h"
#include "platform/base/async.h"
#include "platform/base/speech.h"
#include "platform/gui/controls.h"
#include "platform/gui/design.h"
#include "platform/gui/drawcontrol.h"
#include "settings_ui/frmsettings.h"
#include "support/fakes.h"
#include "support/testwindows.h"

#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

namespace {

// Shorthand for the size of the main window's content area, which the resize tests poll with
// QTRY_COMPARE until it reports the size they asked for.
QSize contentSize()
{
    return platform::design::contentSize(frmMain());
}

// Gives the display labels the lettering that labelsTextAndFont and the first styling row expect:
// 55 pixels and the integer 0xFF0000 (16711680), which both tests expect to show as Qt::red.
void setFirstRunLettering()
{
    mdlGlobal.Schriftart = QStringLiteral("Arial");
    mdlGlobal.Schriftgroesse = QStringLiteral("55");
    mdlGlobal.Schriftfarbe = platform::Variant(qint32(0xFF0000));
}

} // namespace

// Each test function, and each row of a data-driven one, gets a fresh App and main window from
// init and loses them in cleanup, so no state carries over through the windows. mdlGlobal is reset
// too; the spoken list is cleared.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cleanupTestCase();

    // Each *_data slot fills a table; QtTest runs the slot of the same name once per row, with
    // init and cleanup around every row.
    void controlsInCreationOrder_data();
    void controlsInCreationOrder();
    void labelsTextAndFont_data();
    void labelsTextAndFont();
    void timers_data();
    void timers();
    void menuBar();
    void artworkLoadsOnceAndIsCached();
    void starMoviesPlayTheFileFrameByFrame_data();
    void starMoviesPlayTheFileFrameByFrame();

    void layoutRule_data();
    void layoutRule();
    void resizeEmptiesLastSong();
    void versionInTitleOnce();

    void ctrlFGoesFullScreenAfterItsTimer();
    void maximizeArmsTheFullScreenTimer();
    void keysWithoutCtrlDoNothing();
    void ctrlSSpeaksTheTrack();
    void settingsCommandLeavesFullScreen();
    void fullScreenShowsTheDisplayOnly();
    void keyCommandsWorkWithTheMenuBarHidden_data();
    void keyCommandsWorkWithTheMenuBarHidden();

    void styling_data();
    void styling();
    void longTitleShrinksToFitItsLabel_data();
    void longTitleShrinksToFitItsLabel();
    void stylingTwiceEqualsOnce();
    void hugeTypeSizesStillDrawLetters_data();
    void hugeTypeSizesStillDrawLetters();

private:
    // Made in init and deleted in cleanup, after the windows it holds.
    App *m_app = nullptr;
    RecordingSpeech m_speech;
    // Declared after m_speech, so m_speech is already built when this initialiser installs it as
    // platform::voice. The tests then read what would have been spoken from m_speech.spoken
    // instead of hearing it.
    const platform::Installed<platform::Speech> m_speechShown = platform::voice.install(&m_speech);
};

// Globals are reset and the lettering set before the App is made, since labelsTextAndFont finds
// these values on the labels without calling Settings2Anzeige.
void TestMainWindow::init()
{
    mdlGlobal = {};
    setFirstRunLettering();
    m_app = new App;
    m_speech.spoken.clear();
    // Geometry checks, key events and grabs all need the window really shown; init fails if it
    // never is.
    QVERIFY(QTest::qWaitForWindowExposed(frmMain()));
}

// The windows go before the App they were made under; delete on a null pointer does nothing, so a
// test that never opened one is fine.
void TestMainWindow::cleanup()
{
    delete existingFrmMain();
    delete frmSettings();
    delete m_app;
}

// As the program does when it quits: the settings window the last cleanup
// made and deleted left its font list's wait behind.
void TestMainWindow::cleanupTestCase()
{
    platform::endAllWaits();
}

// An empty parent means the central widget. Geometry is in central-widget coordinates even for the
// globe's child labels, e.g. lblSeeModeNick at (526, 359) lies 26 right of and 11 below the
// globe's corner at (500, 348).
void TestMainWindow::controlsInCreationOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry"); // window coordinates, after the layout rule at 800 × 600
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("Working") << "Working"
                             << "" << QRect(777, 4, 16, 16) << false << true;
    QTest::newRow("MovieStar") << "MovieStar"
                               << "" << QRect(0, 380, 430, 240) << true << false;
    QTest::newRow("lblAnzeige01") << "lblAnzeige01"
                                  << "" << QRect(20, 30, 760, 150) << true << true;
    QTest::newRow("lblAnzeige02") << "lblAnzeige02"
                                  << "" << QRect(20, 185, 760, 150) << true << true;
    QTest::newRow("imgGlobus") << "imgGlobus"
                               << "" << QRect(500, 348, 300, 272) << true << true;
    QTest::newRow("lblSeeModeNick") << "lblSeeModeNick"
                                    << "imgGlobus" << QRect(526, 359, 260, 20) << true << true;
    QTest::newRow("lblSeeModeInterpret") << "lblSeeModeInterpret"
                                         << "imgGlobus" << QRect(526, 427, 260, 20) << true << true;
    QTest::newRow("lblSeeModeTitel") << "lblSeeModeTitel"
                                     << "imgGlobus" << QRect(526, 391, 260, 20) << true << true;
    QTest::newRow("lblSeeModeLabelVon") << "lblSeeModeLabelVon"
                                        << "imgGlobus" << QRect(547, 410, 240, 20) << true << true;
    QTest::newRow("lblSeeModeLabelBenutzernformationen") << "lblSeeModeLabelBenutzernformationen"
                                                         << "imgGlobus" << QRect(526, 477, 260, 20) << true << true;
    QTest::newRow("lblSeeModeOrt") << "lblSeeModeOrt"
                                   << "imgGlobus" << QRect(526, 509, 260, 20) << true << true;
    QTest::newRow("lblSeeModeLand") << "lblSeeModeLand"
                                    << "imgGlobus" << QRect(526, 529, 260, 20) << true << true;
    QTest::newRow("lblSeeModeAIMNick") << "lblSeeModeAIMNick"
                                       << "imgGlobus" << QRect(526, 561, 260, 20) << true << true;
}

// Checks one control per row: its parent, its place, its own hidden flag and its enabled state.
void TestMainWindow::controlsInCreationOrder()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);

    QWidget *content = frmMain()->centralWidget();
    auto *control = content->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent.isEmpty() ? content->objectName() : parent);
    // mapTo turns a globe child's position into central-widget coordinates, so every row compares
    // in the same frame.
    QCOMPARE(QRect(control->mapTo(content, QPoint(0, 0)), control->size()), geometry);
    // isHidden reads the control's own flag, independent of whether its parents are shown, unlike
    // isVisible.
    QCOMPARE(!control->isHidden(), visible);
    QCOMPARE(control->isEnabled(), enabled);

    // Creation order is stacking order: every control listed before this one
    // among its siblings was created before it.
    const QStringList order = { QStringLiteral("Working"), QStringLiteral("MovieStar"), QStringLiteral("lblAnzeige01"),
        QStringLiteral("lblAnzeige02"), QStringLiteral("imgGlobus") };
    // Only rows whose parent is the central widget check the sibling order. children() lists every
    // QObject child, so any extra child, named or not, would also fail this comparison.
    if (parent.isEmpty()) {
        QStringList siblings;
        for (QObject *child : content->children())
            siblings << child->objectName();
        QCOMPARE(siblings, order);
    }
}

// The globe's labels have fixed white lettering, while lblAnzeige01 carries the first-run
// lettering from init: 55 pixels, bold, red, centred and wrapping.
void TestMainWindow::labelsTextAndFont_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<bool>("wraps");

    QTest::newRow("lblSeeModeNick") << "lblSeeModeNick" << 15 << true << QColor(Qt::white) << false << false;
    QTest::newRow("lblSeeModeLabelVon") << "lblSeeModeLabelVon" << 12 << false << QColor(Qt::white) << false << false;
    QTest::newRow("lblSeeModeOrt") << "lblSeeModeOrt" << 15 << false << QColor(Qt::white) << false << false;
    QTest::newRow("lblAnzeige01") << "lblAnzeige01" << 55 << true << QColor(Qt::red) << true << true;
}

void TestMainWindow::labelsTextAndFont()
{
    QFETCH(QString, name);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QColor, color);
    QFETCH(bool, centred);
    QFETCH(bool, wraps);
    auto *label = frmMain()->findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->font().pixelSize(), pixelSize);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->palette().color(QPalette::WindowText), color);
    QCOMPARE(bool(label->alignment() & Qt::AlignHCenter), centred);
    QCOMPARE(label->wordWrap(), wraps);
    QVERIFY(!platform::autoDeactivate(label));
    // The globe's labels start empty; the display label starts with three dots.
    if (name.startsWith(QStringLiteral("lblSeeMode")))
        QVERIFY(label->text().isEmpty());
    else
        QCOMPARE(label->text(), QStringLiteral("..."));
}

// Mode 0 is ModeTimer::Off: keysWithoutCtrlDoNothing sees tmr2FullScreen Off when nothing has
// armed it, the state this table gives as 0.
void TestMainWindow::timers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("period");
    QTest::newRow("track") << "tmrGetCurData" << 2 << 3000;
    QTest::newRow("full screen") << "tmr2FullScreen" << 0 << 1300;
    QTest::newRow("exchange") << "tmrExchange" << 2 << 15000;
}

void TestMainWindow::timers()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(int, period);
    auto *timer = frmMain()->findChild<platform::ModeTimer *>(name);
    QVERIFY(timer);
    QCOMPARE(timer->mode(), mode);
    QCOMPARE(timer->period(), period);
}

// The File menu holds exactly these two actions in this order; keyCommandsWorkWithTheMenuBarHidden
// relies on the Ctrl+comma shortcut still firing with the bar hidden.
void TestMainWindow::menuBar()
{
    QCOMPARE(frmMain()->FileMenu()->title(), QStringLiteral("&File"));
    QCOMPARE(
        frmMain()->FileMenu()->actions(), (QList<QAction *> { frmMain()->mnuEinstellungen(), frmMain()->FileQuit() }));
    QCOMPARE(frmMain()->mnuEinstellungen()->text(), QStringLiteral("Einstellungen"));
    QCOMPARE(frmMain()->mnuEinstellungen()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QCOMPARE(frmMain()->FileQuit()->text(), QStringLiteral("Quit"));
    QCOMPARE(frmMain()->FileQuit()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// Equal cache keys mean the globe draws the very image weltkugel() returns, not a second load.
// Each star accessor must hand back the same movie pointer on every call.
void TestMainWindow::artworkLoadsOnceAndIsCached()
{
    QCOMPARE(weltkugel().size(), QSize(300, 272));
    QCOMPARE(static_cast<platform::Canvas *>(frmMain()->imgGlobus)->backdrop().cacheKey(), weltkugel().cacheKey());
    for (auto accessor : { Stars1, Stars2, Stars3, Stars4, Stars5 }) {
        platform::Movie *movie = accessor();
        QVERIFY(movie && movie->isValid());
        QCOMPARE(movie->currentImage().size(), QSize(430, 240));
        QVERIFY(movie->frameCount() > 1);
        QCOMPARE(accessor(), movie);
    }
    // At start the star area shows the fifth movie, standing still.
    QCOMPARE(frmMain()->MovieStar->movie(), Stars5());
    QVERIFY(!frmMain()->MovieStar->isPlaying());
}

// Each row pairs a movie accessor with the resource file it must reproduce.
void TestMainWindow::starMoviesPlayTheFileFrameByFrame_data()
{
    QTest::addColumn<platform::Movie *>("movie");
    QTest::addColumn<QString>("file");
    QTest::newRow("Stars1") << Stars1() << QStringLiteral(":/movies/170.gif");
    QTest::newRow("Stars3") << Stars3() << QStringLiteral(":/movies/172.gif");
    QTest::newRow("Stars5") << Stars5() << QStringLiteral(":/movies/168.gif");
}

// The frames are kept as patches over the one before: played, every step must
// show exactly the file's frame, in order and at the file's pace, also when
// the last turns back into the first, and report only where it changed.
void TestMainWindow::starMoviesPlayTheFileFrameByFrame()
{
    // First reads the file's own frames and delays to have something to compare each step against.
    QFETCH(platform::Movie *, movie);
    QFETCH(QString, file);
    QImageReader reader(file);
    QList<QImage> frames;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
        QCOMPARE(movie->frameDelay(int(frames.size())), reader.nextImageDelay());
        frames << frame.convertToFormat(QImage::Format_RGB32);
    }
    // Frame counts must match, so the modulo below wraps at the file's length.
    QCOMPARE(movie->frameCount(), frames.size());
    // The files are opaque, so their pictures are too, and a step is drawn as
    // a plain copy with nothing filled or blended beneath it.
    QCOMPARE(movie->currentImage().format(), QImage::Format_RGB32);

    // The track tick would stop the movie it shows.
    frmMain()->tmrGetCurData->setMode(platform::ModeTimer::Off);
    // Stopped and rewound, the movie starts from frame 0, and the first update reports frame 1.
    movie->stop();
    movie->rewind();
    QList<int> shown;
    QImage before = movie->currentImage().convertToFormat(QImage::Format_RGB32);
    // Rebuilds what a viewer would hold by pasting only the reported rectangle of the new picture
    // over the previous one. A step counts only if both the full picture and that patched copy
    // equal the file's frame, so a rectangle too small to cover the change records -1.
    connect(movie, &platform::Movie::updated, this, [&](const QRect &changed) {
        const QImage now = movie->currentImage().convertToFormat(QImage::Format_RGB32);
        QImage outside = before;
        QPainter(&outside).drawImage(changed.topLeft(), now.copy(changed));
        if (now == frames.at(movie->currentFrameNumber()) && outside == now)
            shown << movie->currentFrameNumber();
        else
            shown << -1;
        before = now;
    });
    movie->start();
    // Waits for more steps than frames, so at least one wrap from last to first is seen. With
    // three frames the record must read 1, 2, 0, 1.
    QTRY_VERIFY_WITH_TIMEOUT(shown.size() > frames.size(), 10000);
    movie->stop();
    disconnect(movie, &platform::Movie::updated, this, nullptr);
    for (qsizetype step = 0; step < shown.size(); ++step)
        QCOMPARE(shown.at(step), int((step + 1) % frames.size()));
    // Leaves the movie back on its first frame.
    movie->rewind();
}

// The rows follow these rules, with C++ integer division: title top = (h - 540) / 2, artist top =
// title top + 155, stars top = h - 220, globe at (w - 300, h - 252), title width = w - 40. At h =
// 65, (65 - 540) / 2 = -237.5 truncates toward zero to -237, not down to -238.
void TestMainWindow::layoutRule_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("title"); // left, top, width of lblAnzeige01
    QTest::addColumn<int>("artistTop");
    QTest::addColumn<int>("starsTop");
    QTest::addColumn<QPoint>("globe");

    QTest::newRow("800 x 600") << QSize(800, 600) << QRect(20, 30, 760, 150) << 185 << 380 << QPoint(500, 348);
    QTest::newRow("1024 x 768") << QSize(1024, 768) << QRect(20, 114, 984, 150) << 269 << 548 << QPoint(724, 516);
    QTest::newRow("odd height 601") << QSize(800, 601) << QRect(20, 30, 760, 150) << 185 << 381 << QPoint(500, 349);
    QTest::newRow("height 65 truncates toward zero")
        << QSize(800, 65) << QRect(20, -237, 760, 150) << -82 << -155 << QPoint(500, -187);
    QTest::newRow("height 64") << QSize(800, 64) << QRect(20, -238, 760, 150) << -83 << -156 << QPoint(500, -188);
    QTest::newRow("width 64") << QSize(64, 600) << QRect(20, 30, 24, 150) << 185 << 380 << QPoint(-236, 348);
}

// QTRY_COMPARE waits until the resize has landed before any geometry is read.
void TestMainWindow::layoutRule()
{
    QFETCH(QSize, size);
    QFETCH(QRect, title);
    QFETCH(int, artistTop);
    QFETCH(int, starsTop);
    QFETCH(QPoint, globe);

    FrmMain *window = frmMain();
    platform::design::setContentSize(window, size);
    QTRY_COMPARE(contentSize(), size);
    QCOMPARE(window->lblAnzeige01->geometry(), title);
    QCOMPARE(window->lblAnzeige02->geometry(), QRect(20, artistTop, title.width(), 150));
    QCOMPARE(window->MovieStar->geometry(), QRect(0, starsTop, 430, 240));
    QCOMPARE(window->imgGlobus->pos(), globe);
    // The busy indicator keeps its place whatever the size, even where the window is narrower than
    // its position.
    QCOMPARE(window->Working->geometry(), QRect(777, 4, 16, 16));
}

// Any content resize must clear the remembered last song.
void TestMainWindow::resizeEmptiesLastSong()
{
    mdlGlobal.LastSong = QStringLiteral("THE EXAMPLES - MORNING");
    platform::design::setContentSize(frmMain(), QSize(900, 700));
    QTRY_VERIFY(mdlGlobal.LastSong.isEmpty());
}

// A resize must leave the title as it was, with the version in it once rather than added again.
void TestMainWindow::versionInTitleOnce()
{
    const QString expected = QStringLiteral("K l a n g f e l d - %1.%2.%3")
                                 .arg(klangfeld::version::major)
                                 .arg(klangfeld::version::minor)
                                 .arg(klangfeld::version::patch);
    QCOMPARE(frmMain()->windowTitle(), expected);
    platform::design::setContentSize(frmMain(), QSize(700, 500));
    QTRY_COMPARE(contentSize(), QSize(700, 500));
    QCOMPARE(frmMain()->windowTitle(), expected);
}

// Sent by hand so the event can be inspected afterwards: the window must not accept it. Ctrl+F
// only arms the single-shot tmr2FullScreen, going full screen when it fires and switching it back
// Off.
void TestMainWindow::ctrlFGoesFullScreenAfterItsTimer()
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, QStringLiteral("\x06"));
    QApplication::sendEvent(frmMain(), &press);
    QVERIFY2(!press.isAccepted(), "the key must go on to Qt's own handling");
    QCOMPARE(frmMain()->tmr2FullScreen->mode(), int(platform::ModeTimer::Single));
    QVERIFY(!frmMain()->isFullScreen());
    QTRY_VERIFY_WITH_TIMEOUT(frmMain()->isFullScreen(), 5000);
    QCOMPARE(frmMain()->tmr2FullScreen->mode(), int(platform::ModeTimer::Off));

    // Ctrl+Shift+F counts too: the text comparison ignores letter case.
    QTest::keyClick(frmMain(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(frmMain()->tmr2FullScreen->mode(), int(platform::ModeTimer::Single));
}

// Maximising arms the same timer, so a maximised window also ends up full screen.
void TestMainWindow::maximizeArmsTheFullScreenTimer()
{
    frmMain()->showMaximized();
    QTRY_COMPARE(frmMain()->tmr2FullScreen->mode(), int(platform::ModeTimer::Single));
}

// Plain F and S, with their lower-case text, must neither arm the timer nor speak, though a song
// is set.
void TestMainWindow::keysWithoutCtrlDoNothing()
{
    mdlGlobal.CurSong = QStringLiteral("MORNING");
    for (Qt::Key key : { Qt::Key_F, Qt::Key_S }) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QKeySequence(key).toString().toLower());
        QApplication::sendEvent(frmMain(), &press);
        QVERIFY(!press.isAccepted());
    }
    QCOMPARE(frmMain()->tmr2FullScreen->mode(), int(platform::ModeTimer::Off));
    QVERIFY(m_speech.spoken.isEmpty());
}

// The first press speaks the song and artist joined by " by ". After mdlGlobal is emptied, the
// second still speaks the joining text alone, so empty fields are not skipped.
void TestMainWindow::ctrlSSpeaksTheTrack()
{
    mdlGlobal.CurSong = QStringLiteral("Morning");
    mdlGlobal.CurInterpret = QStringLiteral("The Examples");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    QApplication::sendEvent(frmMain(), &press);
    QVERIFY(!press.isAccepted());
    mdlGlobal = {};
    QTest::keyClick(frmMain(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_speech.spoken, (QStringList { QStringLiteral("Morning by The Examples"), QStringLiteral(" by ") }));
    QCOMPARE(frmMain()->tmr2FullScreen->mode(), int(platform::ModeTimer::Off));
}

// whenShown runs its callback once the settings window appears. The callback notes whether full
// screen was already left by then and cancels, so mnuEinstellungen_Action, awaited through
// QCoro::waitFor, returns false.
void TestMainWindow::settingsCommandLeavesFullScreen()
{
    frmMain()->showFullScreen();
    QTRY_VERIFY(frmMain()->isFullScreen());
    bool wasNormalWhenShown = false;
    whenShown([] { return static_cast<QWidget *>(frmSettings()); },
        [&](QWidget *settings) {
            wasNormalWhenShown = !frmMain()->isFullScreen();
            settings->findChild<platform::DrawControl *>(QStringLiteral("cmdCancel"))->click();
        });
    QCOMPARE(QCoro::waitFor(frmMain()->mnuEinstellungen_Action()), false);
    QVERIFY(wasNormalWhenShown);
    QVERIFY(frmMain()->menuBar()->isVisible());
    // The content size counts the bar that came back.
    QTRY_COMPARE(contentSize(), QSize(800, 600));
}

// In full screen the menu bar is hidden and the content fills the whole window. QRect::right() is
// left + width - 1, so the check puts the globe flush with the right edge.
void TestMainWindow::fullScreenShowsTheDisplayOnly()
{
    frmMain()->showFullScreen();
    QTRY_VERIFY(frmMain()->isFullScreen());
    QVERIFY(frmMain()->menuBar()->isHidden());
    QTRY_COMPARE(contentSize(), frmMain()->size());
    // The layout rule ran for the whole screen: the globe sits in its corner.
    QTRY_COMPARE(frmMain()->imgGlobus->geometry().right(), frmMain()->width() - 1);
    frmMain()->showNormal();
    QTRY_VERIFY(!frmMain()->isFullScreen());
    QVERIFY(frmMain()->menuBar()->isVisible());
    // Back to normal, the bar returns and the content is the window less the bar's height.
    QTRY_COMPARE(contentSize().height(), frmMain()->height() - frmMain()->menuBar()->height());
}

// Ctrl+S must keep the window full screen; Ctrl+comma must open the settings, which are cancelled
// again.
void TestMainWindow::keyCommandsWorkWithTheMenuBarHidden_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("opensTheSettings");
    QTest::newRow("Ctrl+S speaks") << int(Qt::Key_S) << false;
    QTest::newRow("Ctrl+comma opens the settings") << int(Qt::Key_Comma) << true;
}

// With the menu bar hidden, its shortcuts must still reach the window, which is made active first
// so the key click goes to it.
void TestMainWindow::keyCommandsWorkWithTheMenuBarHidden()
{
    QFETCH(int, key);
    QFETCH(bool, opensTheSettings);
    mdlGlobal.CurSong = QStringLiteral("Morning");
    mdlGlobal.CurInterpret = QStringLiteral("The Examples");
    frmMain()->showFullScreen();
    frmMain()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frmMain()));
    QTRY_VERIFY(frmMain()->isFullScreen());
    QVERIFY(frmMain()->menuBar()->isHidden());

    bool settingsShown = false;
    if (opensTheSettings) {
        whenShown([] { return static_cast<QWidget *>(frmSettings()); },
            [&](QWidget *settings) {
                settingsShown = true;
                settings->findChild<platform::DrawControl *>(QStringLiteral("cmdCancel"))->click();
            });
    }
    QTest::keyClick(frmMain(), Qt::Key(key), Qt::ControlModifier);
    if (opensTheSettings) {
        QTRY_VERIFY(settingsShown);
        QTRY_VERIFY(!frmSettings()->isVisible());
        QVERIFY(m_speech.spoken.isEmpty());
    } else {
        QCOMPARE(m_speech.spoken, QStringList { QStringLiteral("Morning by The Examples") });
        QVERIFY(frmMain()->isFullScreen());
    }
}

// The size string is read as a number and truncated: "12.9" gives 12. A colour may be an integer,
// a decimal string or a string with the &h prefix; "green" and an empty Variant both end up red in
// these rows.
void TestMainWindow::styling_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<platform::Variant>("color");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QColor>("expectedColor");
    QTest::newRow("first run") << "55" << platform::Variant(qint32(16711680)) << 55 << QColor(Qt::red);
    QTest::newRow("fraction truncated") << "12.9" << platform::Variant(QStringLiteral("16711680")) << 12
                                        << QColor(Qt::red);
    QTest::newRow("largest") << "70" << platform::Variant(QStringLiteral("&h000000FF")) << 70 << QColor(Qt::blue);
    QTest::newRow("unreadable colour") << "20" << platform::Variant(QStringLiteral("green")) << 20 << QColor(Qt::red);
    QTest::newRow("no colour") << "20" << platform::Variant() << 20 << QColor(Qt::red);
}

// Both display labels get the same family, size and colour, and restyling keeps their text.
void TestMainWindow::styling()
{
    QFETCH(QString, size);
    QFETCH(platform::Variant, color);
    QFETCH(int, pixelSize);
    QFETCH(QColor, expectedColor);
    mdlGlobal.Schriftgroesse = size;
    mdlGlobal.Schriftfarbe = color;
    Settings2Anzeige();
    for (QLabel *label : { frmMain()->lblAnzeige01, frmMain()->lblAnzeige02 }) {
        QCOMPARE(label->font().families().value(0), QStringLiteral("Arial"));
        QCOMPARE(label->font().pixelSize(), pixelSize);
        QCOMPARE(label->palette().color(QPalette::WindowText), expectedColor);
        QVERIFY(!platform::autoDeactivate(label));
        QCOMPARE(label->text(), QStringLiteral("..."));
    }
}

// The last row repeats "LA " 600 times, 1800 characters.
void TestMainWindow::longTitleShrinksToFitItsLabel_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("shrinks");
    QTest::newRow("short") << "\"BLUE MORNING\"" << false;
    QTest::newRow("many words") << "\"THE LONG AND WINDING ROAD THAT LEADS TO YOUR DOOR WILL NEVER DISAPPEAR\"" << true;
    QTest::newRow("one long word") << "\"SUPERCALIFRAGILISTICEXPIALIDOCIOUS\"" << true;
    QTest::newRow("hundreds of words") << QStringLiteral("LA ").repeated(600) << true;
}

// fittingPixelSize is the size at which the title, word-wrapped, fits the label's contents
// rectangle. It must be below 55 only for the long titles, and working it out must leave the
// label's own font at 55.
void TestMainWindow::longTitleShrinksToFitItsLabel()
{
    QFETCH(QString, title);
    QFETCH(bool, shrinks);
    auto *label = static_cast<platform::StaticText *>(frmMain()->lblAnzeige01);
    label->setText(title);
    const int size = label->fittingPixelSize();
    QCOMPARE(size < 55, shrinks);
    QFont fitted = label->font();
    fitted.setPixelSize(size);
    const QRect box = label->contentsRect();
    const QRect needed = QFontMetrics(fitted).boundingRect(box, int(label->alignment()) | Qt::TextWordWrap, title);
    QVERIFY(needed.width() <= box.width() && needed.height() <= box.height());
    QCOMPARE(label->font().pixelSize(), 55);
    label->grab(); // paints without trouble
}

// An unknown typeface and an unreadable size must still give a result that depends only on the
// settings, not on what the label held before.
void TestMainWindow::stylingTwiceEqualsOnce()
{
    mdlGlobal.Schriftart = QStringLiteral("No Such Typeface");
    mdlGlobal.Schriftgroesse = QStringLiteral("not a size");
    Settings2Anzeige();
    const QFont font = frmMain()->lblAnzeige01->font();
    const QPalette palette = frmMain()->lblAnzeige01->palette();
    Settings2Anzeige();
    QCOMPARE(frmMain()->lblAnzeige01->font(), font);
    QCOMPARE(frmMain()->lblAnzeige01->palette(), palette);
}

// The last row, 99999999999, is more than 2147483647, the largest 32-bit signed integer.
void TestMainWindow::hugeTypeSizesStillDrawLetters_data()
{
    QTest::addColumn<QString>("size");
    QTest::newRow("65535") << "65535";
    QTest::newRow("65536") << "65536";
    QTest::newRow("a million") << "1000000";
    QTest::newRow("beyond 32 bits") << "99999999999";
}

// A hand-edited size far beyond any screen shows the same letters as a size
// that merely outgrows the label: the title shrinks to fit either way.
void TestMainWindow::hugeTypeSizesStillDrawLetters()
{
    QFETCH(QString, size);
    QLabel *title = frmMain()->lblAnzeige01;
    title->setText(QStringLiteral("\"BLUE MORNING\""));
    mdlGlobal.Schriftgroesse = QStringLiteral("500");
    Settings2Anzeige();
    const QImage outgrowing = title->grab().toImage();
    mdlGlobal.Schriftgroesse = size;
    Settings2Anzeige();
    QCOMPARE(title->grab().toImage(), outgrowing);
}

// QTEST_MAIN builds a full QApplication, which the windows and key events need.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
