// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Cost of the idle program: the whole program, started as main starts it,
// following whatever player the session bus has while nothing changes. CPU
// time per minute over a fixed window once the first tick has shown the
// track. bench_floor idle measures a bare Qt window with a 3 s timer and a
// label the same way.
//   bench_idle [seconds, 30 if not given]
// XDG_CONFIG_HOME should hold a preferences file, or the first-run settings
// window opens.
#include "app/mdlglobal.h"
#include "app/startup.h"
#include "cputime.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const Klangfeld klangfeld;
    bench::runEventLoopFor(5000);
    std::printf("showing %s - %s\n", qUtf8Printable(mdlGlobal.CurInterpret), qUtf8Printable(mdlGlobal.CurSong));
    const double perSecond = bench::cpuMsPerSecond(seconds * 1000);
    std::printf("program idle %.3f ms/min\n", perSecond * 60);
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return QApplication::exec();
}
