// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/gui/controls.h"

#include "platform/gui/movie.h"
#include "platform/gui/waylandcanvas.h"
#include "platform/gui/x11canvas.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace platform {

namespace {

const char autoDeactivateProperty[] = "autoDeactivate";

// A rectangle that takes the focus is a radio button to a screen reader,
// pressed as the keys press it.
class AccessibleRectangle : public QAccessibleWidget
{
public:
    explicit AccessibleRectangle(Rectangle *shape)
        : QAccessibleWidget(shape)
    { }

    QAccessible::Role role() const override { return choosable() ? QAccessible::RadioButton : QAccessible::Client; }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = choosable();
        state.checked = choosable() && shape()->isChecked();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (choosable())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (choosable() && actionName == pressAction())
            emit shape()->Chosen();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    Rectangle *shape() const { return static_cast<Rectangle *>(widget()); }
    bool choosable() const { return shape()->focusPolicy() & Qt::TabFocus; }
};

QAccessibleInterface *accessibleRectangle(const QString &className, QObject *object)
{
    if (className == QLatin1String(Rectangle::staticMetaObject.className()) && object && object->isWidgetType())
        return new AccessibleRectangle(static_cast<Rectangle *>(object));
    return nullptr;
}

} // namespace

void labelField(QLabel *label, QWidget *field)
{
    label->setBuddy(field);
    field->setAccessibleName(label->text());
}

void setLabelText(QLabel *label, const QString &text)
{
    label->setText(text);
    if (QWidget *field = label->buddy())
        field->setAccessibleName(text);
}

void setAutoDeactivate(QWidget *control, bool on)
{
    control->setProperty(autoDeactivateProperty, on);
    QPalette palette = control->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colorRole = static_cast<QPalette::ColorRole>(role);
        QColor inactive = palette.color(QPalette::Active, colorRole);
        if (on && colorRole == QPalette::WindowText)
            inactive.setAlphaF(0.5);
        palette.setColor(QPalette::Inactive, colorRole, inactive);
    }
    control->setPalette(palette);
}

bool autoDeactivate(const QWidget *control)
{
    return control->property(autoDeactivateProperty).toBool();
}

StaticText::StaticText(QWidget *parent)
    : QLabel(parent)
{
    // What the program shows comes from players, other listeners and the
    // board's server: a guessed rich text would obey their tags and load
    // the pictures they name.
    setTextFormat(Qt::PlainText);
}

int StaticText::textFlags() const
{
    return int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
}

int StaticText::fittingPixelSize() const
{
    QFont font = this->font();
    const int largest = QFontInfo(font).pixelSize();
    const QRect box = contentsRect();
    auto fits = [&](int size) {
        font.setPixelSize(size);
        const QRect needed = QFontMetrics(font).boundingRect(box, textFlags(), text());
        return needed.width() <= box.width() && needed.height() <= box.height();
    };
    if (!wordWrap() || text().isEmpty() || fits(largest))
        return largest;
    // Binary search: a 32000-character title costs a handful of layouts, not fifty.
    int low = 1;
    int high = largest;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

void StaticText::paintEvent(QPaintEvent *event)
{
    const int size = fittingPixelSize();
    if (size == QFontInfo(font()).pixelSize()) {
        QLabel::paintEvent(event);
        return;
    }
    QFont shrunk = font();
    shrunk.setPixelSize(size);
    QPainter painter(this);
    painter.setFont(shrunk);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), textFlags(), text());
}

Canvas::Canvas(QWidget *parent)
    : QWidget(parent)
{ }

void Canvas::setBackdrop(const QPixmap &picture)
{
    m_backdrop = picture;
    update();
}

void Canvas::paintEvent(QPaintEvent *)
{
    if (m_backdrop.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_backdrop);
}

