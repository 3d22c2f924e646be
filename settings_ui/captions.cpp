// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings_ui/captions.h"

#include "display/frmmain.h"
#include "i18n/multilan.h"
#include "settings_ui/frmsettings.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

namespace {

class WindowCaptions : public CaptionView
{
public:
    void setCaption(Window window, const QString &control, const QString &text) override
    {
        QWidget *target = window == Window::Main ? static_cast<QWidget *>(frmMain()) : frmSettings();
        if (control.isEmpty()) {
            target->setWindowTitle(text);
            return;
        }
        QWidget *widget = target->findChild<QWidget *>(control);
        if (auto *box = qobject_cast<QGroupBox *>(widget))
            box->setTitle(text);
        else if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setText(text);
    }
};

} // namespace

void installWindowCaptions()
{
    static WindowCaptions captions;
    installCaptionView(&captions);
}
