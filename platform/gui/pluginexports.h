// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/plugins.h"

// The entry points the program's extensions export, by name: the plug-in
// button of the settings window and the database class.
namespace platform {

// Resolves an exported entry point by its exact name; null when none has it.
PluginEntryPoint lookupPluginEntryPoint(const QString &name);

// Fills the table once at start; later calls change nothing.
void lookupPluginEntryPoints();

} // namespace platform
