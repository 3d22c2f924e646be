// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFile>
#include <QString>

// Writes an executable sh script for a test to run.
inline bool writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Writes a plain data file the fixture scripts read.
inline bool writeData(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(contents) == contents.size();
}

// The user's track scripts in FOLDER, each printing the contents of its
// answer file there (170 title, 168 artist, 169 rating); 169 also notes
// every question in rating.log.
inline bool writeTrackScripts(const QString &folder)
{
    return writeScript(folder + QStringLiteral("/170"), "cat \"${0%/*}/title\"")
        && writeScript(folder + QStringLiteral("/168"), "cat \"${0%/*}/artist\"")
        && writeScript(folder + QStringLiteral("/169"), "echo asked >> \"${0%/*}/rating.log\"; cat \"${0%/*}/rating\"");
}

// What the track scripts in FOLDER answer next.
inline bool writeTrackAnswers(
    const QString &folder, const QByteArray &title, const QByteArray &artist, const QByteArray &rating)
{
    return writeData(folder + QStringLiteral("/title"), title) && writeData(folder + QStringLiteral("/artist"), artist)
        && writeData(folder + QStringLiteral("/rating"), rating);
}

// How often the rating script in FOLDER was asked.
inline int ratingQueries(const QString &folder)
{
    QFile log(folder + QStringLiteral("/rating.log"));
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : 0;
}
