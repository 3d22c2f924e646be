// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Board load generator: simulated listeners run the program's real exchange
// cycle one after another against a throwaway local MariaDB server, as if
// their fifteen-second rhythms were compressed end to end. For each board
// size it reports the cycle's latency, the statements and bytes it costs the
// server, the longest time the main thread did not get to its event loop
// during a cycle, the program's resident memory against an empty board, and
// the server's CPU time per cycle.
//
//   build/bin/bench_board_load [sizes...]     default: 10 100 1000 10000 30000
#include "app/app.h"
#include "app/mdlglobal.h"
#include "board/mdlwebinterface.h"
#include "boardserver.h"
#include "cputime.h"
#include "display/frmmain.h"
#include "fakes.h"
#include "platform/gui/controls.h"
#include "platform/gui/pluginexports.h"
#include "residentmemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

const QString serverFolder = QStringLiteral("/tmp/kf-bench-%1").arg(::getpid());

bool runFixture(const QString &command)
{
    QProcess fixture;
    fixture.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fixture.start(QStringLiteral(KLANGFELD_FIXTURE_SCRIPT), { command, serverFolder });
    return fixture.waitForFinished(120000) && fixture.exitCode() == 0;
}

struct Counters
{
    double questions = 0;
    double bytesIn = 0;
    double bytesOut = 0;
    double cpu = 0;
};

Counters counters(BoardServer &server)
{
    Counters now;
    for (const QStringList &row : server.rows(QStringLiteral(
             "SHOW GLOBAL STATUS WHERE Variable_name IN ('Questions', 'Bytes_received', 'Bytes_sent')"))) {
        if (row.value(0) == QStringLiteral("Questions"))
            now.questions = row.value(1).toDouble();
        else if (row.value(0) == QStringLiteral("Bytes_received"))
            now.bytesIn = row.value(1).toDouble();
        else
            now.bytesOut = row.value(1).toDouble();
    }
    now.cpu = bench::processCpuSeconds(serverFolder + QStringLiteral("/mariadbd.pid"));
    return now;
}

double threadCpuMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The longest gap between two passes of the event loop while it runs, seen
// by a 1 ms timer: in wall time, which includes waiting for a core on a busy
// machine, and in the main thread's CPU time, which is the program's own.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { lap(); });
    }
    void start()
    {
        m_longestWall = 0;
        m_longestCpu = 0;
        m_sinceLast.start();
        m_cpuAtLast = threadCpuMs();
        m_timer.start(1);
    }
    void stop()
    {
        m_timer.stop();
        lap();
    }
    double longestWall() const { return m_longestWall; }
    double longestCpu() const { return m_longestCpu; }

private:
    void lap()
    {
        const double cpu = threadCpuMs();
        m_longestWall = std::max(m_longestWall, m_sinceLast.nsecsElapsed() / 1e6);
        m_longestCpu = std::max(m_longestCpu, cpu - m_cpuAtLast);
        m_sinceLast.restart();
        m_cpuAtLast = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    double m_cpuAtLast = 0;
    double m_longestWall = 0;
    double m_longestCpu = 0;
};

struct CycleTimes
{
    QList<double> latencies;
    QList<double> stalls;
    QList<double> busy;
};

void runCycles(int rows, int cycles, CycleTimes *times)
{
    StallWatch watch;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const int listener = rows > 0 ? cycle % rows : cycle;
        mdlGlobal.ID = listener;
        mdlGlobal.SeeModeNick = QStringLiteral("Hoerer%1").arg(listener);
        mdlGlobal.CurSong = QStringLiteral("TITEL %1 %2").arg(listener).arg(cycle);
        QElapsedTimer timer;
        timer.start();
        watch.start();
        QCoro::waitFor(mdlWebInterface::exchangeCycle());
        watch.stop();
        times->latencies << timer.nsecsElapsed() / 1e6;
        times->stalls << watch.longestWall();
        times->busy << watch.longestCpu();
    }
    std::sort(times->latencies.begin(), times->latencies.end());
    std::sort(times->stalls.begin(), times->stalls.end());
    std::sort(times->busy.begin(), times->busy.end());
}

bool fillBoard(BoardServer &server, int rows)
{
    if (!server.clearTables())
        return false;
    for (int first = 0; first < rows; first += 1000) {
        QString values;
        for (int i = first; i < std::min(rows, first + 1000); ++i) {
            values += QStringLiteral("('%1Hoerer%1', 'Hoerer%1', 'Stadt', 'Land', 'aim', NOW(), 'INTERPRET %1', "
                                     "'TITEL %1'),")
                          .arg(i);
        }
        values.chop(1);
        if (!server.exec(QStringLiteral("INSERT INTO Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, "
                                        "titel) VALUES ")
                + values))
            return false;
    }
    return true;
}

