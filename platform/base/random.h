// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

namespace platform {

// A uniformly distributed random integer from 0 to n, both included; 0 for n
// of 0 or less. Seeded by the system at every run, so two copies started
// together still draw differently.
qint32 randomNumber(qint32 n);

} // namespace platform
