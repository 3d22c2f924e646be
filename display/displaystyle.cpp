// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display/displaystyle.h"

#include "app/mdlglobal.h"
#include "display/frmmain.h"
#include "platform/controls.h"
#include "platform/design.h"
#include "platform/text.h"

#include <QLabel>

namespace {

void forBothLabels(const std::function<void(QLabel *)> &step)
{
    step(frmMain()->lblAnzeige01);
    step(frmMain()->lblAnzeige02);
}

} // namespace

void Settings2Anzeige()
{
    forBothLabels([](QLabel *label) { platform::setAutoDeactivate(label, true); });
    forBothLabels([](QLabel *label) {
        QFont font = label->font();
        font.setFamilies({ mdlGlobal.Schriftart });
        label->setFont(font);
    });
    forBothLabels([](QLabel *label) {
        // A size of 0 or less keeps the size the label has: Qt cannot show it.
        QFont font = label->font();
        platform::design::setTypeSize(font, platform::truncateToInt32(platform::stringVal(mdlGlobal.Schriftgroesse)));
        label->setFont(font);
    });
    forBothLabels([](QLabel *label) {
        QPalette palette = label->palette();
        palette.setColor(
            QPalette::WindowText, QColor::fromRgb(0xFF000000u | platform::variantToColor(mdlGlobal.Schriftfarbe)));
        label->setPalette(palette);
    });
    forBothLabels([](QLabel *label) { platform::setAutoDeactivate(label, false); });
}
