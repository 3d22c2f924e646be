// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/logging.h"

// With QtInfoMsg as threshold, debug messages stay off by default unless QT_LOGGING_RULES enables
// them.
Q_LOGGING_CATEGORY(lcNowPlaying, "klangfeld.nowplaying", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBoard, "klangfeld.board", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "klangfeld.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSpeech, "klangfeld.speech", QtInfoMsg)
