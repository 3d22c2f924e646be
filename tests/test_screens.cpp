// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Both windows on a real X server whose one screen of 1280 x 1024 is scaled
// by 2 (QT_SCALE_FACTOR), so that it has room for 640 x 512: every window
// fits, every control is within reach, the settings window opens over the
// main window, and the window manager gets the program's icon.
#include "app/app.h"
#include "app/mdlglobal.h"
#include "app/startup.h"
#include "display/frmmain.h"
#include "platform/base/async.h"
#include "platform/gui/drawcontrol.h"
#include "platform/gui/screenfit.h"
#include "settings_ui/frmsettings.h"
#include "support/testwindows.h"

#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <xcb/xcb.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The sizes of the images in a window's _NET_WM_ICON, and whether each has a
// pixel that is not transparent.
QList<std::pair<QSize, bool>> windowIcons(const QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    const QByteArray name = "_NET_WM_ICON";
    const auto atomCookie = xcb_intern_atom(connection, true, name.size(), name.constData());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &free);
    if (!atom)
        return {};
    const auto cookie
        = xcb_get_property(connection, false, window->winId(), atom->atom, XCB_ATOM_CARDINAL, 0, 16 * 1024 * 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &free);
    if (!reply || reply->format != 32)
        return {};
    const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    const qsizetype length = xcb_get_property_value_length(reply.get()) / 4;
    QList<std::pair<QSize, bool>> icons;
    for (qsizetype at = 0; at + 2 <= length;) {
        const qsizetype width = data[at], height = data[at + 1];
        const qsizetype pixels = width * height;
        at += 2;
        if (pixels <= 0 || at + pixels > length)
            break;
        bool drawn = false;
        for (qsizetype i = 0; i < pixels && !drawn; ++i)
            drawn = (data[at + i] >> 24) != 0;
        icons.append({ QSize(int(width), int(height)), drawn });
        at += pixels;
    }
    return icons;
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class TestScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void placedWithin_data();
    void placedWithin();
    void mainWindowFitsTheScreen();
    void settingsWindowKeepsEveryControlInReach();
    void settingsWindowOpensOverTheMainWindow();
    void windowsCarryTheIcon();

private:
    // Opens the settings window over the main window and runs the check on
    // it, then closes it.
    void withSettingsWindow(const std::function<void(QWidget *)> &check);

    App *m_app = nullptr;
};

void TestScreens::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size() * QGuiApplication::primaryScreen()->devicePixelRatio(),
        QSize(1280, 1024));
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    setApplicationIdentity();
}

void TestScreens::init()
{
    mdlGlobal = {};
    m_app = new App;
    QVERIFY(QTest::qWaitForWindowExposed(frmMain()));
}

void TestScreens::cleanup()
{
    delete existingFrmMain();
    delete frmSettings();
    delete m_app;
}

void TestScreens::cleanupTestCase()
{
    platform::endAllWaits();
}

// Two monitors side by side, the second one higher and smaller.
void TestScreens::placedWithin_data()
{
    const QRect first(0, 0, 1920, 1080);
    const QRect second(1920, -200, 1280, 1024);
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("centred on the first") << QSize(700, 500) << QPoint(960, 540) << first << QRect(610, 290, 700, 500);
    QTest::newRow("centred on the second")
        << QSize(700, 500) << QPoint(2560, 312) << second << QRect(2210, 62, 700, 500);
    QTest::newRow("over a window at the second's left edge")
        << QSize(700, 500) << QPoint(2000, 312) << second << QRect(1920, 62, 700, 500);
    QTest::newRow("over a window at the second's bottom right")
        << QSize(700, 500) << QPoint(3150, 800) << second << QRect(2500, 324, 700, 500);
    QTest::newRow("over a window reaching above the second")
        << QSize(700, 500) << QPoint(2560, -300) << second << QRect(2210, -200, 700, 500);
    QTest::newRow("larger than the screen") << QSize(1420, 962) << QPoint(320, 256) << QRect(0, 0, 640, 512)
                                            << QRect(0, 0, 640, 512);
    QTest::newRow("wider than the screen") << QSize(710, 300) << QPoint(320, 256) << QRect(0, 0, 640, 512)
                                           << QRect(0, 106, 640, 300);
}

void TestScreens::placedWithin()
{
    QFETCH(QSize, frame);
    QFETCH(QPoint, centre);
    QFETCH(QRect, screen);
    QFETCH(QRect, placed);
    QCOMPARE(platform::placedWithin(frame, centre, screen), placed);
}

