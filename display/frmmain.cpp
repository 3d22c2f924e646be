// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display/frmmain.h"

#include "app/mdlglobal.h"
#include "board/mdlwebinterface.h"
#include "display/artwork.h"
#include "display/displaystyle.h"
#include "display/menubar.h"
#include "klangfeld_version.h"
#include "nowplaying/trackchange.h"
#include "platform/base/speech.h"
#include "platform/base/text.h"
#include "platform/gui/controls.h"
#include "platform/gui/design.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/screenfit.h"
#include "settings_ui/frmsettings.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

using platform::design::controlList;
using platform::design::DesignClass;
using platform::design::PropertyList;
namespace text = platform::design::staticText;
namespace win = platform::design::window;

// The main window's design properties, applied in the constructor: an 800 by 600 content area that
// can shrink to 64 by 64, and the spaced-out title that Open later extends with the version.
QByteArray mainWindowList()
{
    PropertyList list;
    list.flag(win::visible)
        .integer(win::width, 800)
        .integer(win::height, 600)
        .text(win::title, QStringLiteral("K l a n g f e l d"))
        .flag(win::flag09)
        .flag(win::flag0B)
        .integer(win::frameKind, 0)
        .flag(win::flag0E)
        .flag(win::backgroundInUse)
        .integer(win::minWidth, 64)
        .integer(win::minHeight, 64)
        .integer(win::maxWidth, 32000)
        .integer(win::maxHeight, 32000);
    return list.bytes();
}

// The properties of one ModeTimer; mode and period pass through unchanged, so each timer's
// behaviour is fixed where createControls calls makeTimer.
QByteArray timerList(int mode, int period)
{
    return PropertyList()
        .integer(platform::design::timer::mode, mode)
        .integer(platform::design::timer::period, period)
        .bytes();
}

// One label's design: name becomes the control name, onGlobe names imgGlobus as its container and
// selects the small white style, size is the font size, and text is the caption shown until
// something replaces it.
struct LabelDesign
{
    const char *name;
    QRect geometry;
    bool onGlobe;
    int size;
    bool bold;
    const char *text;
};

// The title and artist labels; Resized overrides their x, y and width, so only their heights count
// from here.
const LabelDesign bigLabels[] = {
    { "lblAnzeige01", { 20, 39, 760, 150 }, false, 60, true, "..." },
    { "lblAnzeige02", { 25, 201, 760, 150 }, false, 60, true, "..." },
};

// The listening-board labels in creation order.
const LabelDesign globeLabels[] = {
    { "lblSeeModeNick", { 532, 337, 260, 20 }, true, 15, true, "Nick" },
    { "lblSeeModeInterpret", { 532, 405, 260, 20 }, true, 15, true, "Interpret" },
    { "lblSeeModeTitel", { 532, 369, 260, 20 }, true, 15, true, "Titel" },
    { "lblSeeModeLabelVon", { 553, 388, 240, 20 }, true, 12, false, "von" },
    { "lblSeeModeLabelBenutzernformationen", { 532, 455, 260, 20 }, true, 15, true, "Benutzerinformationen:" },
    { "lblSeeModeOrt", { 532, 487, 260, 20 }, true, 15, false, "Ort:" },
    { "lblSeeModeLand", { 532, 507, 260, 20 }, true, 15, false, "Land:" },
    { "lblSeeModeAIMNick", { 532, 539, 260, 20 }, true, 15, false, "iChat:" },
};

// Big labels get centred, red, multi-line text; globe labels get white text inside imgGlobus
// without the multi-line flag. Bold is added only when the design asks for it. For example,
// lblSeeModeOrt ends up white, size 15 and not bold.
QByteArray labelList(const LabelDesign &label)
{
    const bool big = !label.onGlobe;
    PropertyList list = controlList(QString::fromUtf8(label.name), label.geometry, true, true, false,
        label.onGlobe ? QStringLiteral("imgGlobus") : QString());
    list.text(text::text, QString::fromUtf8(label.text));
    if (big)
        list.integer(text::alignment, text::centred);
    list.colour(text::textColour, big ? 0xFF0000 : 0xFFFFFF)
        .text(text::fontName, QStringLiteral("System"))
        .integer(text::fontSize, label.size);
    if (label.bold)
        list.flag(text::bold);
    if (big)
        list.flag(text::multiLine);
    return list.bytes();
}

