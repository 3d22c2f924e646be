// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Applies typeface, size and colour from the settings to the two large labels
// of the main window; text, position and size stay as they are.
void Settings2Anzeige();
