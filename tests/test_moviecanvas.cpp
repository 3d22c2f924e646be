// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The star movies on a real X server, where they are drawn straight to the
// server: what the window shows must be what the movie holds, after steps, a
// halt, the window being hidden and shown again, and a new background.
#include "display/artwork.h"
#include "platform/gui/controls.h"
#include "platform/gui/movie.h"

#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

namespace {

// How many requests the program has sent the X server so far.
unsigned requestsSent()
{
    xcb_connection_t *connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const unsigned sequence = xcb_get_input_focus(connection).sequence;
    xcb_discard_reply(connection, sequence);
    return sequence;
}

} // namespace

class TestMovieCanvas : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowShowsTheMovie_data();
    void windowShowsTheMovie();
    void movedPlayerShowsTheMovie();
    void onlyThePlayerGetsAWindow();
    void hiddenBusyIndicatorLeavesNothing_data();
    void hiddenBusyIndicatorLeavesNothing();
    void minimisedPlayerDrawsNothing();

private:
    // The player is larger than the movie, so the background shows around it.
    static constexpr QSize playerSize { 450, 260 };

    void setBackground(const QColor &colour);
    QImage expected() const;
    QImage shown() const;

    std::unique_ptr<QWidget> m_window;
    platform::MoviePlayer *m_player = nullptr;
    QLabel *m_sibling = nullptr;
};

void TestMovieCanvas::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    QVERIFY(Stars5() && Stars5()->isValid());
}

void TestMovieCanvas::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(600, 400);
    m_sibling = new QLabel(u"Blue Morning"_s, m_window.get());
    m_player = new platform::MoviePlayer(m_window.get());
    m_player->setGeometry(QRect(QPoint(20, 30), playerSize));
    m_player->setMovie(Stars5());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Drawn by the canvas, not through the window's backing store.
    QVERIFY(m_player->internalWinId());
    QVERIFY(!m_player->paintEngine());
}

void TestMovieCanvas::cleanup()
{
    m_player->setMovie(nullptr);
    Stars5()->stop();
    Stars3()->stop();
    m_window.reset();
}

void TestMovieCanvas::setBackground(const QColor &colour)
{
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, colour);
    m_window->setPalette(palette);
}

// The movie's picture at the player's top-left corner, the background
// around it.
QImage TestMovieCanvas::expected() const
{
    QImage picture(playerSize, QImage::Format_RGB32);
    picture.fill(m_player->palette().window().color());
    QPainter(&picture).drawImage(0, 0, Stars5()->currentImage());
    return picture;
}

