// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QPixmap>

namespace platform {
class Movie;
}

// The globe picture and the five star movies, compiled into the program.
// Each is loaded on first use and kept; while loading fails, every call tries
// again.
const QPixmap &weltkugel();
platform::Movie *Stars1();
platform::Movie *Stars2();
platform::Movie *Stars3();
platform::Movie *Stars4();
platform::Movie *Stars5();
// The program's icon, the same picture the desktop shows for it.
QIcon applicationIcon();