// The design's 800 x 600 is more than the scaled screen has; the window
// opens within it, and the layout rule places the display in what it got.
void TestScreens::mainWindowFitsTheScreen()
{
    QVERIFY2(available().contains(frmMain()->frameGeometry()),
        qPrintable(u"%1 outside %2"_s.arg(QDebug::toString(frmMain()->frameGeometry()), QDebug::toString(available()))));
    frmMain()->showFullScreen();
    QTRY_VERIFY(frmMain()->isFullScreen());
    // The settings command restores the design's size, as far as it fits.
    whenShown([] { return static_cast<QWidget *>(frmSettings()); },
        [](QWidget *settings) { settings->findChild<platform::DrawControl *>(u"cmdCancel"_s)->click(); });
    QCoro::waitFor(frmMain()->mnuEinstellungen_Action());
    QVERIFY(available().contains(frmMain()->frameGeometry()));
}

void TestScreens::withSettingsWindow(const std::function<void(QWidget *)> &check)
{
    bool checked = false;
    whenShown([] { return static_cast<QWidget *>(frmSettings()); },
        [&](QWidget *settings) {
            check(settings);
            checked = true;
            settings->findChild<platform::DrawControl *>(u"cmdCancel"_s)->click();
        });
    QCoro::waitFor(frmMain()->mnuEinstellungen_Action());
    QVERIFY(checked);
}

// 710 x 481 does not fit in 640 x 512: the window fits, and its controls
// scroll, so that Tab brings each into view (of an edit field, its text
// cursor), the buttons among them.
void TestScreens::settingsWindowKeepsEveryControlInReach()
{
    withSettingsWindow([](QWidget *settings) {
        QVERIFY(available().contains(settings->frameGeometry()));
        QVERIFY(settings->findChild<QScrollArea *>());
        const QRect inside(settings->mapToGlobal(QPoint(0, 0)), settings->size());
        settings->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(settings));
        settings->findChild<QWidget *>(u"lstSchriftartenliste"_s)->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int step = 0; step < 40; ++step) {
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            // Of an edit field, the place where typing goes.
            const QRect shown = qobject_cast<QLineEdit *>(focused)
                ? focused->inputMethodQuery(Qt::ImCursorRectangle).toRect()
                : focused->rect();
            QVERIFY2(inside.contains(QRect(focused->mapToGlobal(shown.topLeft()), shown.size())),
                qPrintable(focused->objectName() + u" is out of view after "_s + visited.join(u' ')));
            visited << focused->objectName();
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QVERIFY2(visited.contains(u"cmdSave"_s) && visited.contains(u"cmdCancel"_s), qPrintable(visited.join(u' ')));
        QVERIFY2(!visited.contains(u"contentScrollArea"_s), qPrintable(visited.join(u' ')));

        // A click on the background (a group's frame) takes no focus: the
        // size box keeps it, and with it a size typed and not yet checked.
        QWidget *size = settings->findChild<QWidget *>(u"cboFontSize"_s);
        size->setFocus(Qt::TabFocusReason);
        QWidget *group = settings->findChild<QWidget *>(u"grpAnzeige"_s);
        QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(group->width() / 2, 2));
        QCOMPARE(QApplication::focusWidget(), size);
    });
}

void TestScreens::settingsWindowOpensOverTheMainWindow()
{
    frmMain()->resize(300, 200);
    frmMain()->move(available().right() - 320, available().bottom() - 220);
    QTRY_COMPARE(frmMain()->pos(), QPoint(available().right() - 320, available().bottom() - 220));
    withSettingsWindow([](QWidget *settings) {
        const QRect frame = settings->frameGeometry();
        QVERIFY(available().contains(frame));
        QVERIFY2(frame.intersects(frmMain()->frameGeometry()), qPrintable(QDebug::toString(frame)));
        QCOMPARE(settings->screen(), frmMain()->screen());
    });
}

// Every size the icon is drawn at, for task bars and window switchers.
void TestScreens::windowsCarryTheIcon()
{
    withSettingsWindow([](QWidget *settings) {
        for (const QWidget *window : { static_cast<QWidget *>(frmMain()), settings }) {
            const auto icons = windowIcons(window);
            QList<QSize> sizes;
            for (const auto &[size, drawn] : icons) {
                QVERIFY2(drawn, qPrintable(QDebug::toString(size) + u" is blank"_s));
                sizes << size;
            }
            // Drawn for the scaled screen: 16 x 16 as 32 x 32 device pixels.
            const int scale = int(window->devicePixelRatio());
            for (const int side : { 16 * scale, 48 * scale, 256 })
                QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QDebug::toString(sizes)));
        }
    });
}

QTEST_MAIN(TestScreens)
#include "test_screens.moc"