MoviePlayer::MoviePlayer(QWidget *parent)
    : QWidget(parent)
{
    // Only the movie's pictures are drawn here, and a step of the star movies
    // is cheaper when nothing beneath has to be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MoviePlayer::~MoviePlayer() = default;

void MoviePlayer::setMovie(Movie *movie)
{
    if (m_movie == movie)
        return;
    stop();
    if (m_movie)
        disconnect(m_movie, nullptr, this, nullptr);
    m_movie = movie;
    m_ready.clear();
    if (movie) {
        connect(movie, &Movie::updated, this, &MoviePlayer::showChange);
        movie->rewind();
    }
    update();
}

void MoviePlayer::play()
{
    if (m_movie)
        m_movie->start();
}

void MoviePlayer::stop()
{
    if (m_movie)
        m_movie->stop();
}

bool MoviePlayer::isPlaying() const
{
    return m_movie && m_movie->isRunning();
}

QPaintEngine *MoviePlayer::paintEngine() const
{
    return testAttribute(Qt::WA_PaintOnScreen) ? nullptr : QWidget::paintEngine();
}

bool MoviePlayer::event(QEvent *event)
{
    // A window of its own again (moved to another top-level window): the
    // canvas goes with the old one. On a screen of another scale (Qt 6.4
    // tells a widget only through this internal event), it may draw straight
    // there where it could not before, or the other way round.
    const bool newWindow = event->type() == QEvent::WinIdChange && m_canvas;
    const bool newScale = event->type() == QEvent::ScreenChangeInternal && m_canvasTried
        && m_canvasPixelRatio != devicePixelRatio();
    if (newWindow || newScale) {
        m_canvas.reset();
        m_canvasTried = false;
        setAttribute(Qt::WA_PaintOnScreen, false);
        // On Wayland the next paint makes the sub-surface anew.
        if (isVisible())
            useCanvasOnX11();
        update();
    }
    const bool handled = QWidget::event(event);
    // Qt paints a widget that paints on screen (an update() of the player:
    // a new movie, a new palette) through an update request of its own, but
    // counts it as the window's, and then asks for no other until the
    // window's next one has come: a part of the window uncovered meanwhile,
    // as by the busy indicator hiding, stayed as it was drawn last until the
    // window was exposed again. Asking for the window's own leaves nothing
    // stale.
    if (event->type() == QEvent::UpdateRequest && testAttribute(Qt::WA_PaintOnScreen))
        QCoreApplication::postEvent(window(), new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    return handled;
}

void MoviePlayer::changeEvent(QEvent *event)
{
    // The steps' pixels hold the background.
    if (event->type() == QEvent::PaletteChange)
        m_ready.clear();
    QWidget::changeEvent(event);
}

void MoviePlayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_canvasTried)
        useCanvasOnX11();
}

void MoviePlayer::hideEvent(QHideEvent *event)
{
    // The sub-surface would stay on screen; the window's surface goes with
    // the window.
    dropWaylandCanvas();
    QWidget::hideEvent(event);
}

void MoviePlayer::resizeEvent(QResizeEvent *event)
{
    // Buffers of the new size come with the paint that follows.
    dropWaylandCanvas();
    QWidget::resizeEvent(event);
}

// A window's backing store waits for the X server before it paints over what
// it last showed, a round trip for every step of a movie; the canvas of a
// window of its own does not.
void MoviePlayer::useCanvasOnX11()
{
    if (QGuiApplication::platformName() != u"xcb")
        return;
    m_canvasTried = true;
    m_canvasPixelRatio = devicePixelRatio();
    // Its own window only: by default Qt would give every sibling, and every
    // widget above it, a window too.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    m_canvas = X11Canvas::forWidget(this);
    setAttribute(Qt::WA_PaintOnScreen, m_canvas != nullptr);
    update();
}

// The window's backing store commits the whole window for every step and,
// while the compositor still reads the buffer it sent last, first copies all
// of it into another; a sub-surface of the player's own takes just the
// changed part. Made at a paint, once the window has its surface; Qt still
// paints the player into the window beneath it.
void MoviePlayer::useCanvasOnWayland()
{
    if (!m_canvasTried || m_canvas || !isVisible())
        return;
    m_canvas = WaylandCanvas::forWidget(this);
    if (m_canvas)
        update();
}

void MoviePlayer::dropWaylandCanvas()
{
    if (QGuiApplication::platformName() != u"wayland")
        return;
    m_canvas.reset();
    m_canvasTried = false;
}

void MoviePlayer::showChange(const QRect &rect)
{
    if (!m_canvas) {
        // Painted at once: a step of the movie is a pass of the event loop of
        // its own, and a deferred update would take one more.
        repaint(rect);
        return;
    }
    // Hidden or minimised, the canvas draws nothing, as Qt paints nothing
    // then; the exposure that shows the window again paints the frame shown.
    const QWindow *topLevel = window()->windowHandle();
    if (!isVisible() || !m_movie || !topLevel || !topLevel->isExposed())
        return;
    m_ready.resize(m_movie->frameCount());
    // A step to a frame changes the same part every time round (a rewind
    // shows the whole first frame once).
    ReadyChange &ready = m_ready[m_movie->currentFrameNumber()];
    if (ready.rect != rect)
        ready = { rect, overBackground(rect) };
    m_canvas->put(ready.pixels, rect.topLeft());
    m_canvas->flush();
}

