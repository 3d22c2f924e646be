/*
 * A push button that re-emits its clicks as Action and keeps an icon type set through the free
 * entry-point function.
 */
#include "platform/drawcontrol.h"

namespace platform {

DrawControl::DrawControl(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &DrawControl::Action);
}

void DrawControl::setIconType(int iconType)
{
    m_iconType = iconType;
}

void drawControlIconTypeSet(DrawControl *control, int iconType)
{
    control->setIconType(iconType);
}

} // namespace platform
