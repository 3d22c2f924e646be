// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

// A two-second tone in FOLDER/NAME with the title and artist tags a player
// reads; empty when sox failed.
inline QString taggedTrack(const QDir &folder, const QString &name, const QString &title, const QString &artist)
{
    const QString file = folder.filePath(name);
    const int status = QProcess::execute(QStringLiteral("sox"),
        { QStringLiteral("-n"), QStringLiteral("--comment"), QStringLiteral("TITLE=") + title,
            QStringLiteral("--comment"), QStringLiteral("ARTIST=") + artist, QStringLiteral("-r"),
            QStringLiteral("8000"), QStringLiteral("-c"), QStringLiteral("1"), file, QStringLiteral("synth"),
            QStringLiteral("2"), QStringLiteral("sine"), QStringLiteral("440") });
    return status == 0 ? file : QString();
}

// Starts mpv on the file, looping, silent, with only its MPRIS plug-in and no
// user or system configuration.
inline void startMpv(QProcess &mpv, const QString &file, const QStringList &extraOptions = {})
{
    mpv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mpv.setStandardOutputFile(QProcess::nullDevice());
    const QStringList options = { QStringLiteral("--no-config"), QStringLiteral("--really-quiet"),
        QStringLiteral("--no-video"), QStringLiteral("--ao=null"), QStringLiteral("--idle=no"),
        QStringLiteral("--loop=inf"), QStringLiteral("--script=/usr/lib/mpv-mpris/mpris.so") };
    mpv.start(QStringLiteral("mpv"), options + extraOptions + QStringList { file });
}
