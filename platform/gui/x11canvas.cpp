// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/gui/x11canvas.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

// Holds a reply that xcb allocated with malloc, and frees it with std::free when it goes out of
// scope.
template<typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// Walks every screen, each depth it allows and each visual of that depth, and returns the first
// visual with the id; null when none has it.
const xcb_visualtype_t *findVisual(const xcb_setup_t *setup, xcb_visualid_t id)
{
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth)) {
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == id)
                    return visual.data;
            }
        }
    }
    return nullptr;
}

// The first pixmap format listed for the depth decides the pixel size; a depth with no listed
// format counts as not taking 32-bit pixels.
bool takes32BitPixels(const xcb_setup_t *setup, std::uint8_t depth)
{
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format)) {
        if (format.data->depth == depth)
            return format.data->bits_per_pixel == 32;
    }
    return false;
}

// Whether the window's pixels are the words of QImage::Format_RGB32 as they
// lie in this machine's memory, without alpha.
bool takesRgb32(xcb_connection_t *connection, std::uint8_t depth, xcb_visualid_t visualId)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const auto ownOrder
        = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    const xcb_visualtype_t *visual = findVisual(setup, visualId);
    // Every condition must hold: the same byte order, depth 24 stored in 32-bit pixels, and a
    // true-colour visual with red, green and blue in the low three bytes, as in
    // QImage::Format_RGB32's 0xffRRGGBB word.
    return setup->image_byte_order == ownOrder && depth == 24 && takes32BitPixels(setup, depth) && visual
        && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xFF0000
        && visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
}

// A PutImage request's own fields, before its pixels.
constexpr qsizetype putImageHeaderBytes = 24;

} // namespace

std::unique_ptr<X11Canvas> X11Canvas::forWidget(QWidget *widget)
{
    // Null on any platform other than X11.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || widget->devicePixelRatio() != 1.0)
        return nullptr;
    xcb_connection_t *connection = x11->connection();
    // winId gives the widget a native window of its own if it has none yet.
    const auto window = xcb_window_t(widget->winId());
    if (window == XCB_NONE)
        return nullptr;
    // Both questions go out before either answer is awaited: one round trip,
    // once for the window.
    const auto geometryCookie = xcb_get_geometry(connection, window);
    const auto attributesCookie = xcb_get_window_attributes(connection, window);
    const ReplyPointer<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, geometryCookie, nullptr), &std::free);
    const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, attributesCookie, nullptr), &std::free);
    // A failed request leaves its reply null, which gives no canvas, as does any other pixel
    // layout.
    if (!geometry || !attributes || !takesRgb32(connection, geometry->depth, attributes->visual))
        return nullptr;
    return std::unique_ptr<X11Canvas>(new X11Canvas(connection, window, geometry->depth));
}

X11Canvas::X11Canvas(xcb_connection_t *connection, std::uint32_t window, std::uint8_t depth)
    : m_connection(connection)
    , m_window(window)
    , m_gc(xcb_generate_id(connection))
    , m_depth(depth)
    , m_requestBytes(qsizetype(xcb_get_maximum_request_length(connection)) * 4)
{
    // Created on the window, so the GC has the window's depth; it starts with default values.
    xcb_create_gc(m_connection, m_gc, m_window, 0, nullptr);
}

X11Canvas::~X11Canvas()
{
    // Without the application the connection is gone, and the server has
    // freed what it held.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Returns without freeing the GC.
    if (!x11 || x11->connection() != m_connection)
        return;
    xcb_free_gc(m_connection, m_gc);
    xcb_flush(m_connection);
}

void X11Canvas::put(const QImage &picture, QPoint at)
{
    Q_ASSERT(picture.format() == QImage::Format_RGB32);
    const qsizetype rowBytes = picture.bytesPerLine();
    // Rows padded past width times 4 are not sent, since the request carries rows packed tight.
    if (picture.isNull() || rowBytes != qsizetype(picture.width()) * 4)
        return;
    // A large picture goes in bands of rows, each within a request's limit.
    const int bandRows = int(std::max<qsizetype>(1, (m_requestBytes - putImageHeaderBytes) / rowBytes));
    for (int top = 0; top < picture.height(); top += bandRows) {
        const int rows = std::min(bandRows, picture.height() - top);
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc, std::uint16_t(picture.width()),
            std::uint16_t(rows), std::int16_t(at.x()), std::int16_t(at.y() + top), 0, m_depth,
            std::uint32_t(rowBytes * rows), picture.constScanLine(top));
    }
}

void X11Canvas::fill(const QRect &rect, QRgb colour)
{
    // Alpha is dropped; in the window's true-colour layout the remaining word is the pixel itself.
    const std::uint32_t pixel = colour & 0xFFFFFF;
    xcb_change_gc(m_connection, m_gc, XCB_GC_FOREGROUND, &pixel);
    const xcb_rectangle_t area { std::int16_t(rect.x()), std::int16_t(rect.y()), std::uint16_t(rect.width()),
        std::uint16_t(rect.height()) };
    xcb_poly_fill_rectangle(m_connection, m_window, m_gc, 1, &area);
}

void X11Canvas::flush()
{
    // xcb buffers requests until flushed; flushing sends them and waits for no reply.
    xcb_flush(m_connection);
}

} // namespace platform
