// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/gui/pluginexports.h"

#include "platform/base/mysqldatabase.h"
#include "platform/gui/drawcontrol.h"

#include <array>
#include <utility>

namespace platform {

namespace {

// Casts a function of any signature to the one entry-point type, so that functions of different
// kinds share one table; a caller must cast it back to the exact signature before calling it.
template<typename Function> PluginEntryPoint exported(Function function)
{
    return reinterpret_cast<PluginEntryPoint>(function);
}

} // namespace

PluginEntryPoint lookupPluginEntryPoint(const QString &name)
{
    // Built on the first call only; each pair ties an exported name to its function.
    static const std::array exports = {
        std::pair { drawControlIconTypeSetName, exported(&drawControlIconTypeSet) },
        std::pair { mySqlDatabaseConnectName, exported(&mySqlDatabaseConnect) },
    };
    for (const auto &[exportedName, entry] : exports) {
        if (exportedName == name)
            return entry;
    }
    // An unknown name, or one that differs only in case, finds nothing.
    return nullptr;
}

void lookupPluginEntryPoints()
{
    // The flag is set only after the table is filled, so later calls return at once; the entries
    // are passed in this fixed order.
    static bool filled = false;
    if (filled)
        return;
    setPluginTable(
        { lookupPluginEntryPoint(drawControlIconTypeSetName), lookupPluginEntryPoint(mySqlDatabaseConnectName) });
    filled = true;
}

} // namespace platform
