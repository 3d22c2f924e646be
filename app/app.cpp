// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app.h"

#include "app/mdlglobal.h"
#include "app/preferences.h"
#include "display/frmmain.h"
#include "i18n/multilan.h"
#include "platform/base/random.h"
#include "settings_ui/frmsettings.h"
#include "update/mdlwebupdate.h"

#include <QLabel>

// Open returns before m_settingsInForce is set when the load comes back Interrupted, so Close then
// leaves the file untouched instead of writing state that was never read. CannotOpen means
// first-run values, a listener number from Zufallszahl(32000) and a modal settings window.
platform::Task<> App::Open()
{
    const auto loaded = co_await preferences::load(mdlGlobal);
    if (loaded == preferences::LoadResult::Interrupted)
        co_return;
    // The flag is set before the quitting check, so a quit right after a finished load still lets
    // Close save.
    m_settingsInForce = true;
    if (platform::quitting())
        co_return;
    if (loaded == preferences::LoadResult::CannotOpen) {
        preferences::applyFirstRunValues(mdlGlobal, Zufallszahl(32000));
        co_await frmSettings()->ShowModalWithin(frmMain());
        if (platform::quitting())
            co_return;
    }
    mdlWebUpdate::VersionGetestet = false;
    FrmSettings *settings = frmSettings();
    co_await settings->untilFilled();
    if (platform::quitting())
        co_return;
    frmSettings()->hide();
    MultiLanSet();
    frmMain()->lblSeeModeLabelVon->setText(QString());
    frmMain()->lblSeeModeLabelBenutzernformationen->setText(QString());
}

void App::Close()
{
    // serialize always yields eleven key lines, so it never equals an empty m_savedForSession;
    // without a session save, Close always writes.
    if (m_settingsInForce && preferences::serialize(mdlGlobal) != m_savedForSession)
        EinstellungenSpeichern();
}

void App::SaveForSession()
{
    if (!m_settingsInForce)
        return;
    const QByteArray contents = preferences::serialize(mdlGlobal);
    // m_savedForSession changes only after a successful write, so after a failed write Close tries
    // again at quit.
    if (contents != m_savedForSession && EinstellungenSpeichern())
        m_savedForSession = contents;
}

bool App::EinstellungenSpeichern()
{
    return preferences::EinstellungenSpeichern();
}

qint32 App::Zufallszahl(qint32 n)
{
    return platform::randomNumber(n);
}
