// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QTimer>

namespace platform {

// An animation read whole once and kept ready for the display: the first
// frame as a picture in the format windows are painted in, and each frame as
// the patch where it differs from the frame before it (the first frame's
// patch turns the last back into the first). A step copies the patch into the
// picture shown and reports only that rectangle, so a display repaints what
// changes and nothing is decoded or converted while it plays. Loops at the
// file's own pace, frame by frame, for as long as it runs.
class Movie : public QObject
{
    Q_OBJECT
public:
    // Reads every frame of the file (a resource path serves); invalid when it
    // holds none.
    explicit Movie(const QString &fileName, QObject *parent = nullptr);

    bool isValid() const { return !m_frames.isEmpty(); }
    int frameCount() const { return int(m_frames.size()); }
    // How long the frame stays before the next one, in milliseconds.
    int frameDelay(int frame) const { return m_frames.value(frame).delay; }
    int currentFrameNumber() const { return m_current; }
    // The frame being shown.
    const QImage &currentImage() const { return m_picture; }
    bool isRunning() const { return m_running; }

    // Shows the first frame and plays from there on; does nothing while
    // running.
    void start();
    // Halts on the frame shown.
    void stop();
    // Shows the first frame, running or not.
    void rewind();

signals:
    // The part of the picture that the last step changed.
    void updated(const QRect &rect);

private:
    struct Frame
    {
        QPoint at;
        QImage patch;
        int delay = 0;
    };

    void load(const QString &fileName);
    void show(int frame);
    void step();

    QList<Frame> m_frames;
    QImage m_first;
    QImage m_picture;
    int m_current = 0;
    bool m_running = false;
    QTimer m_timer;
};

} // namespace platform