// This becomes null once the window is deleted on close, so frmMain then builds a new one.
QPointer<FrmMain> mainWindow;

} // namespace

FrmMain::FrmMain()
{
    setObjectName(QStringLiteral("frmMain"));
    // Closing deletes the window, which clears mainWindow and ends both installed views along with
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(new QWidget);
    // Resizes of the content area reach eventFilter, which lays the controls out again.
    centralWidget()->installEventFilter(this);
    // The bar must be set before the next lines, because mnuEinstellungen() and FileQuit() look up
    // their actions among its children.
    setMenuBar(MenuBar1());
    // The commands belong to the window as well: a hidden menu bar (full
    // screen) would take their shortcuts with it.
    addActions({ mnuEinstellungen(), FileQuit() });
    connect(mnuEinstellungen(), &QAction::triggered, this, &FrmMain::mnuEinstellungen_Action);
    platform::design::applyWindow(this, mainWindowList());
    createControls();
}

// Controls are created in stacking order, with later ones in front. Timers belong to the window
// and visible controls to the central widget, so all of them go when the window goes.
void FrmMain::createControls()
{
    QWidget *content = centralWidget();
    auto makeTimer = [this](const QString &name, int mode, int period, void (FrmMain::*handler)()) {
        auto *timer = new platform::ModeTimer(this);
        timer->setObjectName(name);
        platform::design::applyTimer(timer, timerList(mode, period));
        connect(timer, &platform::ModeTimer::action, this, handler);
        return timer;
    };
    auto makeLabel = [content](const LabelDesign &design) {
        auto *label = new platform::StaticText(content);
        platform::design::applyControl(label, DesignClass::StaticText, labelList(design));
        return label;
    };

    // Runs a track tick repeatedly, at period 3000.
    tmrGetCurData = makeTimer(
        QStringLiteral("tmrGetCurData"), platform::ModeTimer::Multiple, 3000, &FrmMain::tmrGetCurData_Action);

    Working = new platform::ChasingArrows(content);
    platform::design::applyControl(Working, DesignClass::ChasingArrows,
        controlList(QStringLiteral("Working"), { 777, 4, 16, 16 }, false, true, true).bytes());

    MovieStar = new platform::MoviePlayer(content);
    // Starts with the Stars5 movie until setStarsMovie picks another.
    MovieStar->setMovie(Stars5());
    PropertyList movieList = controlList(QStringLiteral("MovieStar"), { 0, 361, 430, 240 }, true, false, true);
    for (quint16 presentation : { 0x1A, 0x1C, 0x1D, 0x1E, 0x1F })
        movieList.flag(presentation);
    platform::design::applyControl(MovieStar, DesignClass::MoviePlayer, movieList.bytes());

    // Created off. armFullScreenTimer switches it to single mode, so it fires once after its
    // period and turns the window full screen.
    tmr2FullScreen
        = makeTimer(QStringLiteral("tmr2FullScreen"), platform::ModeTimer::Off, 1300, &FrmMain::tmr2FullScreen_Action);

    lblAnzeige01 = makeLabel(bigLabels[0]);
    lblAnzeige02 = makeLabel(bigLabels[1]);

    // Created after the big labels and before the board labels, so it lies in front of the former
    // and behind the latter.
    imgGlobus = new platform::Canvas(content);
    imgGlobus->setBackdrop(weltkugel());
    platform::design::applyControl(imgGlobus, DesignClass::Canvas,
        controlList(QStringLiteral("imgGlobus"), { 506, 326, 300, 272 }, true, true, true).flag(0x1D).bytes());

    // Starts an exchange cycle each period; exchangeCycle itself skips a cycle while the previous
    // one is still running.
    tmrExchange
        = makeTimer(QStringLiteral("tmrExchange"), platform::ModeTimer::Multiple, 15000, &FrmMain::tmrExchange_Action);

    // These indexes follow globeLabels, which keeps creation order, not the order that
    // seeModeLabels returns.
    lblSeeModeNick = makeLabel(globeLabels[0]);
    lblSeeModeInterpret = makeLabel(globeLabels[1]);
    lblSeeModeTitel = makeLabel(globeLabels[2]);
    lblSeeModeLabelVon = makeLabel(globeLabels[3]);
    lblSeeModeLabelBenutzernformationen = makeLabel(globeLabels[4]);
    lblSeeModeOrt = makeLabel(globeLabels[5]);
    lblSeeModeLand = makeLabel(globeLabels[6]);
    lblSeeModeAIMNick = makeLabel(globeLabels[7]);
}

