// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

// A tiny tmpfs of its own that tests fill to the last byte, to see what a
// save does on a full disk. Mounting needs root; elsewhere isValid() is false
// and skipReason() says why.
class FullFileSystem
{
public:
    FullFileSystem()
    {
        if (::geteuid() != 0) {
            m_skipReason = "mounting a tiny tmpfs needs root (CI runs the tests as root)";
            return;
        }
        const QString size = QStringLiteral("size=%1k").arg(sizeKiB);
        if (QProcess::execute(QStringLiteral("mount"),
                { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), size, QStringLiteral("tmpfs"),
                    m_mountPoint.path() })
            != 0) {
            m_skipReason = "mount -t tmpfs failed here";
            return;
        }
        m_mounted = true;
    }

    ~FullFileSystem()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), { QStringLiteral("-l"), m_mountPoint.path() });
    }

    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;

    bool isValid() const { return m_mounted; }
    const char *skipReason() const { return m_skipReason; }
    QString path() const { return m_mountPoint.path(); }

    // Takes every byte that is still free.
    bool fill()
    {
        QFile filler(QDir(path()).filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) { }
        // The last partial block, byte by byte.
        while (filler.write("x", 1) == 1) { }
        return true;
    }

private:
    static constexpr int sizeKiB = 64;
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    const char *m_skipReason = "";
};
