// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QString>

// The document types the program registers at start. On Linux desktops the
// type is declared by resources/de.klangfeld.Klangfeld.desktop and resources/klangfeld-mime.xml;
// the program only records it.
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
