// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/random.h"

#include <QRandomGenerator>

namespace platform {

qint32 randomNumber(qint32 n)
{
    if (n <= 0)
        return 0;
    return static_cast<qint32>(QRandomGenerator::global()->bounded(qint64(n) + 1));
}

} // namespace platform
