// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The star movies on a Wayland compositor (weston), where they are drawn on a
// sub-surface of their own: what the
// screen shows must be what the movie holds, after steps, a halt, the window
// hidden and shown again, a new background, a move; and nothing of the stars
// where the player is hidden or its parent cuts it off.
#include "display/artwork.h"
#include "platform/gui/controls.h"
#include "platform/gui/movie.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestWaylandCanvas : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void screenShowsTheMovie_data();
    void screenShowsTheMovie();
    void movedPlayerShowsTheMovie();
    void hiddenPlayerLeavesNothing();
    void partCutOffStaysUnshown();

private:
    // The player is larger than the movie, so the background shows around it.
    static constexpr QSize playerSize { 450, 260 };

    void setBackground(const QColor &colour);
    QImage expected() const;
    QImage screenAt(const QWidget *widget, const QRect &rect) const;
    QImage shown() const { return screenAt(m_player, m_player->rect()); }

    // Marks where the window is on the screen.
    static constexpr QColor markerColour { 255, 0, 255 };

    QString m_screenshooter;
    std::unique_ptr<QWidget> m_window;
    QWidget *m_marker = nullptr;
    platform::MoviePlayer *m_player = nullptr;
};

void TestWaylandCanvas::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"wayland"_s);
    QVERIFY(Stars5() && Stars5()->isValid());
    m_screenshooter = QStandardPaths::findExecutable(u"weston-screenshooter"_s);
    QVERIFY(!m_screenshooter.isEmpty());
}

void TestWaylandCanvas::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(600, 400);
    m_marker = new QWidget(m_window.get());
    m_marker->setGeometry(0, 0, 4, 4);
    QPalette markerPalette = m_marker->palette();
    markerPalette.setColor(QPalette::Window, markerColour);
    m_marker->setPalette(markerPalette);
    m_marker->setAutoFillBackground(true);
    m_player = new platform::MoviePlayer(m_window.get());
    m_player->setGeometry(QRect(QPoint(20, 30), playerSize));
    m_player->setMovie(Stars5());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(m_player->hasOwnSurface());
}

void TestWaylandCanvas::cleanup()
{
    m_player->setMovie(nullptr);
    Stars5()->stop();
    m_window.reset();
}

void TestWaylandCanvas::setBackground(const QColor &colour)
{
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, colour);
    m_window->setPalette(palette);
}

// The movie's picture at the player's top-left corner, the background
// around it.
QImage TestWaylandCanvas::expected() const
{
    QImage picture(playerSize, QImage::Format_RGB32);
    picture.fill(m_player->palette().window().color());
    QPainter(&picture).drawImage(0, 0, Stars5()->currentImage());
    return picture;
}

// What the compositor shows of the rectangle of the widget. A client does
// not learn where its window is; the marker's colour shows it.
QImage TestWaylandCanvas::screenAt(const QWidget *widget, const QRect &rect) const
{
    QTemporaryDir folder;
    QProcess shooter;
    shooter.setWorkingDirectory(folder.path());
    shooter.start(m_screenshooter, {});
    if (!shooter.waitForFinished(5000))
        return {};
    const QStringList shots = QDir(folder.path()).entryList({ u"*.png"_s });
    const QImage screen = QImage(folder.filePath(shots.value(0))).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            if (row[x] == markerColour.rgb()) {
                const QPoint at = QPoint(x, y) - m_marker->pos() + widget->mapTo(m_window.get(), rect.topLeft());
                return screen.copy(QRect(at, rect.size()));
            }
        }
    }
    return {};
}

void TestWaylandCanvas::screenShowsTheMovie_data()
{
    QTest::addColumn<int>("playMs");
    QTest::addColumn<QColor>("background");
    QTest::newRow("still, first frame") << 0 << QColor(Qt::black);
    QTest::newRow("a few steps") << 250 << QColor(Qt::black);
    QTest::newRow("most of a loop, red") << 900 << QColor(200, 30, 40);
    // Past the end, where the last frame turns back into the first.
    QTest::newRow("into the second loop, white") << 2900 << QColor(Qt::white);
}

void TestWaylandCanvas::screenShowsTheMovie()
{
    QFETCH(int, playMs);
    QFETCH(QColor, background);
    setBackground(background);
    m_player->play();
    QTest::qWait(playMs);
    m_player->stop();
    QTRY_COMPARE(shown(), expected());

    // Shown again after being hidden, the window gets the frame it halted
    // on, on a surface made anew.
    m_window->hide();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(m_player->hasOwnSurface());
    QTRY_COMPARE(shown(), expected());

    // A new background, with the movie still.
    setBackground(Qt::darkCyan);
    QTRY_COMPARE(shown(), expected());

    // And playing over the new background: each step's part composed anew.
    m_player->play();
    QTest::qWait(playMs + 300);
    m_player->stop();
    QTRY_COMPARE(shown(), expected());
}

// The main window lays the stars out anew when it is resized: moved, the
// player still shows the frame it halted on, and only there.
void TestWaylandCanvas::movedPlayerShowsTheMovie()
{
    setBackground(Qt::black);
    m_player->play();
    QTest::qWait(400);
    m_player->stop();
    const QRect before = m_player->geometry();
    m_player->move(120, 100);
    QTRY_COMPARE(shown(), expected());
    QImage background(40, 40, QImage::Format_RGB32);
    background.fill(Qt::black);
    QTRY_COMPARE(screenAt(m_window.get(), QRect(before.topLeft(), background.size())), background);
}

// Hidden, as the stars are for a track without a rating, nothing of them
// stays on the screen, though they play on.
void TestWaylandCanvas::hiddenPlayerLeavesNothing()
{
    setBackground(Qt::darkCyan);
    m_player->play();
    QTest::qWait(300);
    m_player->hide();
    QTest::qWait(300);
    QImage background(playerSize, QImage::Format_RGB32);
    background.fill(Qt::darkCyan);
    QTRY_COMPARE(screenAt(m_window.get(), m_player->geometry()), background);
}

// The main window lets the stars' lower edge run past its own; a surface of
// their own must not show that part, below or beside the window's content.
void TestWaylandCanvas::partCutOffStaysUnshown()
{
    setBackground(Qt::black);
    auto *box = new QWidget(m_window.get());
    box->setGeometry(10, 10, 300, 200);
    QPalette boxPalette = box->palette();
    boxPalette.setColor(QPalette::Window, Qt::darkCyan);
    box->setPalette(boxPalette);
    box->setAutoFillBackground(true);
    box->show();
    m_player->setParent(box);
    m_player->move(50, 60);
    m_player->show();
    QTRY_VERIFY(m_player->hasOwnSurface());
    m_player->play();
    QTest::qWait(500);
    m_player->stop();

    // The shown part, and the window's black just past the box's edges.
    QImage shownPart(250, 140, QImage::Format_RGB32);
    shownPart.fill(Qt::darkCyan);
    QPainter(&shownPart).drawImage(0, 0, Stars5()->currentImage());
    QTRY_COMPARE(screenAt(m_player, QRect(0, 0, 250, 140)), shownPart);
    QImage outside(20, 20, QImage::Format_RGB32);
    outside.fill(Qt::black);
    QCOMPARE(screenAt(m_window.get(), QRect(310, 100, 20, 20)), outside);
    QCOMPARE(screenAt(m_window.get(), QRect(100, 210, 20, 20)), outside);
}

QTEST_MAIN(TestWaylandCanvas)
#include "test_waylandcanvas.moc"
