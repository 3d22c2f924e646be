// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/gui/waylandcanvas.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QPainter>
#include <QSysInfo>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

wl_display *applicationDisplay()
{
    QPlatformNativeInterface *native = qGuiApp ? qGuiApp->platformNativeInterface() : nullptr;
    return native ? static_cast<wl_display *>(native->nativeResourceForIntegration("wl_display")) : nullptr;
}

// A pixel of WL_SHM_FORMAT_XRGB8888 is a little-endian word, as one of
// QImage::Format_RGB32 is on this machine only when it is little-endian.
constexpr bool rgb32IsXrgb8888 = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

// How often the canvas asks the compositor whether it shows the window, and
// how long the answer may take (as long as Qt gives it for a window).
constexpr qint64 frameProbeMs = 500;
constexpr qint64 frameGraceMs = 100;

// Copies the rectangle of the picture into a buffer whose top-left corner
// is at the origin in it.
void copyRect(const QImage &from, const QRect &rect, uchar *to, QPoint origin, qsizetype toRowBytes)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::memcpy(to + (y - origin.y()) * toRowBytes + (rect.x() - origin.x()) * 4,
            from.constScanLine(y) + rect.x() * 4, size_t(rect.width()) * 4);
}

// The part of the widget its parents show: a sub-surface is not clipped by
// the window as the widget is.
QRect shownPart(const QWidget *widget)
{
    QRect shown = widget->rect();
    QPoint offset;
    for (const QWidget *inner = widget; !inner->isWindow(); inner = inner->parentWidget()) {
        offset += inner->pos();
        shown &= inner->parentWidget()->rect().translated(-offset);
    }
    return shown;
}

} // namespace

std::unique_ptr<WaylandCanvas> WaylandCanvas::forWidget(QWidget *widget)
{
    if (QGuiApplication::platformName() != u"wayland" || !rgb32IsXrgb8888 || widget->devicePixelRatio() != 1.0
        || widget->size().isEmpty())
        return nullptr;
    const QWindow *topLevel = widget->window()->windowHandle();
    wl_display *display = applicationDisplay();
    if (!topLevel || !display)
        return nullptr;
    auto *parent = static_cast<wl_surface *>(
        qGuiApp->platformNativeInterface()->nativeResourceForWindow("surface", const_cast<QWindow *>(topLevel)));
    if (!parent)
        return nullptr;
    std::unique_ptr<WaylandCanvas> canvas(new WaylandCanvas(widget, display));
    if (!canvas->bind(parent))
        return nullptr;
    return canvas;
}

WaylandCanvas::WaylandCanvas(QWidget *widget, wl_display *display)
    : m_widget(widget)
    , m_display(display)
    , m_shown(widget->size(), QImage::Format_RGB32)
{
    m_shown.fill(widget->palette().window().color());
}

// The canvas's objects have an event queue of their own, which the window's
// events never wait behind; one round trip, once, finds the globals.
bool WaylandCanvas::bind(wl_surface *parent)
{
    static const wl_registry_listener registryListener
        = { &WaylandCanvas::registryGlobal, [](void *, wl_registry *, uint32_t) {} };
    m_queue = wl_display_create_queue(m_display);
    m_displayOnQueue = static_cast<wl_display *>(wl_proxy_create_wrapper(m_display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy *>(m_displayOnQueue), m_queue);
    m_registry = wl_display_get_registry(m_displayOnQueue);
    wl_registry_add_listener(m_registry, &registryListener, this);
    if (wl_display_roundtrip_queue(m_display, m_queue) < 0 || !m_compositor || !m_subcompositor || !m_shm)
        return false;
    m_surface = wl_compositor_create_surface(m_compositor);
    // Pointer and touch go through to the window beneath, which knows what
    // to do with them.
    wl_region *nowhere = wl_compositor_create_region(m_compositor);
    wl_surface_set_input_region(m_surface, nowhere);
    wl_region_destroy(nowhere);
    m_subsurface = wl_subcompositor_get_subsurface(m_subcompositor, m_surface, parent);
    // Each commit shows at once, not only with the window's next one.
    wl_subsurface_set_desync(m_subsurface);
    return true;
}

void WaylandCanvas::registryGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *self = static_cast<WaylandCanvas *>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !self->m_compositor)
        self->m_compositor
            = static_cast<wl_compositor *>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && !self->m_subcompositor)
        self->m_subcompositor
            = static_cast<wl_subcompositor *>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !self->m_shm)
        self->m_shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

