// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/async.h"

#include <QByteArray>
#include <QObject>

// The application object: its open handler brings the settings in before the
// main window exists, its close handler saves them when the program quits.
class App : public QObject
{
    Q_OBJECT
public:
    // Loads the settings (or sets the first-run values and awaits the
    // settings window), then leaves a hidden settings window and applies the
    // language.
    platform::Task<> Open();
    // Saves the settings, unless quitting cut their load short: the file
    // then stays as it was; or unless they are what the desktop session had
    // saved.
    void Close();
    // The desktop session ends (or takes a checkpoint) and waits for the
    // program's data: the settings are saved now, while the session manager
    // waits, rather than at the quit that follows, which the end of the
    // session may cut short.
    void SaveForSession();

    // Writes the preferences file from the program-wide variables; a failure
    // keeps the old file, is told on standard error and gives false.
    bool EinstellungenSpeichern();
    // A uniformly distributed random integer from 0 to n, both included.
    qint32 Zufallszahl(qint32 n);

private:
    bool m_settingsInForce = false;
    // The file as the session's save wrote it.
    QByteArray m_savedForSession;
};
