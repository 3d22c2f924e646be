// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/async.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace platform {
class MySQLDatabase;
}

// The listening board: one table on a MySQL server that every running copy
// reads and writes, opened and closed once per exchange cycle.
namespace mdlWebInterface {

// The connection of the current cycle; after closeCon the closed object
// stays until the next openCon replaces it.
extern std::unique_ptr<platform::MySQLDatabase> DB;
// Own rows and all rows, counted at the start of the latest cycle.
extern qint32 CountEntriesPID;
extern qint32 CountEntriesAll;

// Connects to the board; on success runs the version check, on failure tells
// the user and returns false.
platform::Task<bool> openCon();
platform::Task<> closeCon();
// Rows whose pid is the given text, or all rows for the empty text; 0 when
// the count fails.
platform::Task<qint32> countEntries(const QString &pid);

// One exchange cycle of the main window's timer: with the listening mode on,
// publishes the own track, purges stale rows and shows another listener;
// with it off, empties the board labels and touches no database. A cycle
// that comes while one is still running is skipped. A cycle publishes under
// the settings in force at its start.
platform::Task<> exchangeCycle();
// Whether a cycle is under way (suspended in one of its waits).
bool exchangeCycleRunning();
// Inserts or updates the own row, stamped with the server's clock.
platform::Task<> SeeModeWrite();
// Purges rows nobody refreshed for three minutes and shows another listener
// picked by a random walk, or empties the labels when there is none.
platform::Task<> SeeModeRead();
// The record index where the walk stops: a number from 0 to maxSteps is
// drawn before every step and the walk goes on while it exceeds the steps
// taken, never past the last of recordCount records. Lets the event loop
// run at each step.
platform::Task<qint32> randomWalk(qint32 maxSteps, qint32 recordCount);
// The records the listener query needs for a walk of at most maxSteps: a walk
// goes past them less than once in 10^9 cycles.
qint32 listenerRowLimit(qint32 maxSteps);

// The listener identity: the decimal ID immediately followed by the nick, as
// the running cycle took them at its start.
QString ownPid();

} // namespace mdlWebInterface
