// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The user's preferences folder: the config location (XDG_CONFIG_HOME or
// ~/.config on Linux). Empty when the platform names none.
QString preferencesFolder();

// Writes the whole file through a temporary file in the same folder that is
// renamed over the old one only once every write and the sync succeeded, so a
// crash or a full disk leaves the old file as it was. When the folder may not
// be written but the file may, the file is overwritten in place, and a failed
// write puts the old contents back. Replaces only a regular file: a link is
// written through only when it leads to one, and a FIFO, device, folder or
// dangling link is refused, left as it is. Creates a missing folder. On
// failure the reason is in errorMessage.
bool writeFileAtomically(const QString &path, const QByteArray &contents, QString *errorMessage);

} // namespace platform
