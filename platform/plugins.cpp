#include "platform/plugins.h"

#include "platform/drawcontrol.h"
#include "platform/mysqldatabase.h"

#include <array>
#include <utility>

namespace platform {

namespace {

PluginTable table;
bool tableFilled = false;

template<typename Function> PluginEntryPoint exported(Function function)
{
    return reinterpret_cast<PluginEntryPoint>(function);
}

} // namespace

PluginEntryPoint lookupPluginEntryPoint(const QString &name)
{
    static const std::array exports = {
        std::pair { drawControlIconTypeSetName, exported(&drawControlIconTypeSet) },
        std::pair { mySqlDatabaseConnectName, exported(&mySqlDatabaseConnect) },
    };
    for (const auto &[exportedName, entry] : exports) {
        if (exportedName == name)
            return entry;
    }
    return nullptr;
}

void lookupPluginEntryPoints()
{
    if (tableFilled)
        return;
    table.drawControlIconTypeSet = lookupPluginEntryPoint(drawControlIconTypeSetName);
    table.mySqlDatabaseConnect = lookupPluginEntryPoint(mySqlDatabaseConnectName);
    tableFilled = true;
}

const PluginTable &pluginTable()
{
    return table;
}

} // namespace platform
