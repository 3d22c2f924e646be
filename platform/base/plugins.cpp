// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/plugins.h"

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
