// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/gui/directcanvas.h"

#include <cstdint>
#include <memory>

class QWidget;
struct xcb_connection_t;

namespace platform {

// Puts pictures straight onto a widget's own X window. A window's backing
// store shares its pixels with the X server and, before it paints where the
// server may still be reading, waits for the server to answer; a picture sent
// here travels in the request itself, so nothing waits, and a small picture
// is one request.
class X11Canvas : public DirectCanvas
{
public:
    // For a widget with a native window of its own, on an X server that takes
    // the window's pixels (24 bits deep) as 32-bit words holding red, green
    // and blue as QImage::Format_RGB32 does, in this machine's byte order;
    // null anywhere else (another platform, another pixel layout, a scaled
    // display).
    static std::unique_ptr<X11Canvas> forWidget(QWidget *widget);
    ~X11Canvas() override;

    void put(const QImage &picture, QPoint at) override;
    void fill(const QRect &rect, QRgb colour) override;
    void flush() override;

private:
    X11Canvas(xcb_connection_t *connection, std::uint32_t window, std::uint8_t depth);

    xcb_connection_t *m_connection;
    std::uint32_t m_window;
    std::uint32_t m_gc;
    std::uint8_t m_depth;
    // The largest request the server takes.
    qsizetype m_requestBytes;
};

} // namespace platform
