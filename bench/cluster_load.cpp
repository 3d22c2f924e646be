// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Board load on a three-node Galera cluster (tools/board-cluster, through
// tests/support/cluster-fixture): simulated listeners in a few worker
// processes run the program's real exchange cycle back to back, each with a
// listener of its own, so cycles overlap as those of many copies do. For
// each board size the same cycles run twice in each of five rounds: all
// against node 1 straight (one node), and through HAProxy, which hands each
// cycle's connection to the next node in turn (three nodes). Reported per
// cycle:
// each node's CPU time less what it spends idle (its events, the XA guard,
// Galera's keepalives), the busiest node's and the cluster's total, the
// listeners the busiest node's cores carry at one cycle per 15 s, and the
// cycles a copy lost (a write refused or aborted, which the program logs
// under klangfeld.board) beside the nodes' certification failures and
// brute-force aborts.
//
//   build/bin/bench_cluster_load [sizes...]     default: 1000 10000 30000
#include "app/app.h"
#include "app/mdlglobal.h"
#include "board/boardconnection.h"
#include "board/mdlwebinterface.h"
#include "cputime.h"
#include "display/frmmain.h"
#include "fakes.h"
#include "platform/gui/controls.h"
#include "platform/gui/pluginexports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace {

constexpr int nodeCount = 3;
constexpr int workerCount = 3;
// Cycles per worker and measurement: enough that the cycles' CPU time
// outweighs the noise of the nodes' idle background on a small board too.
int cyclesPerWorker(int rows)
{
    return std::clamp(3000000 / (rows + 10000), 40, 300);
}
// Rounds of both layouts per board size.
constexpr int rounds = 5;
// the cores of each node of the machine this runs on, for the sizing
constexpr double coresPerNode = 2;
constexpr double cycleMs = 15000;

const QString clusterFolder = QStringLiteral("/tmp/kf-cluster-bench-%1").arg(::getpid());

bool runFixture(const QString &command)
{
    QProcess fixture;
    fixture.setProcessChannelMode(QProcess::ForwardedChannels);
    fixture.start(QStringLiteral(KLANGFELD_CLUSTER_FIXTURE_SCRIPT), { command, clusterFolder });
    return fixture.waitForFinished(300000) && fixture.exitCode() == 0;
}

QString readTrimmed(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

QString nodeFolder(int node)
{
    return clusterFolder + QStringLiteral("/node%1").arg(node + 1);
}

// The administrator on one node, through its socket.
class NodeAdmin
{
public:
    explicit NodeAdmin(int node)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("node%1").arg(node + 1));
        m_db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + nodeFolder(node) + QStringLiteral("/mysqld.sock"));
        m_db.setUserName(QStringLiteral("root"));
        m_db.setDatabaseName(QStringLiteral("klangfeld"));
    }
    bool open() { return m_db.open(); }

    bool exec(const QString &statement)
    {
        QSqlQuery query(m_db);
        if (query.exec(statement))
            return true;
        std::printf("%s: %s\n", qPrintable(statement.left(60)), qPrintable(query.lastError().text()));
        return false;
    }

    double number(const QString &query)
    {
        QSqlQuery sql(m_db);
        return sql.exec(query) && sql.next() ? sql.value(sql.record().count() - 1).toDouble() : -1;
    }

    double status(const char *name)
    {
        return number(QStringLiteral("SHOW GLOBAL STATUS LIKE '%1'").arg(QString::fromLatin1(name)));
    }

private:
    QSqlDatabase m_db;
};

struct Counters
{
    std::array<double, nodeCount> cpu {};
    std::array<double, nodeCount> certFailures {};
    std::array<double, nodeCount> bfAborts {};
};

Counters counters(std::array<std::unique_ptr<NodeAdmin>, nodeCount> &admins)
{
    Counters now;
    for (int node = 0; node < nodeCount; ++node) {
        now.certFailures[node] = admins[node]->status("wsrep_local_cert_failures");
        now.bfAborts[node] = admins[node]->status("wsrep_local_bf_aborts");
        now.cpu[node] = bench::processCpuSeconds(nodeFolder(node) + QStringLiteral("/mariadbd.pid"));
    }
    return now;
}

// Until every node has applied all the cluster's writes and purged the rows
// they replaced: refilling the board leaves each node seconds of purging,
// which would otherwise count as its idle background, or as the cycles' cost.
bool settle(std::array<std::unique_ptr<NodeAdmin>, nodeCount> &admins, int rows)
{
    for (int attempt = 0; attempt < 600; ++attempt) {
        bool settled = true;
        for (auto &admin : admins) {
            settled = settled && admin->status("wsrep_local_recv_queue") == 0
                && (rows < 0 || admin->number(QStringLiteral("SELECT COUNT(*) FROM Klangfeld")) == rows);
        }
        if (settled) {
            // Returns once the node's purge has caught up.
            for (auto &admin : admins)
                settled = settled && admin->exec(QStringLiteral("SET GLOBAL innodb_max_purge_lag_wait = 0"));
            return settled;
        }
        QThread::msleep(100);
    }
    return false;
}