// Finds the menu by the object name that buildMenuBar gives it, or null if the bar holds none with
// that name.
QMenu *FrmMain::FileMenu() const
{
    return menuBar()->findChild<QMenu *>(QStringLiteral("FileMenu"));
}

// The same lookup for the actions, which are named by their menu-item lists; the constructor
// relies on both being found.
QAction *FrmMain::mnuEinstellungen() const
{
    return menuBar()->findChild<QAction *>(QStringLiteral("mnuEinstellungen"));
}

QAction *FrmMain::FileQuit() const
{
    return menuBar()->findChild<QAction *>(QStringLiteral("FileQuit"));
}

// showBoard fills these by position, so a caller's texts must follow this order, which differs
// from creation order: Titel comes before Interpret, and the two fixed captions come last.
QList<QLabel *> FrmMain::seeModeLabels() const
{
    return { lblSeeModeNick, lblSeeModeTitel, lblSeeModeInterpret, lblSeeModeOrt, lblSeeModeLand, lblSeeModeAIMNick,
        lblSeeModeLabelVon, lblSeeModeLabelBenutzernformationen };
}

// Called once by frmMain right after construction. With version 1.2.3 the title becomes "K l a n g
// f e l d - 1.2.3", and the board labels start empty instead of showing their design captions.
void FrmMain::Open()
{
    const QString version = QStringLiteral("%1.%2.%3")
                                .arg(klangfeld::version::major)
                                .arg(klangfeld::version::minor)
                                .arg(klangfeld::version::patch)
                                .trimmed();
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + version);
    for (QLabel *label : seeModeLabels())
        label->setText(QString());
    Settings2Anzeige();
    Resized();
}

// Example for an 800 by 600 content area. The big labels get width 800 - 2*20 = 760. With
// MovieStar 240 high and the label 150 high, the first label's top is (600-240)/2-150 = 30 and the
// second's is 30+150+5 = 185. MovieStar moves to y 380 and imgGlobus to x 500, y 348, so both hang
// 20 pixels below the bottom edge.
void FrmMain::Resized()
{
    const QSize size = platform::design::contentSize(this);
    const int W = size.width();
    const int H = size.height();

    // x is set first because the width below is derived from it.
    lblAnzeige01->move(20, lblAnzeige01->y());
    lblAnzeige01->resize(W - 2 * lblAnzeige01->x(), lblAnzeige01->height());
    // The first label's bottom sits halfway down the height left above the movie. std::trunc
    // rounds toward zero, so a tiny window giving -30.5 places it at -30.
    const double top = double(H - MovieStar->height()) / 2.0 - lblAnzeige01->height();
    lblAnzeige01->move(lblAnzeige01->x(), static_cast<int>(std::trunc(top)));
    lblAnzeige02->move(lblAnzeige01->x(), lblAnzeige02->y());
    lblAnzeige02->move(lblAnzeige02->x(), lblAnzeige01->y() + lblAnzeige01->height() + 5);
    lblAnzeige02->resize(lblAnzeige01->width(), lblAnzeige02->height());
    MovieStar->move(MovieStar->x(), H - MovieStar->height() + 20);
    imgGlobus->move(W - imgGlobus->width(), imgGlobus->y());
    imgGlobus->move(imgGlobus->x(), H - imgGlobus->height() + 20);
}

bool FrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The lblAnzeige01 test skips resizes that arrive before createControls has made the labels.
    if (watched == centralWidget() && event->type() == QEvent::Resize && lblAnzeige01) {
        Resized();
        mdlGlobal.LastSong.clear();
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmMain::changeEvent(QEvent *event)
{
    // Entering the maximized state arms the full-screen timer, so a maximize turns into full
    // screen after tmr2FullScreen's period. A change while already maximized does not arm it
    // again.
    if (event->type() == QEvent::WindowStateChange) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        // Full screen shows the display only. The event comes before the
        // caller goes on, so a content size set after leaving full screen
        // already counts the bar again.
        menuWidget()->setVisible(!(windowState() & Qt::WindowFullScreen));
        if ((windowState() & Qt::WindowMaximized) && !(change->oldState() & Qt::WindowMaximized))
            Maximize();
    }
    QMainWindow::changeEvent(event);
}

