// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QPixmap>

class QMovie;

// The globe picture and the five star movies, compiled into the program.
// Each is loaded on first use and kept; while loading fails, every call tries
// again.
const QPixmap &weltkugel();
QMovie *Stars1();
QMovie *Stars2();
QMovie *Stars3();
QMovie *Stars4();
QMovie *Stars5();
// The program's icon, the same picture the desktop shows for it.
QIcon applicationIcon();
