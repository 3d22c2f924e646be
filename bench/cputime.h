// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the measurements share: the CPU time of this process, all its
// threads, or of a server process, and letting the event loop run for a fixed
// wall time.
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

namespace bench {

inline double cpuMs()
{
    rusage self {};
    getrusage(RUSAGE_SELF, &self);
    return (double(self.ru_utime.tv_sec) + double(self.ru_stime.tv_sec)) * 1e3
        + (double(self.ru_utime.tv_usec) + double(self.ru_stime.tv_usec)) / 1e3;
}

// User and system CPU time of the process whose id PIDFILE holds, in
// seconds; 0 when there is none.
inline double processCpuSeconds(const QString &pidFile)
{
    QFile pid(pidFile);
    if (!pid.open(QIODevice::ReadOnly))
        return 0;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.readAll()).trimmed()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(::sysconf(_SC_CLK_TCK));
}

inline void runEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU milliseconds per wall second while the event loop runs for the window.
inline double cpuMsPerSecond(int milliseconds)
{
    const double before = cpuMs();
    runEventLoopFor(milliseconds);
    return (cpuMs() - before) * 1000 / milliseconds;
}

// Counts the paint events a widget gets: the frames that reach the display.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the event loop until the counter has seen a paint, at most a second.
// Install the counter before whatever changes the widget: a synchronous
// repaint paints at once.
inline void runUntilPainted(const PaintCounter &counter)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (counter.paints > 0)
            loop.quit();
    });
    poll.start(0);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace bench