QImage MoviePlayer::overBackground(const QRect &rect) const
{
    QImage pixels(rect.size(), QImage::Format_RGB32);
    pixels.fill(palette().window().color());
    QPainter painter(&pixels);
    painter.drawImage(QPoint(0, 0), m_movie->currentImage(), rect);
    return pixels;
}

void MoviePlayer::drawOnCanvas(const QRegion &region)
{
    const QRect picture = m_movie ? m_movie->currentImage().rect() : QRect();
    for (const QRect &part : region) {
        const QRect shown = part & picture;
        for (const QRect &around : QRegion(part) - shown)
            m_canvas->fill(around, palette().window().color().rgb());
        if (!shown.isEmpty())
            m_canvas->put(overBackground(shown), shown.topLeft());
    }
    m_canvas->flush();
}

void MoviePlayer::paintEvent(QPaintEvent *event)
{
    if (testAttribute(Qt::WA_PaintOnScreen)) {
        drawOnCanvas(event->region());
        return;
    }
    // Made after the paint, once the window's surface has been committed
    // with it: a sub-surface of a window not yet mapped was given no frames.
    if (!m_canvasTried && QGuiApplication::platformName() == u"wayland") {
        m_canvasTried = true;
        m_canvasPixelRatio = devicePixelRatio();
        QMetaObject::invokeMethod(this, &MoviePlayer::useCanvasOnWayland, Qt::QueuedConnection);
    }
    if (m_canvas)
        drawOnCanvas(event->region());
    static const QImage nothing;
    const QImage &picture = m_movie ? m_movie->currentImage() : nothing;
    QPainter painter(this);
    // The window shows around the picture, and through it where it is
    // transparent; an opaque picture is drawn without filling beneath it.
    const QRegion uncovered = picture.hasAlphaChannel() ? event->region() : event->region() - picture.rect();
    for (const QRect &part : uncovered)
        painter.fillRect(part, palette().window());
    const QRect area = event->rect() & picture.rect();
    if (!area.isEmpty())
        painter.drawImage(area.topLeft(), picture, area);
}

ChasingArrows::ChasingArrows(QWidget *parent)
    : QWidget(parent)
{
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ChasingArrows::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(QColor(0xBB, 0xBB, 0xBB), 2, Qt::SolidLine, Qt::RoundCap));
    // Two arcs chasing each other around the centre.
    for (int start : { 0, 180 })
        painter.drawArc(box, (start - m_angle) * 16, 120 * 16);
}

void ChasingArrows::showEvent(QShowEvent *event)
{
    m_spin.start();
    QWidget::showEvent(event);
}

void ChasingArrows::hideEvent(QHideEvent *event)
{
    m_spin.stop();
    QWidget::hideEvent(event);
}

Rectangle::Rectangle(QWidget *parent)
    : QWidget(parent)
{
    [[maybe_unused]] static const bool accessibleInstalled = (QAccessible::installFactory(accessibleRectangle), true);
}

void Rectangle::setFillColor(QColor color)
{
    m_fill = color;
    update();
}

void Rectangle::setBorderWidth(int pixels)
{
    m_borderWidth = qMax(0, pixels);
    update();
}

void Rectangle::setChecked(bool checked)
{
    if (m_checked == checked)
        return;
    m_checked = checked;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void Rectangle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(rect().adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth), m_fill);
    if (!hasFocus())
        return;
    // White under black dots: seen on every fill, light or dark.
    const int inset = m_borderWidth + 1;
    const QRect ring = rect().adjusted(inset, inset, -inset - 1, -inset - 1);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(ring);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(ring);
}

void Rectangle::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit MouseDown(at.x(), at.y());
    QWidget::mousePressEvent(event);
}

void Rectangle::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        emit Chosen();
        return;
    }
    // Other keys, Escape and Tab among them, go on to the window.
    QWidget::keyPressEvent(event);
}

ModeTimer::ModeTimer(QObject *parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &ModeTimer::fire);
}

void ModeTimer::setMode(int mode)
{
    m_mode = mode;
    m_timer.stop();
    if (mode == Single || mode == Multiple) {
        m_timer.setSingleShot(mode == Single);
        m_timer.start();
    }
}

void ModeTimer::setPeriod(int milliseconds)
{
    m_timer.setInterval(milliseconds);
    if (m_mode != Off)
        setMode(m_mode);
}

void ModeTimer::fire()
{
    if (m_mode == Single)
        m_mode = Off;
    emit action();
}

} // namespace platform
