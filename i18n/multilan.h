// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The interface languages. MultiLanSet applies the table of the language in
// Sprache ("Deutsch" or "English"); any other value leaves every text as it is.
// The tables write the settings window's title and captions and, while the
// listening mode is on, two labels of the main window; then the names a screen
// reader says for the settings window's colour swatches.
void MultiLanSet();
void MultiLanDeutsch();
void MultiLanEnglisch();
