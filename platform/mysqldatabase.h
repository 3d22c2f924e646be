#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace platform {

// One record of a query, field name to value; a SQL NULL is a null QVariant.
using Record = QVariantMap;
using RecordSet = QList<Record>;

// A connection to a MySQL or MariaDB server. The client library blocks, so
// every call runs on the program's one database thread, which owns all
// connections; the caller waits in a local event loop, so the window keeps
// answering. Values come back copied. Connecting gives up after 5 s, reading
// and writing after 10 s each. A call that goes unanswered (its deadline
// passed, or the application is quitting and ends every waiting loop) gives
// the connection up: every later call fails at once and sends nothing, so no
// statement is built from an answer that never came.
class MySQLDatabase
{
public:
    MySQLDatabase();
    ~MySQLDatabase();
    MySQLDatabase(const MySQLDatabase &) = delete;
    MySQLDatabase &operator=(const MySQLDatabase &) = delete;

    QString DatabaseName;
    QString Host; // a host name or address, optionally followed by ":port"
    QString UserName;
    QString Password;
    // Further QMYSQL connect options, appended to the built-in time-outs.
    QString ConnectOptions;

    bool Connect();
    QString ErrorMessage() const { return m_errorMessage; }
    // The records of a query; nothing when the query fails.
    std::optional<RecordSet> SQLSelect(const QString &query);
    // Runs a statement that returns no records; false when it fails.
    bool SQLExecute(const QString &statement);
    void Close();

    // The value as it goes between single quotes in a statement, escaped by
    // the client library for the connection's character set (quotes,
    // backslashes, NUL, line ends). Needs the open connection; without one
    // it gives the empty text, and the statement fails anyway.
    QString escaped(const QString &value);

private:
    template<typename Result> std::optional<Result> call(std::function<Result()> job);

    const QString m_connectionName;
    QString m_errorMessage;
    bool m_givenUp = false;
};

// The exported entry point "MySQLDatabase.Connect() as boolean".
bool mySqlDatabaseConnect(MySQLDatabase *database);
using MySqlDatabaseConnectFunction = bool (*)(MySQLDatabase *);

} // namespace platform
