// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QMenuBar;

// The program's one menu bar: "&File" with "Einstellungen" (Ctrl+,) and
// "Quit" (Ctrl+Q). Built on first use; the main window shows it.
QMenuBar *MenuBar1();
