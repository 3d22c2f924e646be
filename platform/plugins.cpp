/*
 * Keeps one shared table, all null until setPluginTable copies one in.
 */
#include "platform/plugins.h"

namespace platform {

namespace {
PluginTable table;
}

const PluginTable &pluginTable()
{
    return table;
}

void setPluginTable(const PluginTable &filled)
{
    table = filled;
}

} // namespace platform