// What the X server holds in the player's window. The request follows the
// player's own on the same connection, so the server has drawn them.
QImage TestMovieCanvas::shown() const
{
    return m_player->screen()->grabWindow(m_player->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void TestMovieCanvas::windowShowsTheMovie_data()
{
    QTest::addColumn<int>("playMs");
    QTest::addColumn<QColor>("background");
    QTest::newRow("still, first frame") << 0 << QColor(Qt::black);
    QTest::newRow("a few steps") << 250 << QColor(Qt::black);
    QTest::newRow("most of a loop, red") << 900 << QColor(200, 30, 40);
    // Past the end, where the last frame turns back into the first.
    QTest::newRow("into the second loop, white") << 2900 << QColor(Qt::white);
}

void TestMovieCanvas::windowShowsTheMovie()
{
    QFETCH(int, playMs);
    QFETCH(QColor, background);
    setBackground(background);
    m_player->play();
    QTest::qWait(playMs);
    m_player->stop();
    QCOMPARE(shown(), expected());

    // Shown again after being hidden, the window gets the frame it halted
    // on, not one from before.
    m_window->hide();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_COMPARE(shown(), expected());

    // A new background, with the movie still.
    setBackground(Qt::darkCyan);
    QTRY_COMPARE(shown(), expected());

    // And playing over the new background: each step's part composed anew.
    m_player->play();
    QTest::qWait(playMs + 300);
    m_player->stop();
    QCOMPARE(shown(), expected());
}

// The main window lays the stars out anew when it is resized or goes full
// screen: moved, and with its window larger, the player still shows the
// frame it halted on.
void TestMovieCanvas::movedPlayerShowsTheMovie()
{
    m_player->play();
    QTest::qWait(400);
    m_player->stop();
    m_window->resize(900, 700);
    m_player->move(300, 350);
    QTRY_COMPARE(shown(), expected());
}

// Only the player gets a window of its own: its siblings and the widgets
// above it are painted into the window's backing store as before.
void TestMovieCanvas::onlyThePlayerGetsAWindow()
{
    QVERIFY(!m_sibling->internalWinId());
    QVERIFY(m_window->internalWinId());
    QCOMPARE(m_player->nativeParentWidget(), m_window.get());
}

void TestMovieCanvas::hiddenBusyIndicatorLeavesNothing_data()
{
    QTest::addColumn<bool>("newMovie");
    QTest::addColumn<int>("shownMs");
    QTest::newRow("same movie, hidden at once") << false << 0;
    QTest::newRow("same movie, shown a while") << false << 300;
    QTest::newRow("new movie, hidden at once") << true << 0;
    QTest::newRow("new movie, shown a while") << true << 300;
}

// A track change shows the busy indicator, gives the stars a new movie, and
// hides the indicator again: nothing of it may stay on the screen.
void TestMovieCanvas::hiddenBusyIndicatorLeavesNothing()
{
    QFETCH(bool, newMovie);
    QFETCH(int, shownMs);
    setBackground(Qt::black);
    auto *busy = new platform::ChasingArrows(m_window.get());
    busy->setGeometry(560, 4, 16, 16);
    busy->show();
    QTest::qWait(shownMs + 100);
    m_player->setMovie(newMovie ? Stars3() : Stars5());
    m_player->play();
    busy->hide();

    QImage background(busy->size(), QImage::Format_RGB32);
    background.fill(Qt::black);
    const QPoint at = busy->mapToGlobal(QPoint(0, 0));
    const auto shownThere = [&] {
        return m_window->screen()
            ->grabWindow(0, at.x(), at.y(), busy->width(), busy->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // Given time for every repaint the window asked for.
    QTest::qWait(300);
    QCOMPARE(shownThere(), background);
    m_player->stop();
}

// Minimised, the window shows nothing, and the stars send the server nothing
// while they play; shown again, the window has the frame they are on.
void TestMovieCanvas::minimisedPlayerDrawsNothing()
{
    // Only a window manager minimises a window.
    const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
    if (openbox.isEmpty())
        QSKIP("no window manager (openbox) to minimise the window");
    QProcess windowManager;
    windowManager.start(openbox, { u"--sm-disable"_s });
    QVERIFY(windowManager.waitForStarted());
    QWindow *shownWindow = m_window->windowHandle();
    // The manager takes a moment before it minimises anything.
    QDeadlineTimer deadline(10000);
    while (shownWindow->isExposed() && !deadline.hasExpired()) {
        m_window->showMinimized();
        QTest::qWait(100);
    }
    QVERIFY(!shownWindow->isExposed());

    m_player->play();
    QTest::qWait(100);
    const unsigned before = requestsSent();
    QTest::qWait(600);
    // One request is the count's own; drawing, the stars sent one a step,
    // some eight in that time.
    const unsigned sent = requestsSent() - before;
    QVERIFY2(sent <= 2, qPrintable(u"%1 requests"_s.arg(sent)));

    m_window->showNormal();
    QTRY_VERIFY(shownWindow->isExposed());
    m_player->stop();
    QTRY_COMPARE(shown(), expected());
    windowManager.terminate();
    QVERIFY(windowManager.waitForFinished());
}

QTEST_MAIN(TestMovieCanvas)
#include "test_moviecanvas.moc"
