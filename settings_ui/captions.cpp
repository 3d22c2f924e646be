// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings_ui/captions.h"

#include "display/frmmain.h"
#include "i18n/captionview.h"
#include "platform/gui/controls.h"
#include "settings_ui/frmsettings.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

namespace {

class WindowCaptions : public CaptionView
{
public:
    // An empty control name sets the window title; otherwise the named child takes the text if it
    // is a group box, label or button, checked in that order, and any other or missing child is
    // left unchanged.
    void setCaption(Window window, const QString &control, const QString &text) override
    {
        QWidget *target = windowOf(window);
        if (control.isEmpty()) {
            target->setWindowTitle(text);
            return;
        }
        QWidget *widget = target->findChild<QWidget *>(control);
        if (auto *box = qobject_cast<QGroupBox *>(widget))
            box->setTitle(text);
        else if (auto *label = qobject_cast<QLabel *>(widget))
            platform::setLabelText(label, text);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setText(text);
    }

    void setSpokenName(Window window, const QString &control, const QString &text) override
    {
        // A control that is not found is skipped without notice.
        if (QWidget *widget = windowOf(window)->findChild<QWidget *>(control))
            widget->setAccessibleName(text);
    }

private:
    static QWidget *windowOf(Window window)
    {
        // Any value other than Main goes to the settings window.
        return window == Window::Main ? static_cast<QWidget *>(frmMain()) : frmSettings();
    }
};

} // namespace

void installWindowCaptions()
{
    static WindowCaptions captions;
    // Function-local statics install the captions on the first call only; later calls do nothing.
    static const platform::Installed<CaptionView> installed = captionView.install(&captions);
}
