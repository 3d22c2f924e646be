#include "board/mdlwebinterface.h"

#include "app/mdlglobal.h"
#include "board/boardconnection.h"
#include "platform/messagebox.h"
#include "platform/mysqldatabase.h"
#include "platform/plugins.h"
#include "platform/text.h"
#include "update/mdlwebupdate.h"

namespace mdlWebInterface {

std::unique_ptr<platform::MySQLDatabase> DB;
qint32 CountEntriesPID = 0;
qint32 CountEntriesAll = 0;

namespace {

// Connects through the exported entry point, as every part of the program
// reaches the database class.
bool connectThroughEntryPoint(platform::MySQLDatabase *database)
{
    const auto connect =
        reinterpret_cast<platform::MySqlDatabaseConnectFunction>(platform::pluginTable().mySqlDatabaseConnect);
    return connect && connect(database);
}

} // namespace

bool openCon()
{
    DB = std::make_unique<platform::MySQLDatabase>();
    const BoardConnection &connection = boardConnection();
    DB->DatabaseName = connection.databaseName;
    DB->Host = connection.host;
    DB->UserName = connection.userName;
    DB->Password = connection.password;
    if (connectThroughEntryPoint(DB.get())) {
        mdlWebUpdate::TestUpdate(2);
        return true;
    }
    platform::MsgBox(QStringLiteral("Verbindung zur Datenbank fehlgeschlagen  --> ") + DB->ErrorMessage() + u'\n');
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
    const QString query = pid.isEmpty()
        ? QStringLiteral("Select Count(id) As Anz From Klangfeld;")
        : QStringLiteral("Select Count(id) As Anz From Klangfeld Where pid='") + DB->escaped(pid) + QStringLiteral("';");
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
