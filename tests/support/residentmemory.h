// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#if defined(__SANITIZE_ADDRESS__)
#define KLANGFELD_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KLANGFELD_ADDRESS_SANITIZER 1
#endif
#endif

// AddressSanitizer holds freed memory in quarantine, so the resident memory
// of a sanitized build says nothing about what the program keeps.
#ifdef KLANGFELD_ADDRESS_SANITIZER
inline constexpr bool residentMemoryTellsWhatIsKept = false;
#else
inline constexpr bool residentMemoryTellsWhatIsKept = true;
#endif

// The resident memory of this process.
inline qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}
