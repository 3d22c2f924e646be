// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/gui/directcanvas.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRegion>

#include <array>
#include <memory>

class QWidget;
class QWindow;
struct wl_buffer;
struct wl_callback;
struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;

namespace platform {

// Puts pictures on a Wayland sub-surface of a widget's window, with buffers of
// its own the size of the part of the widget its window shows. A window's backing store commits its whole
// buffer and, while the compositor still holds the last one (as one drawing
// from shared memory does until the next arrives), first copies all of it into
// another: a step of a movie would copy the whole window. Here a step copies
// only what changed into a free buffer of the widget's size and commits that.
// Draws nothing while the compositor sends no frames for it (the window
// minimised, or on no output), and catches up when they come again.
class WaylandCanvas : public DirectCanvas
{
public:
    // For a widget shown in a window on Wayland, unscaled, on a little-endian
    // machine (the compositor's pixels are little-endian words); null
    // anywhere else or before the window has its surface.
    static std::unique_ptr<WaylandCanvas> forWidget(QWidget *widget);
    ~WaylandCanvas() override;

    void put(const QImage &picture, QPoint at) override;
    void fill(const QRect &rect, QRgb colour) override;
    void flush() override;

private:
    struct Buffer
    {
        wl_buffer *buffer = nullptr;
        uchar *pixels = nullptr;
        bool busy = false;
        // What changed since it was last shown.
        QRegion stale;
    };

    WaylandCanvas(QWidget *widget, wl_display *display);
    bool bind(wl_surface *parent);
    Buffer *freeBuffer();
    bool addBuffer();
    void dropBuffers(bool connected);
    void awaitCompositor();
    void stopAwaiting();
    bool isShown() const;
    bool canDraw() const;
    void place();

    static void registryGlobal(
        void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    static void bufferReleased(void *data, wl_buffer *buffer);
    static void frameDone(void *data, wl_callback *callback, uint32_t time);

    QWidget *m_widget;
    wl_display *m_display;
    wl_event_queue *m_queue = nullptr;
    wl_display *m_displayOnQueue = nullptr;
    wl_registry *m_registry = nullptr;
    wl_compositor *m_compositor = nullptr;
    wl_subcompositor *m_subcompositor = nullptr;
    wl_shm *m_shm = nullptr;
    wl_surface *m_surface = nullptr;
    wl_subsurface *m_subsurface = nullptr;
    wl_callback *m_frame = nullptr;
    QElapsedTimer m_frameAsked;
    // Where the sub-surface is in the window's surface.
    QPoint m_position = { -1, -1 };
    // The pictures as they are to be shown, the part of them the window
    // shows, and the buffers that part is copied into.
    QImage m_shown;
    QRect m_clip;
    std::array<Buffer, 3> m_buffers;
    int m_bufferCount = 0;
    QRegion m_damage;
    std::array<QMetaObject::Connection, 2> m_awaiting;
};

} // namespace platform
