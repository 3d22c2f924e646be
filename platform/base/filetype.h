// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>

// The document types the program registers at start. The program only
// records them: it opens no documents, so the desktop is told of none.
namespace platform {

struct FileType
{
    QString name;
    QString creator;
    QString type;
    QString extensions;

    bool operator==(const FileType &) const = default;
};

void registerFileType(const FileType &fileType);
const QList<FileType> &registeredFileTypes();

} // namespace platform
