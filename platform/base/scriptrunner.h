// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/async.h"

#include <QString>
#include <QStringList>

#include <chrono>

// Runs an external program, the way the program asks the music player.
namespace platform {

struct ScriptLimits
{
    std::chrono::milliseconds deadline { 2000 };
    // The answer keeps at most this many characters (code points); standard
    // output beyond what holds them is never read, and the program is stopped.
    qsizetype maximumCharacters = 256 * 1024;
};

// Runs program directly (no shell; each argument one argv entry) in a process
// group of its own and awaits it. The answer is its standard output, one
// trailing line end removed, decoded as UTF-8 (invalid bytes become U+FFFD).
// A program that cannot start gives the empty text; one still running at the
// deadline, or when the program quits, is killed with everything it started
// and gives the empty text. Once it has exited, whatever it left running in
// its group is ended too. Standard error is discarded.
Task<QString> runScript(const QString &program, const QStringList &arguments, const ScriptLimits &limits = {});

} // namespace platform
