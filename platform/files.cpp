// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <unistd.h>

namespace platform {

QString preferencesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

namespace {

// Writes everything and pushes it to the disk. Unbuffered, so that a full
// disk fails the write itself and not a flush hidden in a later close.
bool writeAll(QFileDevice &file, const QByteArray &contents)
{
    return file.write(contents) == contents.size() && file.flush() && ::fsync(file.handle()) == 0;
}

// The save through a temporary file beside the old one, renamed over it only
// when every byte arrived.
bool replaceThroughTemporaryFile(QSaveFile &file, const QByteArray &contents, QString *errorMessage)
{
    if (!writeAll(file, contents)) {
        *errorMessage = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *errorMessage = file.errorString();
        return false;
    }
    return true;
}

// For a file that may be written in a folder that may not: the new contents
// go over the old ones without truncating first, so that a write that fails
// halfway can put the old bytes back into the blocks they had.
bool overwriteInPlace(const QString &path, const QByteArray &contents, QString *errorMessage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        *errorMessage = file.errorString();
        return false;
    }
    const QByteArray old = file.readAll();
    if (file.seek(0) && writeAll(file, contents) && file.resize(contents.size()) && ::fsync(file.handle()) == 0)
        return true;
    *errorMessage = file.errorString();
    if (!(file.seek(0) && writeAll(file, old) && file.resize(old.size())))
        *errorMessage += QStringLiteral("; the old contents could not be restored either");
    return false;
}

bool mayOnlyWriteInPlace(const QString &path)
{
    const QFileInfo target(path);
    return target.isFile() && target.isWritable() && !QFileInfo(target.absolutePath()).isWritable();
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &contents, QString *errorMessage)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *errorMessage = QStringLiteral("cannot create folder %1").arg(folder);
        return false;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return replaceThroughTemporaryFile(file, contents, errorMessage);
    if (mayOnlyWriteInPlace(path))
        return overwriteInPlace(path, contents, errorMessage);
    *errorMessage = file.errorString();
    return false;
}

} // namespace platform
