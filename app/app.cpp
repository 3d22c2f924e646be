#include "app/app.h"

#include "app/mdlglobal.h"
#include "app/preferences.h"
#include "display/frmmain.h"
#include "i18n/multilan.h"
#include "settings_ui/frmsettings.h"
#include "update/mdlwebupdate.h"

#include <QLabel>
#include <QRandomGenerator>

#include <cstdio>

namespace {
App *theApp = nullptr;
}

App::App()
{
    Q_ASSERT(!theApp);
    theApp = this;
}

App::~App()
{
    theApp = nullptr;
}

App *App::instance()
{
    return theApp;
}

void App::Open()
{
    if (preferences::load(mdlGlobal) == preferences::LoadResult::CannotOpen) {
        preferences::applyFirstRunValues(mdlGlobal, Zufallszahl(32000));
        frmSettings()->ShowModalWithin(frmMain());
    }
    mdlWebUpdate::VersionGetestet = false;
    frmSettings()->hide();
    MultiLanSet();
    frmMain()->lblSeeModeLabelVon->setText(QString());
    frmMain()->lblSeeModeLabelBenutzernformationen->setText(QString());
}

void App::Close()
{
    EinstellungenSpeichern();
}

bool App::EinstellungenSpeichern(QString *reason)
{
    QString error;
    if (preferences::save(mdlGlobal, &error))
        return true;
    std::fprintf(stderr, "klangfeld: cannot save the preferences file: %s\n", qUtf8Printable(error));
    if (reason)
        *reason = error;
    return false;
}

qint32 App::Zufallszahl(qint32 n)
{
    if (n <= 0)
        return 0;
    // The global generator is seeded from the system's entropy at every run,
    // so two copies started together still draw different listener numbers.
    return static_cast<qint32>(QRandomGenerator::global()->bounded(qint64(n) + 1));
}
