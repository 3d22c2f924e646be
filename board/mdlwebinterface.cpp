// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "board/mdlwebinterface.h"

#include "app/mdlglobal.h"
#include "board/boardconnection.h"
#include "board/boardview.h"
#include "platform/base/logging.h"
#include "platform/base/messagebox.h"
#include "platform/base/mysqldatabase.h"
#include "platform/base/plugins.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "update/mdlwebupdate.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace mdlWebInterface {

std::unique_ptr<platform::MySQLDatabase> DB;
qint32 CountEntriesPID = 0;
qint32 CountEntriesAll = 0;

namespace {

bool cycleRunning = false;

// The settings a cycle publishes under, taken at its start: a settings window
// accepted while the cycle waits on the server changes the next cycle, never
// half of this one (a count under one pid and a write under another).
struct ListenerSettings
{
    qint32 ID = 0;
    QString nick;
    QString ort;
    QString land;
    QString aimnick;
};
ListenerSettings cycleSettings;

ListenerSettings currentSettings()
{
    return { mdlGlobal.ID, mdlGlobal.SeeModeNick, mdlGlobal.SeeModeOrt, mdlGlobal.SeeModeLand,
        mdlGlobal.SeeModeAIMNick };
}

// The cycle's settings while one runs, else the current ones.
ListenerSettings settingsInForce()
{
    return cycleRunning ? cycleSettings : currentSettings();
}

const QString connectFailureNotice = QStringLiteral("board connect failure");
// A row locked by anyone makes one statement fail after this long instead of
// holding the cycle until the read time-out; the board's defences end a
// session that holds a lock much longer.
const QString lockWaitLimit = QStringLiteral("SET SESSION innodb_lock_wait_timeout = 3");
const QString deadlockCode = QStringLiteral("1213");

// A write the server refused, with its reason, so that a listener missing
// from the board can find out why. A refusal that comes at every cycle (the
// row belongs to another address, the address holds its maximum) is logged
// the first time; a deadlock, rare and gone by the next cycle, every time.
void logFailedWrite(const char *what)
{
    static QSet<QString> logged;
    const QString reason = DB->ErrorMessage();
    const bool deadlock = DB->ErrorCode() == deadlockCode;
    if (!deadlock && logged.contains(reason))
        return;
    logged.insert(reason);
    if (deadlock)
        qCWarning(lcBoard).noquote() << what << "lost a deadlock on the board; the next cycle writes again:" << reason;
    else
        qCWarning(lcBoard).noquote() << what << "was refused by the board:" << reason;
}

// The board keeps the first boardTextLength characters of the nick and of
// every text (its defences cut the rest). A listener whose row shows less
// than they wrote learns why, once per field.
constexpr qsizetype boardTextLength = 128;

void logTextsTheBoardCuts(const QStringList &values)
{
    static const char *const fields[] = { "pid", "nick", "city", "country", "messenger name", "artist", "title" };
    static QSet<qsizetype> logged;
    for (qsizetype i = 1; i < values.size(); ++i) {
        if (logged.contains(i) || platform::codePointCount(values[i]) <= boardTextLength)
            continue;
        logged.insert(i);
        qCWarning(lcBoard).noquote() << "The board keeps only the first" << boardTextLength << "characters of the"
                                     << fields[i] << "of the own row";
    }
}

// Connects through the exported entry point, as every part of the program
// reaches the database class.
platform::Task<bool> connectThroughEntryPoint(platform::MySQLDatabase *database)
{
    const auto connect
        = reinterpret_cast<platform::MySqlDatabaseConnectFunction>(platform::pluginTable().mySqlDatabaseConnect);
    if (!connect)
        co_return false;
    const bool connected = co_await connect(database);
    co_return connected;
}

// The server as a log line names it, with the port the client uses.
QString serverName(const QString &host)
{
    const platform::HostAndPort split = platform::splitHostAndPort(host);
    return QStringLiteral("%1 port %2").arg(split.host).arg(split.port.value_or(3306));
}

// An unattended copy's log tells of an outage once when it begins, with the
// server's reason, and once when it ends; the box comes at every cycle.
void logReachable(bool reached, const QString &fault)
{
    static bool outage = false;
    if (outage == !reached)
        return; // still up, or still down
    outage = !reached;
    const QString server = serverName(boardConnection().host);
    if (outage)
        qCWarning(lcBoard).noquote() << "cannot reach the board at" << server + u':' << fault;
    else
        qCInfo(lcBoard).noquote() << "the board at" << server << "is reachable again";
}

// The main window may be gone while a cycle waits on the server; a cycle
// never brings it back.
void setBoardLabels(const QStringList &texts)
{
    if (BoardView *view = boardView.provider())
        view->showBoard(texts);
}

void emptyBoardLabels()
{
    setBoardLabels({});
}

void showListener(const platform::Record &record)
{
    // Shown on one line each, unable to turn the program's words beside them;
    // the board keeps them as they are.
    const auto field = [&record](const char *name) {
        return platform::isolatedForLabel(record.value(QString::fromLatin1(name)).toString());
    };
    setBoardLabels({
        field("nick") + QStringLiteral(" lauscht gerade:"),
        field("titel"),
        field("interpret"),
        QStringLiteral("Ort: ") + field("ort"),
        QStringLiteral("Land: ") + field("land"),
        QStringLiteral("iChat: ") + field("aimnick"),
        QStringLiteral("von"),
        QStringLiteral("Benutzerinformationen:"),
    });
}

QStringList ownRowValues()
{
    const ListenerSettings settings = settingsInForce();
    return { ownPid(), settings.nick, settings.ort, settings.land, settings.aimnick, mdlGlobal.CurInterpret,
        mdlGlobal.CurSong };
}

// The insert or update of the own row, from the escaped pid, nick, city,
// country, messenger name, artist and title. initdate comes from the
// server's clock, the one the purge compares it with, so a copy whose clock
// or time zone differs is neither purged at once nor kept for hours.
QString ownRowStatement(const QStringList &values)
{
    // %1 to %7 in the order of values; arg() fills them in one pass, so a
    // value that holds a %7 of its own stays as it is.
    static const QString insertOwnRow
        = QStringLiteral("Insert Into Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, titel) "
                         "Values ('%1', '%2', '%3', '%4', '%5', Now(), '%6', '%7');");
    static const QString updateOwnRow
        = QStringLiteral("Update Klangfeld Set nick='%2', ort='%3', land='%4', aimnick='%5', initdate=Now(), "
                         "interpret='%6', titel='%7' Where pid='%1';");
    const QString &statement = CountEntriesPID == 0 ? insertOwnRow : updateOwnRow;
    return statement.arg(values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
}

platform::Task<> runCycle()
{
    if (mdlGlobal.SeeModeStatus != 1) {
        emptyBoardLabels();
        co_return;
    }
    const bool connected = co_await openCon();
    if (!connected) {
        co_await closeCon();
        co_return;
    }
    CountEntriesPID = co_await countEntries(ownPid());
    CountEntriesAll = co_await countEntries(QString());
    co_await SeeModeWrite();
    co_await SeeModeRead();
    co_await closeCon();
}

} // namespace

platform::Task<> exchangeCycle()
{
    // Waiting on the server, a walk's yield or an open message box lets the
    // timer fire again; a second cycle would replace DB under the first.
    if (cycleRunning)
        co_return;
    cycleRunning = true;
    cycleSettings = currentSettings();
    co_await runCycle();
    cycleRunning = false;
}

bool exchangeCycleRunning()
{
    return cycleRunning;
}

platform::Task<> SeeModeWrite()
{
    // A named list: GCC 12 cannot co_await a call that takes a braced list.
    const QStringList plain = ownRowValues();
    const QStringList escaped = co_await DB->escaped(plain);
    const bool written = co_await DB->SQLExecute(ownRowStatement(escaped));
    if (written)
        logTextsTheBoardCuts(plain);
    else if (!platform::quitting())
        logFailedWrite(CountEntriesPID == 0 ? "The insert of the own row" : "The update of the own row");
}

platform::Task<> SeeModeRead()
{
    const bool purged = co_await DB->SQLExecute(
        QStringLiteral("Delete From Klangfeld Where (Now() > DATE_ADD(initdate, INTERVAL \"3:0\" MINUTE_SECOND))"));
    if (!purged && !platform::quitting())
        logFailedWrite("The purge of stale rows");
    if (CountEntriesAll < 2) {
        emptyBoardLabels();
        co_return;
    }
    const QStringList plain(ownPid());
    const QStringList pid = co_await DB->escaped(plain);
    const qint32 maxSteps = CountEntriesAll - 2;
    // The walk rarely gets far, so the server sends only the records it can
    // reach; the session's limit caps the query without changing its text.
    co_await DB->SQLExecute(QStringLiteral("SET SESSION sql_select_limit = %1").arg(listenerRowLimit(maxSteps)));
    const auto records = co_await DB->SQLSelect(
        QStringLiteral("Select pid, nick, ort, land, aimnick, interpret, titel From Klangfeld Where pid <> '%1' "
                       "Order By nick Desc;")
            .arg(pid.value(0)));
    co_await DB->SQLExecute(QStringLiteral("SET SESSION sql_select_limit = DEFAULT"));
    // Rows purged since the count, or a failed query: nobody left to show.
    if (!records || records->isEmpty()) {
        emptyBoardLabels();
        co_return;
    }
    const qint32 stop = co_await randomWalk(maxSteps, static_cast<qint32>(records->size()));
    if (!platform::quitting())
        showListener(records->at(stop));
}

platform::Task<qint32> randomWalk(qint32 maxSteps, qint32 recordCount)
{
    qint32 steps = 0;
    while (steps + 1 < recordCount && steps < platform::randomNumber(maxSteps)) {
        ++steps;
        const bool resumed = co_await platform::yieldToEventLoop();
        if (!resumed)
            break;
    }
    co_return steps;
}

// The walk takes a step from record j with probability (M - j) / (M + 1),
// so it gets past k records with probability P(k), the product of
// (M - j) / (M + 1) for j from 0 to k - 1: about exp(-k^2 / 2M), which falls
// below 10^-9 at k = 6.4 sqrt(M). The limit is the first k where it does,
// counted exactly (in logarithms, for large M), and never below a few
// hundred records, which cost next to nothing.
qint32 listenerRowLimit(qint32 maxSteps)
{
    constexpr qint32 fewRecords = 500;
    const double logMissed = std::log(1e-9);
    const double outcomes = double(maxSteps) + 1;
    double logReach = 0;
    qint32 records = 0;
    while (records < maxSteps + 1 && logReach >= logMissed) {
        logReach += std::log1p(-(records + 1) / outcomes);
        ++records;
    }
    return std::max(records, fewRecords);
}

platform::Task<bool> openCon()
{
    DB = std::make_unique<platform::MySQLDatabase>();
    const BoardConnection &connection = boardConnection();
    DB->DatabaseName = connection.databaseName;
    DB->Host = connection.host;
    DB->UserName = connection.userName;
    DB->Password = connection.password;
    DB->ConnectOptions = boardConnectOptions(connection);
    const bool connected = co_await connectThroughEntryPoint(DB.get());
    QString fault = DB->ErrorMessage();
    if (connected)
        fault = co_await boardTlsFault(*DB, connection);
    if (!platform::quitting())
        logReachable(connected && fault.isEmpty(), fault);
    if (connected && fault.isEmpty()) {
        co_await DB->SQLExecute(lockWaitLimit);
        // What the box said is no longer true.
        platform::closeNotice(connectFailureNotice);
        co_await mdlWebUpdate::TestUpdate(*DB, 2);
        co_return true;
    }
    // The box is shown at every failed cycle while none is open, and holds
    // no cycle: an unattended copy is back on the board at the first cycle
    // after the server is.
    if (!platform::quitting())
        platform::showNotice(
            connectFailureNotice, QStringLiteral("Verbindung zur Datenbank fehlgeschlagen  --> ") + fault + u'\n');
    co_return false;
}

platform::Task<> closeCon()
{
    if (DB)
        co_await DB->Close();
}

platform::Task<qint32> countEntries(const QString &pidArgument)
{
    const QString pid = pidArgument;
    if (!DB)
        co_return 0;
    QString query = QStringLiteral("Select Count(id) As Anz From Klangfeld;");
    if (!pid.isEmpty()) {
        const QStringList plain(pid);
        const QStringList escaped = co_await DB->escaped(plain);
        query = QStringLiteral("Select Count(id) As Anz From Klangfeld Where pid='%1';").arg(escaped.value(0));
    }
    const auto records = co_await DB->SQLSelect(query);
    if (!records || records->isEmpty())
        co_return 0;
    const QVariant count = records->first().value(QStringLiteral("Anz"));
    if (count.isNull())
        co_return 0;
    const qint32 value = platform::truncateToInt32(count.toDouble());
    co_return value > 0 ? value : 0;
}

QString ownPid()
{
    const ListenerSettings settings = settingsInForce();
    return QString::number(settings.ID) + settings.nick;
}

} // namespace mdlWebInterface
