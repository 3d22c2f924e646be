// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// Where a window's frame of the given size goes: centred on the point, shrunk
// where it is larger than the available area, and moved inside it.
QRect placedWithin(QSize frame, QPoint centre, QRect available);

// Fits a top-level window into the available area of a screen, so that no
// part of it opens off screen: over another window it is centred on that
// one, on that one's screen; otherwise it stays where it is, on its own
// screen, moved inside where it reaches out. A window larger than the screen
// is shrunk. The frame the window manager adds counts, as far as it is known.
void fitOnScreen(QWidget *window, const QWidget *over = nullptr);

// Whether the window at its present size fits the available area of the
// screen it would open on (over the other window's, when given).
bool fitsOnScreen(const QWidget *window, const QWidget *over = nullptr);

// Puts the controls of a window laid out at fixed positions on a page in a
// scroll area that fills the window, so that a window shrunk to fit a small
// screen keeps every control within reach; Tab scrolls to the control it
// reaches. Does nothing when they already are. The tab order goes with the
// controls only where it follows their order of creation: the caller sets its
// own again.
void scrollContent(QWidget *window);

} // namespace platform