void FrmMain::keyPressEvent(QKeyEvent *event)
{
    // Only Ctrl with a letter reaches KeyDown: Ctrl+F gives "f" and Ctrl+Shift+F gives "F".
    if (event->modifiers() & Qt::ControlModifier && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        const QChar letter = QChar(u'a' + (event->key() - Qt::Key_A));
        KeyDown(event->modifiers() & Qt::ShiftModifier ? letter.toUpper() : letter);
    }
    // The key is never consumed: Qt's own handling goes ahead.
    QMainWindow::keyPressEvent(event);
}

// "f" arms the full-screen timer and "s" speaks the current track as "<song> by <artist>"; the
// result is always false.
bool FrmMain::KeyDown(const QString &key)
{
    if (platform::textEquals(key, QStringLiteral("f")))
        armFullScreenTimer();
    if (platform::textEquals(key, QStringLiteral("s")))
        platform::speech().say(mdlGlobal.CurSong + QStringLiteral(" by ") + mdlGlobal.CurInterpret);
    return false;
}

void FrmMain::Maximize()
{
    armFullScreenTimer();
}

void FrmMain::armFullScreenTimer()
{
    tmr2FullScreen->setMode(platform::ModeTimer::Single);
}

// The timers start the tick and the cycle and go on; each runs to its end on
// its own and reaches this window only through the views it installed.
void FrmMain::tmrGetCurData_Action()
{
    nowplaying::MakeTitel();
}

void FrmMain::tmr2FullScreen_Action()
{
    showFullScreen();
}

void FrmMain::tmrExchange_Action()
{
    mdlWebInterface::exchangeCycle();
}

// showNormal leaves full screen and maximized first, so the menu bar is back (see changeEvent)
// before the sizes are set. The window then gets an 800 by 600 content area, is fitted on screen,
// and waits until the settings window closes. The result is always false.
platform::Task<bool> FrmMain::mnuEinstellungen_Action()
{
    showNormal();
    platform::design::setContentSize(this, QSize(platform::design::contentSize(this).width(), 600));
    platform::design::setContentSize(this, QSize(800, 600));
    platform::fitOnScreen(this);
    co_await frmSettings()->ShowModalWithin(this);
    co_return false;
}

void FrmMain::showBusy(bool busy)
{
    Working->setVisible(busy);
}

void FrmMain::showTitle(const QString &text)
{
    lblAnzeige01->setText(text);
}

void FrmMain::showArtist(const QString &text)
{
    lblAnzeige02->setText(text);
}

void FrmMain::stopStars()
{
    MovieStar->stop();
}

void FrmMain::showStars(bool visible)
{
    MovieStar->setVisible(visible);
}

// The value is clamped to 1 to 5 before picking, so 0 shows Stars1, 9 shows Stars5, and 3 shows
// Stars3.
void FrmMain::setStarsMovie(int stars)
{
    platform::Movie *(*const movies[])() = { Stars1, Stars2, Stars3, Stars4, Stars5 };
    MovieStar->setMovie(movies[std::clamp(stars, 1, 5) - 1]());
}

void FrmMain::playStars()
{
    MovieStar->play();
}

// texts.value gives an empty text past the end, so a shorter list empties the remaining labels and
// an empty list clears all eight; extra texts are ignored.
void FrmMain::showBoard(const QStringList &texts)
{
    const QList<QLabel *> labels = seeModeLabels();
    for (qsizetype i = 0; i < labels.size(); ++i)
        labels[i]->setText(texts.value(i));
}

// Creates and opens a window whenever none exists, including after the previous one was closed and
// deleted.
FrmMain *frmMain()
{
    if (!mainWindow) {
        mainWindow = new FrmMain;
        mainWindow->Open();
    }
    return mainWindow;
}

// Null before the first frmMain call and after the window has been closed.
FrmMain *existingFrmMain()
{
    return mainWindow;
}