void measure(BoardServer &server, int rows, qint64 emptyBoardKiB)
{
    if (!fillBoard(server, rows)) {
        std::printf("%8d  cannot fill the board: %s\n", rows, qPrintable(server.lastError()));
        return;
    }
    const int cycles = rows >= 10000 ? 40 : rows >= 1000 ? 100 : 300;
    // The admin's own status query, measured once so it can be taken off.
    const Counters idle0 = counters(server);
    const Counters idle1 = counters(server);
    CycleTimes times;
    const Counters before = counters(server);
    runCycles(rows, cycles, &times);
    const Counters after = counters(server);
    const auto median = [](const QList<double> &sorted) { return sorted.at(sorted.size() / 2); };
    const auto perCycle = [&](double b, double a, double idle) { return (a - b - idle) / cycles; };
    std::printf("%8d  %7d  %9.2f  %9.2f  %10.1f  %12.0f  %10.0f  %12.2f  %8.2f  %9.2f  %8.2f  %8lld\n", rows, cycles,
        median(times.latencies),
        times.latencies.at(std::min<qsizetype>(times.latencies.size() - 1, times.latencies.size() * 99 / 100)),
        perCycle(before.questions, after.questions, idle1.questions - idle0.questions),
        perCycle(before.bytesOut, after.bytesOut, idle1.bytesOut - idle0.bytesOut),
        perCycle(before.bytesIn, after.bytesIn, idle1.bytesIn - idle0.bytesIn),
        (after.cpu - before.cpu) / cycles * 1000, median(times.stalls), times.stalls.last(), times.busy.last(),
        residentKiB() - emptyBoardKiB);
    std::fflush(stdout);
}

// The heaviest board the defences let through, as a viewer meets it: 500
// rows (all the listener query brings) whose nick and five texts are at the
// defences' cut of 128 characters and whose pid is the longest the settings
// window makes (an 11-character number and a 200-character nick), all in
// 4-byte characters. Reports what one cycle takes in and the program's
// memory during and after such cycles.
void measureWorstCase(BoardServer &server, qint64 emptyBoardKiB)
{
    constexpr int rows = 500;
    constexpr int cycles = 20;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5");
    const QString text = emoji.repeated(128);
    if (!server.clearTables())
        return;
    for (int i = 0; i < rows; ++i) {
        if (!server.exec(QStringLiteral("INSERT INTO Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, "
                                        "titel) VALUES (?, ?, ?, ?, ?, NOW(), ?, ?)"),
                { QStringLiteral("-%1").arg(1000000000 + i) + emoji.repeated(200), text, text, text, text, text,
                    text })) {
            std::printf("worst case: cannot fill the board: %s\n", qPrintable(server.lastError()));
            return;
        }
    }
    const Counters before = counters(server);
    qint64 peakKiB = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        mdlGlobal.ID = 1;
        mdlGlobal.SeeModeNick = QStringLiteral("Viewer");
        QCoro::waitFor(mdlWebInterface::exchangeCycle());
        peakKiB = std::max(peakKiB, residentKiB());
    }
    const Counters after = counters(server);
    std::printf("worst case: %d rows at the defences' limits: %.0f bytes to app per cycle, RSS +%lld KiB at most "
                "during the cycles, +%lld KiB after them\n",
        rows, (after.bytesOut - before.bytesOut) / cycles, peakKiB - emptyBoardKiB, residentKiB() - emptyBoardKiB);
    std::fflush(stdout);
}

// The plan of the listener query at the board's size, under the session
// limit the program sets.
void explainListenerQuery(BoardServer &server, int rows)
{
    server.exec(QStringLiteral("SET SESSION sql_select_limit = %1").arg(mdlWebInterface::listenerRowLimit(rows - 1)));
    for (const QStringList &row : server.rows(QStringLiteral(
             "EXPLAIN Select pid, nick, ort, land, aimnick, interpret, titel From Klangfeld Where pid <> '1Hoerer1' "
             "Order By nick Desc")))
        std::printf("explain: %s\n", qPrintable(row.join(QStringLiteral(" | "))));
    server.exec(QStringLiteral("SET SESSION sql_select_limit = DEFAULT"));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QList<int> sizes;
    for (const QString &argument : application.arguments().mid(1))
        sizes << argument.toInt();
    if (sizes.isEmpty())
        sizes = { 10, 100, 1000, 10000, 30000 };

    if (!runFixture(QStringLiteral("start")))
        return 1;
    qputenv("KLANGFELD_TEST_DB_DIR", serverFolder.toUtf8());
    BoardServer server;
    if (!server.openAdmin()) {
        runFixture(QStringLiteral("stop"));
        return 1;
    }
    platform::lookupPluginEntryPoints();
    replaceBoardConnection(BoardServer::programConnection());
    QStringList messages;
    RecordedMessageBoxes recorded(&messages);
    const platform::Installed<platform::MessageBoxes> recording = platform::messageBoxes.install(&recorded);
    App app;
    frmMain()->tmrExchange->setMode(platform::ModeTimer::Off);
    frmMain()->tmrGetCurData->setMode(platform::ModeTimer::Off);
    mdlGlobal.SeeModeStatus = 1;
    // Every simulated listener comes from this one address.
    server.exec(QStringLiteral("UPDATE KlangfeldDefences SET value = 1000000 WHERE name = 'rows_per_address'"));

    // Warmed up on an empty board, the baseline of resident memory.
    server.clearTables();
    CycleTimes warmUp;
    runCycles(0, 50, &warmUp);
    const qint64 emptyBoardKiB = residentKiB();

    // A cycle's stall is the longest time in it that the main thread's event
    // loop did not run: the median and the longest over the cycles in wall
    // time, and the longest in the main thread's CPU time.
    std::printf("    rows   cycles  median ms     p99 ms  statements  bytes to app  bytes to db  server CPU ms  "
                "stall ms  max stall  max busy  RSS +KiB\n");
    for (int rows : sizes)
        measure(server, rows, emptyBoardKiB);
    measureWorstCase(server, emptyBoardKiB);
    explainListenerQuery(server, sizes.last());
    for (const QString &message : messages)
        std::printf("message: %s\n", qPrintable(message));

    delete existingFrmMain();
    runFixture(QStringLiteral("stop"));
    return 0;
}
