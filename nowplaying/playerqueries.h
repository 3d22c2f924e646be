// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/async.h"
#include "platform/base/text.h"

#include <QList>
#include <QString>

// Asking the music player: three external scripts by number, and the display
// form of their answers.
namespace nowplaying {

inline constexpr int interpretScriptNumber = 168;
inline constexpr int ratingScriptNumber = 169;
inline constexpr int songScriptNumber = 170;

// A title or artist this long or longer is never put into the labels.
inline constexpr qsizetype displayLimit = 32000;

// <config>/klangfeld/scripts: the user's own scripts.
QString userScriptFolder();
// The user's file that answers for a script number; empty when there is
// none, and the program answers itself from the MPRIS player chosen for the
// tick (title, artist, rating 0 to 100 in steps of 20 or nothing). Looked up
// again only once the scripts folder (or the one holding it) has changed,
// which the event loop reports.
QString scriptPath(int number);

// Starts a track tick: the first answer the program gives itself chooses the
// player, and every later one of the tick comes from that player.
void beginTick();
// Starts following the players, so the first tick finds them known.
void watchPlayers();

// Each runs its script with the parameters as arguments, in order (integers
// as decimal text, one pass of the event loop after each), and returns its
// answer; empty when it cannot be run. Without a script of the user's, the
// program answers itself.
platform::Task<QString> AScurInterpret(const QList<platform::Variant> &parameters);
platform::Task<QString> AScurRating(const QList<platform::Variant> &parameters);
platform::Task<QString> AScurSong(const QList<platform::Variant> &parameters);

// How many characters displayForm turns between two passes of the event
// loop: a pass per character cost more than the characters themselves.
inline constexpr qsizetype displayFormChunk = 1024;

// "a"-"z" become "A"-"Z", "A"-"Z" stay, every other character (a code point,
// so an emoji is one) becomes one blank. Yields to the event loop after each
// chunk of characters and at the end, so even a short answer lets other
// handlers run; empty when the program quits meanwhile.
platform::Task<QString> displayForm(const QString &answer);

// The display forms of the player's title and artist, untrimmed.
platform::Task<QString> GetCurSong();
platform::Task<QString> GetCurInterpret();

} // namespace nowplaying
