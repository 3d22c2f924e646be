// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/propertylist.h"

#include <QFont>
#include <QSize>

class QAction;
class QWidget;

namespace platform {
class ModeTimer;
}

// Applies design property lists to Qt objects.
namespace platform::design {

// The platform's standard interface font, which the lists call "System".
QFont systemFont();
QFont fontNamed(const QString &name);

// A window's content area: the central widget of a main window (below its menu
// bar), otherwise the window itself. Window sizes of the program are content sizes.
QWidget *contentArea(QWidget *window);
QSize contentSize(QWidget *window);
void setContentSize(QWidget *window, QSize size);

// The program's type sizes count pixels, as points do on a 72-dpi screen: its
// windows are laid out in pixels, and on a screen of more dots per inch point
// sizes would outgrow that geometry. Sizes of 0 or less leave the font as it is;
// larger ones than maximumTypeSize are drawn at that size, since the font
// engine draws boxes instead of letters from 65536 pixels on, and no window of
// the program has room for letters of that size anyway.
inline constexpr int maximumTypeSize = 4096;
void setTypeSize(QFont &font, int size);

// Each returns false (and leaves the object as it is) when the list is not a
// valid list of its class.
bool applyWindow(QWidget *window, const QByteArray &list);
bool applyMenuItem(QAction *item, const QByteArray &list);
bool applyTimer(ModeTimer *timer, const QByteArray &list);
// A control names its enclosing control (if any) by name and gives its position
// in window coordinates; it is placed into that control at the matching offset.
bool applyControl(QWidget *control, DesignClass designClass, const QByteArray &list);

} // namespace platform::design
