// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/async.h"

#include <QString>

// Turning the player's answers into the main window's title, artist and stars.
namespace nowplaying {

// Asks for title and artist; when the track has changed, stores it and
// rewrites the two big labels and the stars, with the busy indicator shown
// meanwhile. Titles or artists of 32000 characters or more are stored but not
// shown. A tick that comes while the previous one still waits is skipped.
platform::Task<> MakeTitel();

// True when artist " - " title differs from LastSong, which it then becomes.
bool NewSong(const QString &artist, const QString &title);

// Reads the rating (0 to 100, one star per 20) and sets the star movie.
platform::Task<> GetCurRating();

} // namespace nowplaying
