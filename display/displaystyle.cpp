// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display/displaystyle.h"

#include "app/mdlglobal.h"
#include "display/frmmain.h"
#include "platform/base/text.h"
#include "platform/gui/controls.h"
#include "platform/gui/design.h"

#include <QLabel>

namespace {

void applyTypeAndColour(QLabel *label)
{
    platform::setAutoDeactivate(label, true);
    QFont font = label->font();
    font.setFamilies({ mdlGlobal.Schriftart });
    // A size of 0 or less keeps the size the label has: Qt cannot show it.
    platform::design::setTypeSize(font, platform::truncateToInt32(platform::stringVal(mdlGlobal.Schriftgroesse)));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(
        QPalette::WindowText, QColor::fromRgb(0xFF000000u | platform::variantToColor(mdlGlobal.Schriftfarbe)));
    label->setPalette(palette);
    platform::setAutoDeactivate(label, false);
}

} // namespace

void Settings2Anzeige()
{
    const FrmMain *window = frmMain();
    for (QLabel *label : { window->lblAnzeige01, window->lblAnzeige02 })
        applyTypeAndColour(label);
}
