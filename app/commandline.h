// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>

// Answers --help and --version on standard output before any window system is
// touched, so they work without a display. The result is the exit status when
// the command line was answered, nothing when the program should start.
// Other options, Qt's own among them, are left to the application object.
std::optional<int> answerCommandLine(int &argc, char **argv);

// Once the application object has taken Qt's options (and the window system
// plug-in its own) out of the command line, whatever option is left is one
// nobody knows: it is named on standard error with the usage line, and the
// result is the exit status 2. Nothing when every option was understood.
std::optional<int> refuseUnknownOptions();
