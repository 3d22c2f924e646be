#pragma once

#include <QString>

// The entry points that extensions of the program export by name. Start-up
// looks the two that the program uses up once into a table of two entries.
namespace platform {

using PluginEntryPoint = void (*)();

inline const QString drawControlIconTypeSetName = QStringLiteral("DrawControl.IconType.Set");
inline const QString mySqlDatabaseConnectName = QStringLiteral("MySQLDatabase.Connect() as boolean");

// Resolves an exported entry point by its exact name; null when none has it.
PluginEntryPoint lookupPluginEntryPoint(const QString &name);

struct PluginTable
{
    PluginEntryPoint drawControlIconTypeSet = nullptr;
    PluginEntryPoint mySqlDatabaseConnect = nullptr;
};

// Fills the table once at start; later calls change nothing.
void lookupPluginEntryPoints();
const PluginTable &pluginTable();

} // namespace platform
