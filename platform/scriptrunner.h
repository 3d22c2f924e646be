#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// Runs an external program, the way the program asks the music player.
namespace platform {

struct ScriptLimits
{
    std::chrono::milliseconds deadline { 2000 };
    // Standard output beyond this is dropped and the program is stopped.
    qsizetype maximumOutputBytes = 1024 * 1024;
};

// Runs program directly (no shell; each argument one argv entry) in a process
// group of its own and waits for it while the event loop keeps running. The
// answer is its standard output, one trailing line end removed, decoded as
// UTF-8 (invalid bytes become U+FFFD). A program that cannot start gives the
// empty text; one still running at the deadline is killed with everything it
// started and gives the empty text. Standard error is discarded.
QString runScript(const QString &program, const QStringList &arguments, const ScriptLimits &limits = {});

} // namespace platform
