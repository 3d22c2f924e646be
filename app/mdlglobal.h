// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/text.h"

#include <QString>

// The program-wide variables: the settings and the current track. Every part of
// the program reads and writes them directly, on the main thread only.
struct GlobalState
{
    QString CurSong; // title of the playing track, in display form, untrimmed
    QString CurInterpret; // artist of the playing track, in display form, untrimmed
    QString LastSong; // track key of the last displayed track: artist " - " title
    qint32 SeeModeStatus = 0; // listening mode: 1 on, 0 off
    qint32 ID = 0; // listener number, 0 to 32000 when drawn
    QString SeeModeNick;
    double Programmaufrufe = 0; // start count
    QString Schriftart;
    platform::Variant Schriftfarbe; // nothing, the integer 0xRRGGBB, or a colour text
    QString Schriftgroesse;
    QString SeeModeOrt;
    QString SeeModeLand;
    QString SeeModeAIMNick;
    QString Sprache; // "Deutsch", "English", or the first-run "German"
};

extern GlobalState mdlGlobal;
