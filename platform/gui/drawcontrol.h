// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPushButton>

namespace platform {

// The push button of the settings window: a caption that can change at run
// time, an icon type set through the exported entry point, and an Action event.
// Space, Return and Enter press it while it has the focus; it is never the
// window's default button, so Return in an edit field presses nothing.
class DrawControl : public QPushButton
{
    Q_OBJECT
public:
    explicit DrawControl(QWidget *parent = nullptr);

    int iconType() const { return m_iconType; }
    void setIconType(int iconType);

signals:
    void Action();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_iconType = 0;
};

// The exported entry point "DrawControl.IconType.Set", a property setter: its
// first integer is the setter's extra parameter, which this button does not
// use, the second is the new icon type.
void drawControlIconTypeSet(DrawControl *control, int parameter, int iconType);
using DrawControlIconTypeSetFunction = void (*)(DrawControl *, int, int);

} // namespace platform
