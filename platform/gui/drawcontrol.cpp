// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/gui/drawcontrol.h"

#include <QKeyEvent>

namespace platform {

DrawControl::DrawControl(QWidget *parent)
    : QPushButton(parent)
{
    // Return in an edit field must not accept or discard the settings.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &DrawControl::Action);
}

void DrawControl::keyPressEvent(QKeyEvent *event)
{
    // Qt's button takes Return only as a default button.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void DrawControl::setIconType(int iconType)
{
    m_iconType = iconType;
}

void drawControlIconTypeSet(DrawControl *control, int /*parameter*/, int iconType)
{
    control->setIconType(iconType);
}

} // namespace platform
