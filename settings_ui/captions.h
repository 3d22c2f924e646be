// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Puts the two windows in place as the language tables' captions: a caption
// of the main window or the settings window, reached through their accessors,
// so a table applied while a window does not exist yet makes it. They stay
// in place until the program ends.
void installWindowCaptions();
