// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/startup.h"

#include "app/app.h"
#include "board/boardconnection.h"
#include "display/artwork.h"
#include "display/frmmain.h"
#include "display/menubar.h"
#include "nowplaying/playerqueries.h"
#include "platform/base/filetype.h"
#include "platform/base/quitsignals.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/pluginexports.h"
#include "platform/gui/sessionend.h"
#include "settings_ui/captions.h"

#include <QApplication>

void setApplicationIdentity()
{
    // The name message boxes carry as their title, screen readers say and
    // X11 writes as the windows' WM_CLASS, which the desktop file's
    // StartupWMClass repeats. No separate display name: Qt would append it to
    // every window title.
    QApplication::setApplicationName(QStringLiteral("Klangfeld"));
    QApplication::setDesktopFileName(QStringLiteral("de.klangfeld.Klangfeld"));
    QApplication::setWindowIcon(applicationIcon());
}

void extendPlatform()
{
    platform::lookupPluginEntryPoints();
    platform::registerFileType({ QStringLiteral("text"), QStringLiteral("R*ch"), QStringLiteral("TEXT"), QString() });
}

platform::Task<> startKlangfeld(App &app)
{
    MenuBar1();
    installWindowCaptions();
    nowplaying::watchPlayers();
    // Whatever still waits ends first, so nothing runs half-way against the
    // windows and connections being torn down; then the settings are saved.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &app, [&app] {
        platform::endAllWaits();
        app.Close();
    });
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &app, [&app] { app.SaveForSession(); });
    // The settings must be loaded before the main window applies them.
    co_await app.Open();
    if (!platform::quitting())
        frmMain()->repaint();
}

Klangfeld::Klangfeld()
    : m_boxes(platform::windowMessageBoxes())
    , m_boxesShown(platform::messageBoxes.install(m_boxes.get()))
    , m_app(std::make_unique<App>())
{
    setApplicationIdentity();
    takeBoardHostFromEnvironment();
    platform::quitOnTerminationSignals();
    platform::surviveSessionManagerLoss();
    extendPlatform();
    startKlangfeld(*m_app);
}

Klangfeld::~Klangfeld() = default;
