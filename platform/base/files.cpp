// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <sys/stat.h>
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

std::function<void()> &inPlaceStepObserver()
{
    static std::function<void()> observer;
    return observer;
}

bool inPlaceStepDone()
{
    if (inPlaceStepObserver())
        inPlaceStepObserver()();
    return true;
}

constexpr qint64 largestFileOverwrittenInPlace = 16 * 1024 * 1024;

// For a file that may be written in a folder that may not: the new contents
// go over the old ones without truncating first, so that a write that fails
// halfway can put the old bytes back into the blocks they had. Until the cut,
// filler stands where the old tail was: the old lines after the new ones
// would be read last and override them.
bool overwriteInPlace(const QString &path, const QByteArray &contents, char filler, QString *errorMessage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        *errorMessage = file.errorString();
        return false;
    }
    // The old bytes are kept to be put back, and filler goes over all of
    // them: a file far larger than any the program writes is not its own.
    if (file.size() > largestFileOverwrittenInPlace) {
        *errorMessage = QStringLiteral("%1 holds %2 bytes, too many to be overwritten in place; it is left as it is")
                            .arg(path)
                            .arg(file.size());
        return false;
    }
    const QByteArray old = file.readAll();
    QByteArray padded = contents;
    if (old.size() > padded.size())
        padded.append(old.size() - padded.size(), filler);
    if (file.seek(0) && file.write(padded) == padded.size() && inPlaceStepDone() && ::fsync(file.handle()) == 0
        && inPlaceStepDone() && file.resize(contents.size()) && inPlaceStepDone() && ::fsync(file.handle()) == 0)
        return true;
    *errorMessage = file.errorString();
    if (!(file.seek(0) && writeAll(file, old) && file.resize(old.size())))
        *errorMessage += QStringLiteral("; the old contents could not be restored either");
    return false;
}

// The file a save may replace: the path itself, or the regular file that a
// link at the path leads to. Anything else (a FIFO, a device, a folder, a link
// that leads to none of these or nowhere) is refused and left as it is. A
// dangling link is refused too rather than followed: its target may lie on a
// drive that is not mounted or in a folder the user never meant to fill.
std::optional<QString> regularFileToReplace(const QString &path, QString *errorMessage)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat entry = {};
    if (::lstat(native.constData(), &entry) != 0) {
        if (errno == ENOENT)
            return path;
        *errorMessage = QStringLiteral("cannot look at %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    if (S_ISREG(entry.st_mode))
        return path;
    if (!S_ISLNK(entry.st_mode)) {
        *errorMessage = QStringLiteral("%1 is not a regular file; it is left as it is").arg(path);
        return std::nullopt;
    }
    struct stat target = {};
    if (::stat(native.constData(), &target) != 0 || !S_ISREG(target.st_mode)) {
        *errorMessage
            = QStringLiteral("%1 is a link that leads to no regular file; the link and its target are left as they are")
                  .arg(path);
        return std::nullopt;
    }
    return QFileInfo(path).canonicalFilePath();
}

bool mayOnlyWriteInPlace(const QString &path)
{
    const QFileInfo target(path);
    return target.isFile() && target.isWritable() && !QFileInfo(target.absolutePath()).isWritable();
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &contents, char filler, QString *errorMessage)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *errorMessage = QStringLiteral("cannot create folder %1").arg(folder);
        return false;
    }
    const std::optional<QString> target = regularFileToReplace(path, errorMessage);
    if (!target)
        return false;
    QSaveFile file(*target);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return replaceThroughTemporaryFile(file, contents, errorMessage);
    if (mayOnlyWriteInPlace(*target))
        return overwriteInPlace(*target, contents, filler, errorMessage);
    *errorMessage = file.errorString();
    return false;
}

void setInPlaceStepObserver(std::function<void()> observer)
{
    inPlaceStepObserver() = std::move(observer);
}

} // namespace platform
