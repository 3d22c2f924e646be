// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The whole program under one input from outside, in a config folder of its
// own: peak and final resident memory, the longest the event loop kept a
// 10 ms timer waiting (what the window answers within) during start-up and
// while running, and how long quitting takes, counted from the moment the
// quit was due (a handler that holds the event loop delays it).
//   bench_input floor|normal|script|preferences [milliseconds until quitting]
// floor: a bare window and nothing else; normal: short script answers and a
// written preferences file; script: title and artist scripts answering
// 1,000,000 characters each; preferences: a preferences file of 1 MiB of
// line ends.
#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

bool writeFile(const QString &path, const QByteArray &contents, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    return !executable || file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The config folder for the input: the scripts and the preferences file.
bool prepare(const QString &config, const QByteArray &input)
{
    const QString scripts = config + QStringLiteral("/klangfeld/scripts");
    QByteArray title = "echo 'Blue Morning'";
    QByteArray artist = "echo 'Quiet Harbour'";
    QByteArray preferences = "#0 1\r#1 1\r#2 DejaVu Sans\r#A English\r";
    if (input == "script") {
        title = "head -c 1000000 /dev/zero | tr '\\0' t";
        artist = "head -c 1000000 /dev/zero | tr '\\0' a";
    } else if (input == "preferences") {
        preferences = QByteArray(1024 * 1024, '\r');
    }
    return QDir().mkpath(scripts) && writeFile(config + QStringLiteral("/Klangfeld Einstellungen"), preferences)
        && writeFile(scripts + QStringLiteral("/170"), "#!/bin/sh\n" + title + '\n', true)
        && writeFile(scripts + QStringLiteral("/168"), "#!/bin/sh\n" + artist + '\n', true)
        && writeFile(scripts + QStringLiteral("/169"), "#!/bin/sh\necho 60\n", true);
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray input = argc > 1 ? QByteArray(argv[1]) : QByteArray("normal");
    const int runMs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8000;
    QTemporaryDir config;
    if (!config.isValid() || !prepare(config.path(), input))
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

    QApplication application(argc, argv);
    std::unique_ptr<QWidget> bare;
    std::unique_ptr<Klangfeld> program;
    if (input == "floor") {
        bare = std::make_unique<QWidget>();
        bare->resize(800, 600);
        bare->show();
    } else {
        program = std::make_unique<Klangfeld>();
    }

    // The longest gap between two fires of a 10 ms timer, beyond its 10 ms:
    // in the first two seconds (start-up) and after them (running).
    QElapsedTimer sinceStart;
    QElapsedTimer sinceLastFire;
    qint64 longestStallAtStartMs = 0;
    qint64 longestStallMs = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        qint64 &longest = sinceStart.elapsed() < 2000 ? longestStallAtStartMs : longestStallMs;
        longest = std::max(longest, sinceLastFire.restart() - 10);
    });
    sinceStart.start();
    sinceLastFire.start();
    probe.start(10);

    QTimer::singleShot(runMs, Qt::PreciseTimer, [&] {
        probe.stop();
        std::printf("%-12s peak %6.1f MB   after %6.1f MB   longest stall at start %5lld ms, running %5lld ms",
            input.constData(), double(statusKiB("VmHWM:")) / 1024, double(statusKiB("VmRSS:")) / 1024,
            longestStallAtStartMs, longestStallMs);
        QApplication::quit();
    });
    QApplication::exec();
    program.reset();
    std::printf("   quitting %6lld ms\n", sinceStart.elapsed() - runMs);
    return 0;
}