// Fresh rows, but one in ten belongs to a listener who left during the last
// three minutes, so that every purge removes the rows gone stale since the
// previous one: rows / 1800 a second, as with sessions of half an hour.
bool fillBoard(NodeAdmin &admin, int rows)
{
    if (!admin.exec(QStringLiteral("DELETE FROM Klangfeld")))
        return false;
    for (int first = 0; first < rows; first += 1000) {
        QString values;
        for (int i = first; i < std::min(rows, first + 1000); ++i) {
            const QString initdate = i % 10 == 0 ? QStringLiteral("NOW() - INTERVAL %1 SECOND").arg(i / 10 % 180)
                                                 : QStringLiteral("NOW()");
            values += QStringLiteral("('%1Hoerer%1', 'Hoerer%1', 'Stadt', 'Land', 'aim', %2, 'INTERPRET %1', "
                                     "'TITEL %1'),")
                          .arg(i)
                          .arg(initdate);
        }
        values.chop(1);
        if (!admin.exec(QStringLiteral("INSERT INTO Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, "
                                       "titel) VALUES ")
                + values))
            return false;
    }
    return true;
}

// A board that grew a listener at a time has statistics that match its
// rows. After a refill each node brings its own up to date in the
// background, some seconds later and each at its own moment, and until then
// plans the listener list and the counts from the old board: rounds of one
// size differed by half because of that alone.
bool refreshStatistics(std::array<std::unique_ptr<NodeAdmin>, nodeCount> &admins)
{
    bool refreshed = true;
    for (auto &admin : admins)
        refreshed = admin->exec(QStringLiteral("ANALYZE LOCAL TABLE Klangfeld, KlangfeldWriters")) && refreshed;
    return refreshed;
}

struct Result
{
    int cycles = 0;
    int lost = 0;
    std::array<double, nodeCount> cpuMs {};
    double busiestMs = 0;
    double totalMs = 0;
    double certFailures = 0;
    double bfAborts = 0;
};

// The workers' cycles against the board at PORT, on a board filled anew.
Result measure(std::array<std::unique_ptr<NodeAdmin>, nodeCount> &admins, int rows, int port)
{
    Result result;
    if (!fillBoard(*admins[0], rows) || !settle(admins, rows) || !refreshStatistics(admins))
        return result;
    // Each node's own background, measured while nothing else asks it.
    std::array<double, nodeCount> idlePerSecond {};
    const Counters idle0 = counters(admins);
    QThread::sleep(2);
    const Counters idle1 = counters(admins);
    for (int node = 0; node < nodeCount; ++node)
        idlePerSecond[node] = (idle1.cpu[node] - idle0.cpu[node]) / 2;

    QElapsedTimer wall;
    wall.start();
    const Counters before = counters(admins);
    std::array<std::unique_ptr<QProcess>, workerCount> workers;
    for (int w = 0; w < workerCount; ++w) {
        workers[w] = std::make_unique<QProcess>();
        workers[w]->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        workers[w]->start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--worker"), QString::number(port), QString::number(w), QString::number(workerCount),
                QString::number(cyclesPerWorker(rows)) });
    }
    for (auto &worker : workers) {
        worker->waitForFinished(600000);
        const QList<QByteArray> counts = worker->readAllStandardOutput().trimmed().split(' ');
        result.cycles += counts.value(0).toInt();
        result.lost += counts.value(1).toInt();
    }
    settle(admins, -1);
    const Counters after = counters(admins);
    const double seconds = wall.nsecsElapsed() / 1e9;
    for (int node = 0; node < nodeCount; ++node) {
        const double ms = (after.cpu[node] - before.cpu[node] - idlePerSecond[node] * seconds) * 1000;
        result.cpuMs[node] = std::max(0.0, ms / std::max(1, result.cycles));
        result.busiestMs = std::max(result.busiestMs, result.cpuMs[node]);
        result.totalMs += result.cpuMs[node];
        result.certFailures += after.certFailures[node] - before.certFailures[node];
        result.bfAborts += after.bfAborts[node] - before.bfAborts[node];
    }
    return result;
}

double listeners(const Result &result)
{
    return result.busiestMs > 0 ? coresPerNode * cycleMs / result.busiestMs : 0;
}

void print(int rows, const char *mode, const Result &result)
{
    std::printf("%6d  %-11s %6d %5d  %7.2f %7.2f %7.2f  %8.2f  %7.2f  %9.0f  %5.0f %5.0f\n", rows, mode, result.cycles,
        result.lost, result.cpuMs[0], result.cpuMs[1], result.cpuMs[2], result.busiestMs, result.totalMs,
        listeners(result), result.certFailures, result.bfAborts);
    std::fflush(stdout);
}

