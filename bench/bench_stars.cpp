// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Cost of a shown rating: CPU time per second of the program's main window
// while the five-star movie plays, above the same window with the movie
// still, and the frames that reach the display per second (16 frames every
// 2.45 s is 6.53). bench_floor movie measures a bare QLabel + QMovie of the
// same GIF the same way.
//   bench_stars [seconds per measurement, 10 if not given]
#include "cputime.h"
#include "display/frmmain.h"
#include "platform/gui/controls.h"
#include "platform/gui/movie.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    FrmMain *window = frmMain();
    // Nothing but the movie changes the window.
    window->tmrGetCurData->setMode(platform::ModeTimer::Off);
    window->tmrExchange->setMode(platform::ModeTimer::Off);
    window->show();
    window->setStarsMovie(5);
    window->showStars(true);
    bench::runEventLoopFor(1000);
    const double still = bench::cpuMsPerSecond(seconds * 1000);

    // Every step reaches the display at once, painted or put on the X
    // server's window.
    int frames = 0;
    QObject::connect(window->MovieStar->movie(), &platform::Movie::updated, [&frames] { ++frames; });
    window->playStars();
    bench::runEventLoopFor(3000); // the first loop composes each step's pixels
    frames = 0;
    const double playing = bench::cpuMsPerSecond(seconds * 1000);
    std::printf("still %.3f ms/s, playing %.3f ms/s, %.2f frames/s shown\n", still, playing, double(frames) / seconds);
    std::printf("program stars %.3f ms/s\n", playing - still);
    return 0;
}
