#pragma once

#include "platform/propertylist.h"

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

// Font sizes in the lists of this window's controls are taken as pixels, not
// points: on a screen of more than 72 dots per inch their texts would outgrow
// the fixed pixel geometry.
void setFontSizesInPixels(QWidget *window);

// Each returns false (and leaves the object as it is) when the list is not a
// valid list of its class.
bool applyWindow(QWidget *window, const QByteArray &list);
bool applyMenuItem(QAction *item, const QByteArray &list);
bool applyTimer(ModeTimer *timer, const QByteArray &list);
// A control names its enclosing control (if any) by name and gives its position
// in window coordinates; it is placed into that control at the matching offset.
bool applyControl(QWidget *control, DesignClass designClass, const QByteArray &list);

} // namespace platform::design
