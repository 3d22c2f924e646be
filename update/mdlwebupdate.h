// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/async.h"

#include <QString>
#include <QtGlobal>

namespace platform {
class MySQLDatabase;
}

// Tells the user once per run that a newer version of the program has been
// released, from the version table of the listening board's database.
namespace mdlWebUpdate {

// True once a newer version has been reported in this run.
extern bool VersionGetestet;

// Reports the newer version stored in row `row`, unless one was reported
// already. Needs the board's open connection, which the board hands in.
platform::Task<> TestUpdate(platform::MySQLDatabase &database, qint32 row);
// Whether the version stored in row `row` is newer than the running one.
platform::Task<bool> CompareVersion(platform::MySQLDatabase &database, qint32 row);

// The running version as a number: the three numbers run together, so
// 1.2.3 is 123 and 1.10.0 is 1100. A longer version weighs more whatever
// its parts.
double runningVersionNumber(int major, int minor, int patch);
// A stored version text as a number: its leading digits and dots with the dots
// removed, so "1.2.4" is 124, "1.10.0" is 1100 and "1.3b2" is 13; a text
// without leading digits is 0.
double versionNumber(const QString &version);

} // namespace mdlWebUpdate
