#include "settings_ui/frmsettings.h"

#include "app/app.h"
#include "platform/drawcontrol.h"

#include <QPointer>

namespace {
QPointer<FrmSettings> settingsWindow;
}

FrmSettings::FrmSettings()
{
    setObjectName(QStringLiteral("frmSettings"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Klangfeld - Einstellungen"));
    resize(710, 481);

    cmdSave = new platform::DrawControl(this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setText(QStringLiteral("Annehmen"));
    cmdSave->setGeometry(600, 448, 90, 20);
    connect(cmdSave, &platform::DrawControl::Action, this, &FrmSettings::cmdSave_Action);

    cmdCancel = new platform::DrawControl(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setText(QStringLiteral("Verwerfen"));
    cmdCancel->setGeometry(503, 448, 90, 20);
    connect(cmdCancel, &platform::DrawControl::Action, this, &FrmSettings::cmdCancel_Action);
}

void FrmSettings::ShowModalWithin(QWidget *parent)
{
    setParent(parent, Qt::Dialog | Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    exec();
}

void FrmSettings::cmdSave_Action()
{
    App::instance()->EinstellungenSpeichern();
    close();
}

void FrmSettings::cmdCancel_Action()
{
    close();
}

FrmSettings *frmSettings()
{
    if (!settingsWindow)
        settingsWindow = new FrmSettings;
    return settingsWindow;
}
