// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/async.h"
#include "platform/base/messagebox.h"

#include <memory>

class App;

// The running program on the application the caller made: identity, signals,
// message boxes, entry points and the application object, started with the
// open handler. The caller then runs the event loop.
class Klangfeld
{
public:
    Klangfeld();
    ~Klangfeld();

private:
    const std::unique_ptr<platform::MessageBoxes> m_boxes;
    const platform::Installed<platform::MessageBoxes> m_boxesShown;
    std::unique_ptr<App> m_app;
};

// Names the application as the desktop knows it (the desktop file's id, which
// Wayland matches windows with, and the window class of X11) and gives every
// window the program's icon.
void setApplicationIdentity();

// Looks up the exported entry points the program uses and records its
// document type; done once, before the application object exists.
void extendPlatform();

// The start-up steps from the application object to the running event loop:
// menu bar, open handler (settings first), then the main window. The task
// ends once the open handler has run to its end.
platform::Task<> startKlangfeld(class App &app);
