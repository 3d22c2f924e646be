// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform {

// The user's preferences folder: the config location (XDG_CONFIG_HOME or
// ~/.config on Linux). Empty when the platform names none.
QString preferencesFolder();

// Writes the whole file through a temporary file in the same folder that is
// renamed over the old one only once every write and the sync succeeded, so a
// crash or a full disk leaves the old file as it was. When the folder may not
// be written but the file may, the file is overwritten in place: the new
// contents followed by `filler` up to the old length, a sync, and only then a
// cut to the new length. A save killed before the cut thus leaves the new
// contents followed by filler, never by the old file's tail, so `filler` must
// be a byte the file's reader ignores however often it repeats (a line end for
// a file of lines). A failed write puts the old contents back. Replaces only a
// regular file: a link is written through only when it leads to one, and a
// FIFO, device, folder or dangling link is refused, left as it is. Creates a
// missing folder. On failure the reason is in errorMessage.
bool writeFileAtomically(const QString &path, const QByteArray &contents, char filler, QString *errorMessage);

// For tests: called after each step of a save in place (the write, the sync,
// the cut), when the file holds what a save killed at that moment leaves.
// An empty function stops the calls.
void setInPlaceStepObserver(std::function<void()> observer);

} // namespace platform
