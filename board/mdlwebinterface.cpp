#include "board/mdlwebinterface.h"

#include "app/app.h"
#include "app/mdlglobal.h"
#include "board/boardconnection.h"
#include "display/frmmain.h"
#include "platform/eventloop.h"
#include "platform/messagebox.h"
#include "platform/mysqldatabase.h"
#include "platform/plugins.h"
#include "platform/text.h"
#include "update/mdlwebupdate.h"

#include <QLabel>

namespace mdlWebInterface {

std::unique_ptr<platform::MySQLDatabase> DB;
qint32 CountEntriesPID = 0;
qint32 CountEntriesAll = 0;

namespace {

// Connects through the exported entry point, as every part of the program
// reaches the database class.
bool connectThroughEntryPoint(platform::MySQLDatabase *database)
{
    const auto connect
        = reinterpret_cast<platform::MySqlDatabaseConnectFunction>(platform::pluginTable().mySqlDatabaseConnect);
    return connect && connect(database);
}

// The main window may be gone while a cycle waits on the server; a cycle
// never brings it back.
void setBoardLabels(const QStringList &texts)
{
    FrmMain *window = existingFrmMain();
    if (!window)
        return;
    const QList<QLabel *> labels = window->seeModeLabels();
    for (qsizetype i = 0; i < labels.size(); ++i)
        labels[i]->setText(texts.value(i));
}

void emptyBoardLabels()
{
    setBoardLabels({});
}

void showListener(const platform::Record &record)
{
    const auto field = [&record](const char *name) { return record.value(QString::fromLatin1(name)).toString(); };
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

void runCycle()
{
    if (mdlGlobal.SeeModeStatus != 1) {
        emptyBoardLabels();
        return;
    }
    if (!openCon()) {
        closeCon();
        return;
    }
    CountEntriesPID = countEntries(ownPid());
    CountEntriesAll = countEntries(QString());
    SeeModeWrite();
    SeeModeRead();
    closeCon();
}

} // namespace

void exchangeCycle()
{
    // Waiting on the server, a walk's yield or an open message box lets the
    // timer fire again; a second cycle would replace DB under the first.
    static bool running = false;
    if (running)
        return;
    running = true;
    runCycle();
    running = false;
}

void SeeModeWrite()
{
    // initdate comes from the server's clock, the one the purge compares it
    // with, so a copy whose clock or time zone differs is neither purged at
    // once nor kept for hours.
    const QString pid = DB->escaped(ownPid());
    const QString nick = DB->escaped(mdlGlobal.SeeModeNick);
    const QString ort = DB->escaped(mdlGlobal.SeeModeOrt);
    const QString land = DB->escaped(mdlGlobal.SeeModeLand);
    const QString aimnick = DB->escaped(mdlGlobal.SeeModeAIMNick);
    const QString interpret = DB->escaped(mdlGlobal.CurInterpret);
    const QString titel = DB->escaped(mdlGlobal.CurSong);
    const auto value = [](const QString &text) { return u'\'' + text + QStringLiteral("', "); };
    QString statement;
    if (CountEntriesPID == 0) {
        statement = QStringLiteral("Insert Into Klangfeld (pid, nick, ort, land, aimnick, initdate, interpret, titel) "
                                   "Values (")
            + value(pid) + value(nick) + value(ort) + value(land) + value(aimnick) + QStringLiteral("Now(), ")
            + value(interpret) + u'\'' + titel + QStringLiteral("');");
    } else {
        statement = QStringLiteral("Update Klangfeld Set ") + QStringLiteral("nick='") + nick + QStringLiteral("', ")
            + QStringLiteral("ort='") + ort + QStringLiteral("', ") + QStringLiteral("land='") + land
            + QStringLiteral("', ") + QStringLiteral("aimnick='") + aimnick + QStringLiteral("', ")
            + QStringLiteral("initdate=Now(), ") + QStringLiteral("interpret='") + interpret + QStringLiteral("', ")
            + QStringLiteral("titel='") + titel + QStringLiteral("' ") + QStringLiteral("Where pid='") + pid
            + QStringLiteral("';");
    }
    DB->SQLExecute(statement);
}

void SeeModeRead()
{
    DB->SQLExecute(
        QStringLiteral("Delete From Klangfeld Where (Now() > DATE_ADD(initdate, INTERVAL \"3:0\" MINUTE_SECOND))"));
    if (CountEntriesAll < 2) {
        emptyBoardLabels();
        return;
    }
    const auto records = DB->SQLSelect(
        QStringLiteral("Select pid, nick, ort, land, aimnick, interpret, titel From Klangfeld Where pid <> '")
        + DB->escaped(ownPid()) + QStringLiteral("' Order By nick Desc;"));
    // Rows purged since the count, or a failed query: nobody left to show.
    if (!records || records->isEmpty()) {
        emptyBoardLabels();
        return;
    }
    const qint32 stop = randomWalk(CountEntriesAll - 2, static_cast<qint32>(records->size()));
    showListener(records->at(stop));
}

qint32 randomWalk(qint32 maxSteps, qint32 recordCount)
{
    qint32 steps = 0;
    while (steps + 1 < recordCount && steps < App::instance()->Zufallszahl(maxSteps)) {
        ++steps;
        platform::yieldToEventLoop();
    }
    return steps;
}

bool openCon()
{
    DB = std::make_unique<platform::MySQLDatabase>();
    const BoardConnection &connection = boardConnection();
    DB->DatabaseName = connection.databaseName;
    DB->Host = connection.host;
    DB->UserName = connection.userName;
    DB->Password = connection.password;
    DB->ConnectOptions = boardConnectOptions(connection);
    const bool connected = connectThroughEntryPoint(DB.get());
    const QString fault = connected ? boardTlsFault(*DB, connection) : DB->ErrorMessage();
    if (connected && fault.isEmpty()) {
        mdlWebUpdate::TestUpdate(2);
        return true;
    }
    platform::MsgBox(QStringLiteral("Verbindung zur Datenbank fehlgeschlagen  --> ") + fault + u'\n');
    return false;
}

void closeCon()
{
    if (DB)
        DB->Close();
}

qint32 countEntries(const QString &pid)
{
    if (!DB)
        return 0;
    const QString query = pid.isEmpty() ? QStringLiteral("Select Count(id) As Anz From Klangfeld;")
                                        : QStringLiteral("Select Count(id) As Anz From Klangfeld Where pid='")
            + DB->escaped(pid) + QStringLiteral("';");
    const auto records = DB->SQLSelect(query);
    if (!records || records->isEmpty())
        return 0;
    const QVariant count = records->first().value(QStringLiteral("Anz"));
    if (count.isNull())
        return 0;
    const qint32 value = platform::truncateToInt32(count.toDouble());
    return value > 0 ? value : 0;
}

QString ownPid()
{
    return QString::number(mdlGlobal.ID) + mdlGlobal.SeeModeNick;
}

} // namespace mdlWebInterface
