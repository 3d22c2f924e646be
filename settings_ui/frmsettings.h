#pragma once

#include <QDialog>

namespace platform {
class DrawControl;
}

// The settings window: accept stores the settings and writes the preferences
// file, discard closes without storing.
class FrmSettings : public QDialog
{
    Q_OBJECT
public:
    FrmSettings();

    platform::DrawControl *cmdSave = nullptr;
    platform::DrawControl *cmdCancel = nullptr;

    // Shows the window modally within the given window until it is closed or hidden.
    void ShowModalWithin(QWidget *parent);

    void cmdSave_Action();
    void cmdCancel_Action();
};

// The one settings window, created on first use; closing it ends it.
FrmSettings *frmSettings();
