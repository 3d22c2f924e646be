// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The entry points that extensions of the program export by name. Start-up
// looks the two that the program uses up once into a table of two entries.
namespace platform {

using PluginEntryPoint = void (*)();

inline const QString drawControlIconTypeSetName = QStringLiteral("DrawControl.IconType.Set");
inline const QString mySqlDatabaseConnectName = QStringLiteral("MySQLDatabase.Connect() as boolean");

struct PluginTable
{
    PluginEntryPoint drawControlIconTypeSet = nullptr;
    PluginEntryPoint mySqlDatabaseConnect = nullptr;
};

// The table start-up filled (see pluginexports.h); empty before.
const PluginTable &pluginTable();
void setPluginTable(const PluginTable &table);

} // namespace platform