// Messages the board's code logs, which it does for every write the server
// refused or aborted.
int boardComplaints = 0;
QtMessageHandler defaultHandler = nullptr;

void countBoardComplaints(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg) && context.category
        && QByteArray(context.category).startsWith("klangfeld.board"))
        ++boardComplaints;
    defaultHandler(type, context, message);
}

// One worker: CYCLES cycles against 127.0.0.1:PORT, for the listeners
// FIRST, FIRST + STRIDE, ... (of the board's filled rows, so each updates
// its row). Prints the cycles and those that lost a write or a message box.
int runWorker(int port, int first, int stride, int cycles)
{
    defaultHandler = qInstallMessageHandler(countBoardComplaints);
    platform::lookupPluginEntryPoints();
    replaceBoardConnection({ QStringLiteral("klangfeld"), QStringLiteral("127.0.0.1:%1").arg(port),
        QStringLiteral("klangfeld"), QStringLiteral("731942") });
    QStringList messages;
    RecordedMessageBoxes recorded(&messages);
    const platform::Installed<platform::MessageBoxes> recording = platform::messageBoxes.install(&recorded);
    App app;
    frmMain()->tmrExchange->setMode(platform::ModeTimer::Off);
    frmMain()->tmrGetCurData->setMode(platform::ModeTimer::Off);
    mdlGlobal.SeeModeStatus = 1;
    int lost = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const int listener = first + cycle * stride;
        mdlGlobal.ID = listener;
        mdlGlobal.SeeModeNick = QStringLiteral("Hoerer%1").arg(listener);
        mdlGlobal.CurSong = QStringLiteral("TITEL %1 %2").arg(listener).arg(cycle);
        const qsizetype complaintsBefore = boardComplaints + messages.size();
        QCoro::waitFor(mdlWebInterface::exchangeCycle());
        if (boardComplaints + messages.size() != complaintsBefore)
            ++lost;
    }
    for (const QString &message : messages)
        std::fprintf(stderr, "message: %s\n", qPrintable(message));
    std::printf("%d %d\n", cycles, lost);
    delete existingFrmMain();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.value(0) == QStringLiteral("--worker"))
        return runWorker(arguments.value(1).toInt(), arguments.value(2).toInt(), arguments.value(3).toInt(),
            arguments.value(4).toInt());
    QList<int> sizes;
    for (const QString &argument : arguments)
        sizes << argument.toInt();
    if (sizes.isEmpty())
        sizes = { 1000, 10000, 30000 };

    if (!runFixture(QStringLiteral("start")))
        return 1;
    const int proxyPort = readTrimmed(clusterFolder + QStringLiteral("/port")).toInt();
    std::array<std::unique_ptr<NodeAdmin>, nodeCount> admins;
    bool opened = true;
    for (int node = 0; node < nodeCount; ++node) {
        admins[node] = std::make_unique<NodeAdmin>(node);
        opened = opened && admins[node]->open();
    }
    // Every simulated listener comes from this one address.
    if (opened
        && admins[0]->exec(
            QStringLiteral("UPDATE KlangfeldDefences SET value = 1000000 WHERE name = 'rows_per_address'"))) {
        std::printf("%d workers, %d rounds of both layouts per size; CPU ms per cycle less each node's idle "
                    "CPU\n",
            workerCount, rounds);
        std::printf("  rows  mode        cycles  lost    node1   node2   node3  busiest    total  "
                    "listeners  certf  bfab\n");
        for (int rows : sizes) {
            // The layouts take turns, so that a slow spell of the machine
            // falls on both, and the ratio is the median of the rounds'.
            QList<double> ratios;
            for (int round = 0; round < rounds; ++round) {
                const Result one = measure(admins, rows, proxyPort + 10);
                print(rows, "one node", one);
                const Result three = measure(admins, rows, proxyPort);
                print(rows, "three nodes", three);
                if (listeners(one) > 0)
                    ratios << listeners(three) / listeners(one);
            }
            if (ratios.isEmpty()) {
                std::printf("%6d  no round measured one node\n", rows);
                continue;
            }
            std::sort(ratios.begin(), ratios.end());
            std::printf("%6d  three nodes carry %.2f times the listeners of one (median of %lld rounds, %.2f-%.2f)\n",
                rows, ratios.at(ratios.size() / 2), static_cast<long long>(ratios.size()), ratios.constFirst(),
                ratios.constLast());
        }
    }
    admins = {};
    for (int node = 0; node < nodeCount; ++node)
        QSqlDatabase::removeDatabase(QStringLiteral("node%1").arg(node + 1));
    runFixture(QStringLiteral("stop"));
    return opened ? 0 : 1;
}