WaylandCanvas::~WaylandCanvas()
{
    // Without the application the connection is gone, and the compositor has
    // freed what it held.
    const bool connected = applicationDisplay() == m_display;
    dropBuffers(connected);
    stopAwaiting();
    if (!connected)
        return;
    if (m_frame)
        wl_callback_destroy(m_frame);
    if (m_subsurface)
        wl_subsurface_destroy(m_subsurface);
    if (m_surface)
        wl_surface_destroy(m_surface);
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_subcompositor)
        wl_subcompositor_destroy(m_subcompositor);
    if (m_compositor)
        wl_compositor_destroy(m_compositor);
    wl_registry_destroy(m_registry);
    wl_proxy_wrapper_destroy(m_displayOnQueue);
    wl_display_flush(m_display);
    wl_event_queue_destroy(m_queue);
}

void WaylandCanvas::put(const QImage &picture, QPoint at)
{
    Q_ASSERT(picture.format() == QImage::Format_RGB32);
    const QRect target = QRect(at, picture.size()) & m_shown.rect();
    if (target.isEmpty())
        return;
    copyRect(picture, target.translated(-at), m_shown.bits(), -at, m_shown.bytesPerLine());
    m_damage += target;
}

void WaylandCanvas::fill(const QRect &rect, QRgb colour)
{
    const QRect target = rect & m_shown.rect();
    QPainter(&m_shown).fillRect(target, QColor(colour));
    m_damage += target;
}

void WaylandCanvas::dropBuffers(bool connected)
{
    const size_t bytes = size_t(m_clip.height()) * size_t(m_clip.width()) * 4;
    for (int i = 0; i < m_bufferCount; ++i) {
        if (connected)
            wl_buffer_destroy(m_buffers[i].buffer);
        munmap(m_buffers[i].pixels, bytes);
        m_buffers[i] = Buffer();
    }
    m_bufferCount = 0;
}

void WaylandCanvas::flush()
{
    wl_display_dispatch_queue_pending(m_display, m_queue);
    const QRect clip = shownPart(m_widget);
    if (clip != m_clip) {
        // Buffers of the new size, drawn whole.
        dropBuffers(true);
        m_clip = clip;
        m_damage += clip;
        if (clip.isEmpty()) {
            wl_surface_attach(m_surface, nullptr, 0, 0);
            wl_surface_commit(m_surface);
            wl_display_flush(m_display);
            return;
        }
    }
    place();
    if (m_damage.isEmpty())
        return;
    // While a frame asked for has not come in time, the compositor does not
    // show the window (minimised, or on no output) and nothing is drawn;
    // what changed meanwhile is drawn once it comes.
    Buffer *buffer = isShown() ? freeBuffer() : nullptr;
    if (!buffer) {
        awaitCompositor();
        return;
    }
    for (int i = 0; i < m_bufferCount; ++i)
        m_buffers[i].stale += m_damage & m_clip;
    m_damage = QRegion();
    for (const QRect &rect : buffer->stale) {
        copyRect(m_shown, rect, buffer->pixels, m_clip.topLeft(), qsizetype(m_clip.width()) * 4);
        wl_surface_damage(m_surface, rect.x() - m_clip.x(), rect.y() - m_clip.y(), rect.width(), rect.height());
    }
    buffer->stale = QRegion();
    buffer->busy = true;
    wl_surface_attach(m_surface, buffer->buffer, 0, 0);
    // Asked for every step, a frame would wake the program once more for
    // each; every half second tells soon enough.
    if (!m_frame && (!m_frameAsked.isValid() || m_frameAsked.hasExpired(frameProbeMs))) {
        static const wl_callback_listener frameListener = { &WaylandCanvas::frameDone };
        m_frame = wl_surface_frame(m_surface);
        wl_callback_add_listener(m_frame, &frameListener, this);
        m_frameAsked.start();
    }
    wl_surface_commit(m_surface);
    wl_display_flush(m_display);
}

