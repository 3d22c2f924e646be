// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Cost of one track tick: wall time and CPU time (the program's own and that of
// the scripts it ran) per call of MakeTitel, for an unchanged track and for a
// track change on every tick.
//   bench_tracktick [ticks]
// The scripts are looked up as the program does, so XDG_CONFIG_HOME chooses
// between the user's scripts and the program's own answers from MPRIS.
#include "app/mdlglobal.h"
#include "display/frmmain.h"
#include "nowplaying/trackchange.h"
#include "platform/gui/controls.h"

#include <QApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

double seconds(const timeval &time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

struct CpuSeconds
{
    double own = 0;
    double scripts = 0;
};

CpuSeconds cpuNow()
{
    rusage self {};
    rusage children {};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return { seconds(self.ru_utime) + seconds(self.ru_stime), seconds(children.ru_utime) + seconds(children.ru_stime) };
}

void measure(const char *label, int ticks, bool changeEveryTick)
{
    const CpuSeconds before = cpuNow();
    QElapsedTimer wall;
    wall.start();
    for (int tick = 0; tick < ticks; ++tick) {
        if (changeEveryTick)
            mdlGlobal.LastSong.clear();
        QCoro::waitFor(nowplaying::MakeTitel());
    }
    const double wallMs = double(wall.nsecsElapsed()) / 1e6 / ticks;
    const CpuSeconds after = cpuNow();
    std::printf("%-22s wall %7.2f ms/tick   cpu program %6.2f ms/tick   cpu scripts %6.2f ms/tick\n", label, wallMs,
        (after.own - before.own) * 1000 / ticks, (after.scripts - before.scripts) * 1000 / ticks);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    frmMain()->tmrGetCurData->setMode(platform::ModeTimer::Off);

    QCoro::waitFor(nowplaying::MakeTitel());
    std::printf("title %s, artist %s\n", qUtf8Printable(mdlGlobal.CurSong), qUtf8Printable(mdlGlobal.CurInterpret));
    measure("unchanged track", ticks, false);
    measure("track change", ticks, true);
    return 0;
}
