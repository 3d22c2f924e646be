// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

namespace platform {

// A surface of a widget's own that pictures go to straight, past the window's
// backing store.
class DirectCanvas
{
public:
    DirectCanvas() = default;
    virtual ~DirectCanvas() = default;
    DirectCanvas(const DirectCanvas &) = delete;
    DirectCanvas &operator=(const DirectCanvas &) = delete;

    // Draws the picture (QImage::Format_RGB32) with its top-left corner at
    // the point; the widget clips it.
    virtual void put(const QImage &picture, QPoint at) = 0;
    virtual void fill(const QRect &rect, QRgb colour) = 0;
    // Sends what was drawn.
    virtual void flush() = 0;
};

} // namespace platform
