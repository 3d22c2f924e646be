#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The user's preferences folder: the config location (XDG_CONFIG_HOME or
// ~/.config on Linux). Empty when the platform names none.
QString preferencesFolder();

// Writes the whole file through a temporary file in the same folder that is
// renamed over the old one, so a crash or a full disk never leaves a truncated
// file behind. Creates a missing folder. On failure the old file is untouched
// and the reason is in errorMessage.
bool writeFileAtomically(const QString &path, const QByteArray &contents, QString *errorMessage);

} // namespace platform
