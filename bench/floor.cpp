// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The floor the display measurements are read against: a bare Qt program
// doing the least for the same job, measured the same way.
//   bench_floor idle SECONDS        a window whose label a 3 s timer sets
//   bench_floor movie SECONDS GIF   a QLabel showing a QMovie of the GIF
//   bench_floor change CHANGES      two large labels that get new texts
// Each prints its figure on a last line "floor <kind> <value> <unit>".
#include "cputime.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>

#include <cstdio>
#include <cstring>

namespace {

int idle(int seconds)
{
    QLabel label(QStringLiteral("BLUE MORNING"));
    label.resize(800, 600);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &label, [&label] { label.setText(QStringLiteral("BLUE MORNING")); });
    tick.start(3000);
    label.show();
    bench::runEventLoopFor(2000);
    const double perSecond = bench::cpuMsPerSecond(seconds * 1000);
    std::printf("floor idle %.3f ms/min\n", perSecond * 60);
    return 0;
}

int movie(int seconds, const char *file)
{
    QMovie movie(QString::fromLocal8Bit(file));
    QLabel label;
    label.setMovie(&movie);
    label.resize(430, 240);
    label.show();
    bench::runEventLoopFor(1000);
    const double still = bench::cpuMsPerSecond(seconds * 1000);
    bench::PaintCounter frames;
    label.installEventFilter(&frames);
    movie.start();
    bench::runEventLoopFor(3000);
    frames.paints = 0;
    const double playing = bench::cpuMsPerSecond(seconds * 1000);
    std::printf("still %.3f ms/s, playing %.3f ms/s, %.2f frames/s shown\n", still, playing,
        double(frames.paints) / seconds);
    std::printf("floor movie %.3f ms/s\n", playing - still);
    return 0;
}

int change(int changes)
{
    QWidget window;
    window.resize(800, 600);
    window.setStyleSheet(QStringLiteral("background: black; color: red"));
    QFont font;
    font.setPixelSize(60);
    font.setBold(true);
    QLabel title(&window);
    QLabel artist(&window);
    for (QLabel *label : { &title, &artist }) {
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->resize(760, 150);
    }
    title.move(20, 20);
    artist.move(20, 175);
    window.show();
    bench::runEventLoopFor(1000);
    const char *const titles[] = { "\"BLUE MORNING\"", "\"FIRST LIGHT\"" };
    const char *const artists[] = { "QUIET HARBOUR", "SECOND WIND" };
    double spent = 0;
    for (int step = 0; step <= changes; ++step) {
        bench::PaintCounter painted;
        artist.installEventFilter(&painted);
        const double before = bench::cpuMs();
        title.setText(QString::fromLatin1(titles[step % 2]));
        artist.setText(QString::fromLatin1(artists[step % 2]));
        bench::runUntilPainted(painted);
        artist.removeEventFilter(&painted);
        if (step > 0) // the first draws the glyphs into the cache
            spent += bench::cpuMs() - before;
        bench::runEventLoopFor(100);
    }
    std::printf("floor change %.3f ms/change\n", spent / changes);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int amount = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    if (argc > 1 && std::strcmp(argv[1], "idle") == 0)
        return idle(amount);
    if (argc > 3 && std::strcmp(argv[1], "movie") == 0)
        return movie(amount, argv[3]);
    if (argc > 1 && std::strcmp(argv[1], "change") == 0)
        return change(amount);
    std::fprintf(stderr, "usage: bench_floor idle SECONDS | movie SECONDS GIF | change CHANGES\n");
    return 2;
}