// The compositor's answers for the canvas wait in its queue until asked for:
// they are looked for each time the event loop wakes (Qt's reading of the
// connection among what wakes it) and before it sleeps, and not otherwise, so
// a window the compositor does not show costs nothing.
void WaylandCanvas::awaitCompositor()
{
    if (m_awaiting[0])
        return;
    const auto lookForAnswers = [this] {
        wl_display_dispatch_queue_pending(m_display, m_queue);
        if (!canDraw())
            return;
        stopAwaiting();
        flush();
    };
    const QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance();
    m_awaiting = { QObject::connect(loop, &QAbstractEventDispatcher::awake, m_widget, lookForAnswers),
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, m_widget, lookForAnswers) };
}

void WaylandCanvas::stopAwaiting()
{
    for (const QMetaObject::Connection &connection : m_awaiting)
        QObject::disconnect(connection);
}

bool WaylandCanvas::isShown() const
{
    return !m_frame || !m_frameAsked.hasExpired(frameGraceMs);
}

bool WaylandCanvas::canDraw() const
{
    const auto end = m_buffers.begin() + m_bufferCount;
    return isShown()
        && (m_bufferCount < int(m_buffers.size())
            || std::any_of(m_buffers.begin(), end, [](const Buffer &buffer) { return !buffer.busy; }));
}

// The compositor reads a buffer until it has another; two serve, a third
// when it is slow to give one back.
WaylandCanvas::Buffer *WaylandCanvas::freeBuffer()
{
    for (int i = 0; i < m_bufferCount; ++i) {
        if (!m_buffers[i].busy)
            return &m_buffers[i];
    }
    if (m_bufferCount == int(m_buffers.size()) || !addBuffer())
        return nullptr;
    return &m_buffers[m_bufferCount - 1];
}

bool WaylandCanvas::addBuffer()
{
    static const wl_buffer_listener bufferListener = { &WaylandCanvas::bufferReleased };
    const qsizetype rowBytes = qsizetype(m_clip.width()) * 4;
    const qsizetype bytes = rowBytes * m_clip.height();
    const int fd = memfd_create("klangfeld-canvas", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void *pixels = ftruncate(fd, off_t(bytes)) == 0
        ? mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
        : MAP_FAILED;
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool *pool = wl_shm_create_pool(m_shm, fd, int32_t(bytes));
    Buffer &buffer = m_buffers[m_bufferCount++];
    buffer.buffer = wl_shm_pool_create_buffer(
        pool, 0, m_clip.width(), m_clip.height(), int32_t(rowBytes), WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer.pixels = static_cast<uchar *>(pixels);
    buffer.stale = m_clip;
    wl_buffer_add_listener(buffer.buffer, &bufferListener, &buffer);
    return true;
}

// The sub-surface sits where the widget is in the window's surface, below its
// decorations' top and left edges; a new position takes effect with the
// window's next commit.
void WaylandCanvas::place()
{
    const QWindow *topLevel = m_widget->window()->windowHandle();
    const QMargins frame = topLevel ? topLevel->frameMargins() : QMargins();
    const QPoint position = m_widget->mapTo(m_widget->window(), m_clip.topLeft()) + QPoint(frame.left(), frame.top());
    if (position == m_position)
        return;
    m_position = position;
    wl_subsurface_set_position(m_subsurface, position.x(), position.y());
}

void WaylandCanvas::bufferReleased(void *data, wl_buffer *)
{
    static_cast<Buffer *>(data)->busy = false;
}

void WaylandCanvas::frameDone(void *data, wl_callback *callback, uint32_t)
{
    auto *self = static_cast<WaylandCanvas *>(data);
    wl_callback_destroy(callback);
    self->m_frame = nullptr;
}

} // namespace platform
