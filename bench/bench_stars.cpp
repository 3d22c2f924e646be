// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Cost of a looping star movie: CPU time per second of playing, with the
// window shown and hidden, for the program's five-star movie and, for
// comparison, the same GIF read by a plain QMovie that decodes every frame on
// every loop. The CPU of an idle shown window is measured first and taken off.
//   bench_stars [seconds per measurement, 10 if not given]
#include "display/artwork.h"
#include "platform/controls.h"

#include <QApplication>
#include <QMovie>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double cpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Measurement
{
    double cpuMsPerSecond = 0;
    double framesPerSecond = 0;
};

Measurement run(platform::MoviePlayer &player, bool playing, int seconds)
{
    int frames = 0;
    QMetaObject::Connection counting;
    if (player.movie())
        counting = QObject::connect(player.movie(), &QMovie::frameChanged, [&frames] { ++frames; });
    if (playing)
        player.play();
    const double before = cpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = cpuSeconds() - before;
    player.stop();
    QObject::disconnect(counting);
    return { cpu * 1000 / seconds, double(frames) / seconds };
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    platform::MoviePlayer player;
    player.resize(430, 240);
    player.setMovie(Stars5());
    player.show();
    // Settles the first paint before anything is measured.
    run(player, false, 1);
    const Measurement idle = run(player, false, seconds);
    std::printf("idle window             cpu %6.2f ms/s\n", idle.cpuMsPerSecond);

    // A plain QMovie of the same GIF, as the program had it before. The two
    // take turns, and the least of each counts: others share the machine.
    // Shown, they include painting; hidden, only the movie's own work.
    QMovie decoding(QStringLiteral(":/movies/168.gif"));
    const std::pair<const char *, QMovie *> movies[]
        = { { "QMovie decoding loops", &decoding }, { "program's star movie", Stars5() } };
    for (const bool shown : { true, false }) {
        player.setVisible(shown);
        Measurement least[2];
        for (int round = 0; round < 3; ++round) {
            for (int which = 0; which < 2; ++which) {
                player.setMovie(movies[which].second);
                run(player, true, 3); // the first loop decodes in both
                const Measurement measured = run(player, true, seconds);
                if (round == 0 || measured.cpuMsPerSecond < least[which].cpuMsPerSecond)
                    least[which] = measured;
            }
        }
        for (int which = 0; which < 2; ++which) {
            const double cpu = least[which].cpuMsPerSecond - idle.cpuMsPerSecond;
            std::printf("%-23s %-6s cpu %6.2f ms/s above idle   %5.1f frames/s   %5.3f ms/frame\n", movies[which].first,
                shown ? "shown" : "hidden", cpu, least[which].framesPerSecond, cpu / least[which].framesPerSecond);
        }
    }
    return 0;
}
