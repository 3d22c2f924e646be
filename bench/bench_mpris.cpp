// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Cost of asking the player, with a real mpv (mpv-mpris) on the session bus:
// the in-process MPRIS source against the shipped playerctl scripts. CPU time
// of this process, and for the scripts also that of the processes they ran.
//   dbus-run-session -- bench_mpris [ticks of the scripts, 20 if not given]
// Needs mpv, mpv-mpris, sox, and for the scripts playerctl and the example
// scripts of the source tree.
#include "nowplaying/mprisplayers.h"
#include "nowplaying/playerqueries.h"
#include "platform/base/scriptrunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

using nowplaying::MprisPlayers;

namespace {

// CPU time of the whole process in milliseconds: seconds times 1e3 plus nanoseconds over 1e6, so 2
// s and 500000 ns give 2000.5.
double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// User plus system time of ended, waited-for child processes in milliseconds; microseconds are
// divided by 1e3, so 1 s and 250000 µs give 1250.
double childrenCpuMs()
{
    rusage children {};
    getrusage(RUSAGE_CHILDREN, &children);
    return (double(children.ru_utime.tv_sec) + double(children.ru_stime.tv_sec)) * 1e3
        + (double(children.ru_utime.tv_usec) + double(children.ru_stime.tv_usec)) / 1e3;
}

// A nested event loop, so bus signals and timers are handled while the caller waits.
void runEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Handles events in slices of at most 50 ms until the condition holds or the deadline passes. The
// condition is checked once more at the end, so a success that arrives right at the deadline still
// counts.
bool waitFor(const std::function<bool()> &condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

// sox writes a 440 Hz mono sine at 8000 Hz with TITLE and ARTIST comments. The title is what the
// waits in main compare against. sox's exit status is not checked.
QString tagged(const QTemporaryDir &dir, const QString &title, double seconds)
{
    const QString file = dir.filePath(title + QStringLiteral(".ogg"));
    QProcess::execute(QStringLiteral("sox"),
        { QStringLiteral("-n"), QStringLiteral("--comment"), QStringLiteral("TITLE=") + title,
            QStringLiteral("--comment"), QStringLiteral("ARTIST=Quiet Harbour"), QStringLiteral("-r"),
            QStringLiteral("8000"), QStringLiteral("-c"), QStringLiteral("1"), file, QStringLiteral("synth"),
            QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440") });
    return file;
}

// An mpv that plays in a loop, stopped when it goes out of scope.
class Mpv
{
public:
    // Player output goes to the null device. `loop` chooses between looping one file and looping
    // the playlist. The mpris.so script puts the player on the session bus.
    Mpv(const QString &loop, const QStringList &files)
    {
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("mpv"),
            QStringList { QStringLiteral("--no-config"), QStringLiteral("--really-quiet"), QStringLiteral("--no-video"),
                QStringLiteral("--ao=null"), QStringLiteral("--idle=no"), loop,
                QStringLiteral("--script=/usr/lib/mpv-mpris/mpris.so") }
                + files);
    }
    // Killing and waiting up to 5 s lets the player leave the bus before main waits for an empty
    // title.
    ~Mpv()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

void print(const char *label, double value, const char *unit)
{
    std::printf("%-44s %9.4f %s\n", label, value, unit);
}

// The first figure is an average over 100000 calls. The second spreads 10 s of CPU over 3 s ticks:
// 5 ms in 10 s gives 1.5 ms per tick.
void measureSteadyTrack(MprisPlayers &players)
{
    constexpr int calls = 100000;
    const double before = processCpuMs();
    for (int call = 0; call < calls; ++call)
        players.current();
    print("MPRIS, one answer, same track", (processCpuMs() - before) / calls, "ms CPU per call");

    // What following the player costs while nothing changes, per 3-second tick.
    int changes = 0;
    const auto counting = QObject::connect(&players, &MprisPlayers::changed, [&changes] { ++changes; });
    const double idleBefore = processCpuMs();
    runEventLoopFor(10000);
    std::printf("%-44s %9.4f ms CPU per 3 s tick (%d changes in 10 s)\n", "MPRIS, following mpv, same track",
        (processCpuMs() - idleBefore) * 3 / 10, changes);
    // Disconnecting stops the lambda, which holds a reference to the local `changes`, from running
    // after this function returns.
    QObject::disconnect(counting);
}

// Counts only changes whose title differs from the last one seen. With no change the result is 0,
// so nothing is divided by zero.
void measureTrackChanges(MprisPlayers &players)
{
    int changes = 0;
    QString title = players.current().title;
    QObject::connect(&players, &MprisPlayers::changed, [&] {
        if (players.current().title != title) {
            title = players.current().title;
            ++changes;
        }
    });
    const double before = processCpuMs();
    runEventLoopFor(10000);
    const double cpu = processCpuMs() - before;
    std::printf(
        "%-44s %9.4f ms CPU per change (%d changes)\n", "MPRIS, track change", changes ? cpu / changes : 0.0, changes);
}

// Each tick runs the title, artist and rating scripts one after another, waiting for each to
// finish. Children's CPU counts only processes that have ended and were waited for.
void measureScripts(int ticks)
{
    const double before = processCpuMs();
    const double childrenBefore = childrenCpuMs();
    for (int tick = 0; tick < ticks; ++tick) {
        for (int number :
            { nowplaying::songScriptNumber, nowplaying::interpretScriptNumber, nowplaying::ratingScriptNumber })
            QCoro::waitFor(
                platform::runScript(QStringLiteral(KLANGFELD_EXAMPLE_SCRIPTS "/%1").arg(number), QStringList()));
    }
    print("playerctl scripts, program", (processCpuMs() - before) / ticks, "ms CPU per tick of 3 answers");
    print("playerctl scripts, their processes", (childrenCpuMs() - childrenBefore) / ticks,
        "ms CPU per tick of 3 answers");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // A missing or non-numeric argument gives at least one tick, so the divisions by `ticks` never
    // divide by zero.
    const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir dir;
    // No user scripts.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    // The two 1 s files looped as a playlist make the title alternate about every second.
    const QString blue = tagged(dir, QStringLiteral("Blue Morning"), 2);
    const QString first = tagged(dir, QStringLiteral("First Light"), 1);
    const QString second = tagged(dir, QStringLiteral("Second Wind"), 1);

    MprisPlayers players;
    {
        // The block's end kills the steady player before the changing one starts.
        const Mpv steady(QStringLiteral("--loop-file=inf"), { blue });
        if (!waitFor([&] { return players.current().title == QLatin1String("Blue Morning"); }, 15000)) {
            std::fprintf(stderr, "mpv did not show up on the session bus\n");
            return 1;
        }
        QElapsedTimer scan;
        scan.start();
        // A fresh MprisPlayers times the initial scan with one player on the bus.
        MprisPlayers fresh;
        waitFor([&] { return fresh.isScanDone(); }, 5000);
        print("MPRIS, initial scan with one player", double(scan.nsecsElapsed()) / 1e6, "ms wall");
        measureSteadyTrack(players);
        measureScripts(ticks);
    }
    // Waits for the first player to vanish, so the change count starts clean; the result is
    // ignored.
    waitFor([&] { return players.current().title.isEmpty(); }, 5000);
    const Mpv changing(QStringLiteral("--loop-playlist=inf"), { first, second });
    if (!waitFor([&] { return !players.current().title.isEmpty(); }, 15000))
        return 1;
    measureTrackChanges(players);
    return 0;
}
