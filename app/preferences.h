// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "app/mdlglobal.h"
#include "platform/base/async.h"

#include <QByteArray>
#include <QString>

// The preferences file "Klangfeld Einstellungen": eleven lines "#0" to "#A",
// key, blank, value, each ended by one carriage return, UTF-8.
namespace preferences {

inline const QString fileName = QStringLiteral("Klangfeld Einstellungen");

// The file's path in the preferences folder; empty when there is no folder.
QString filePath();

QByteArray serialize(const GlobalState &state);

// Applies one line: the first two characters are the key; the first key of
// "#0" … "#A" equal to it wins; the first "key + blank" is removed and the rest
// stored. Lines of other keys are ignored.
void applyLine(GlobalState &state, const QString &line);

enum class LoadResult { Loaded, CannotOpen, NoFolder, Interrupted };

// Reads the first MiB of the file line by line (lines end at a carriage
// return, a line feed or a CR LF pair), letting the event loop run after each
// line long enough to hold a key. The lines go into a copy that replaces the
// state only once all are read: a load that quitting cut short (Interrupted)
// leaves the state as it was. Only a regular file (or a link to one) is read:
// anything else at the path is reported and counts as a file that cannot be
// opened.
platform::Task<LoadResult> load(GlobalState &state);

void applyFirstRunValues(GlobalState &state, qint32 listenerNumber);

// Replaces the file as a whole; on failure the old file stays and the reason
// is in errorMessage.
bool save(const GlobalState &state, QString *errorMessage);

// Saves the program-wide variables; a failure keeps the old file, is told on
// standard error and gives false, with the reason in `reason` when asked for.
bool EinstellungenSpeichern(QString *reason = nullptr);

} // namespace preferences
