#pragma once

#include <QPushButton>

namespace platform {

// The push button of the settings window: a caption that can change at run
// time, an icon type set through the exported entry point, and an Action event.
class DrawControl : public QPushButton
{
    Q_OBJECT
public:
    explicit DrawControl(QWidget *parent = nullptr);

    int iconType() const { return m_iconType; }
    void setIconType(int iconType);

signals:
    void Action();

private:
    int m_iconType = 0;
};

// The exported entry point "DrawControl.IconType.Set".
void drawControlIconTypeSet(DrawControl *control, int iconType);
using DrawControlIconTypeSetFunction = void (*)(DrawControl *, int);

} // namespace platform
