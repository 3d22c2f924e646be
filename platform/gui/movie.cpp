// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/gui/movie.h"

#include <QImageReader>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// The smallest rectangle holding every pixel in which the two frames differ;
// empty when they are equal.
QRect changedRect(const QImage &before, const QImage &after)
{
    int left = after.width();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < after.height(); ++y) {
        const auto *was = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *is = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        int first = 0;
        while (first < after.width() && was[first] == is[first])
            ++first;
        if (first == after.width())
            continue;
        int last = after.width() - 1;
        while (was[last] == is[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

constexpr int minimumDelay = 10;

// Copies the patch into the picture, row by row; both have the same format.
void copyInto(QImage &picture, QPoint at, const QImage &patch)
{
    const qsizetype bytes = qsizetype(patch.width()) * 4;
    for (int y = 0; y < patch.height(); ++y)
        std::memcpy(picture.scanLine(at.y() + y) + qsizetype(at.x()) * 4, patch.constScanLine(y), bytes);
}

} // namespace

Movie::Movie(const QString &fileName, QObject *parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &Movie::step);
    load(fileName);
}

void Movie::load(const QString &fileName)
{
    QImageReader reader(fileName);
    QList<QImage> images;
    QList<int> delays;
    bool transparent = false;
    for (QImage image = reader.read(); !image.isNull(); image = reader.read()) {
        // Frames of another size than the first would not patch it.
        if (!images.isEmpty() && image.size() != images.constFirst().size())
            break;
        // Asked before converting: every 32-bit format with alpha says yes.
        transparent = transparent || image.hasAlphaChannel();
        images << image;
        // A delay of nothing would keep the event loop spinning.
        delays << std::max(reader.nextImageDelay(), minimumDelay);
    }
    if (images.isEmpty())
        return;
    // What the window's backing store holds, so painting is a plain copy.
    for (QImage &image : images)
        image.convertTo(transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    m_first = images.constFirst();
    m_picture = m_first;
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QImage &before = images.at(i == 0 ? images.size() - 1 : i - 1);
        const QRect changed = changedRect(before, images.at(i));
        // A frame equal to the one before has no patch (copy() of nothing
        // would give the whole picture).
        const QImage patch = changed.isEmpty() ? QImage() : images.at(i).copy(changed);
        m_frames.append({ changed.topLeft(), patch, delays.at(i) });
    }
}

void Movie::start()
{
    if (m_running || !isValid())
        return;
    m_running = true;
    rewind();
    if (frameCount() > 1)
        m_timer.start(frameDelay(m_current));
}

void Movie::stop()
{
    m_running = false;
    m_timer.stop();
}

void Movie::rewind()
{
    if (!isValid() || m_current == 0)
        return;
    m_current = 0;
    m_picture = m_first;
    emit updated(m_picture.rect());
}

void Movie::step()
{
    show((m_current + 1) % frameCount());
    // The timer repeats while frames keep the same delay, so that a step
    // costs no new timer.
    if (m_timer.interval() != frameDelay(m_current))
        m_timer.start(frameDelay(m_current));
}

void Movie::show(int frame)
{
    m_current = frame;
    const Frame &next = m_frames.at(frame);
    if (next.patch.isNull())
        return;
    copyInto(m_picture, next.at, next.patch);
    emit updated(QRect(next.at, next.patch.size()));
}

} // namespace platform
