// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/filetype.h"

namespace platform {

namespace {
QList<FileType> &fileTypes()
{
    static QList<FileType> types;
    return types;
}
} // namespace

void registerFileType(const FileType &fileType)
{
    if (!fileTypes().contains(fileType))
        fileTypes().append(fileType);
}

const QList<FileType> &registeredFileTypes()
{
    return fileTypes();
}

} // namespace platform
