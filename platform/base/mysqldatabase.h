// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/async.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// One record of a query, field name to value; a SQL NULL is a null QVariant.
using Record = QVariantMap;
using RecordSet = QList<Record>;

// The program shows no text longer than this, so a query need not bring
// more of one to the main thread.
constexpr qsizetype longestShownText = 31999;

// Where a connection goes: "name", "name:port", "[IPv6 address]",
// "[IPv6 address]:port" or a bare IPv6 address ("::1"). Without a port the
// client's default, 3306, applies.
struct HostAndPort
{
    QString host;
    std::optional<int> port;
};
HostAndPort splitHostAndPort(const QString &text);

// A connection to a MySQL or MariaDB server. The client library blocks, so
// every call runs on the program's one database thread, which owns all
// connections, and is awaited on the main thread, so the window keeps
// answering. Values come back copied. Connecting gives up after 5 s, reading
// and writing after 10 s each. A call that goes unanswered (its deadline
// passed, or the application is quitting and ends every waiting loop) gives
// the connection up: every later call fails at once and sends nothing, so no
// statement is built from an answer that never came. The object must outlive
// the calls awaited on it.
class MySQLDatabase
{
public:
    MySQLDatabase();
    ~MySQLDatabase();
    MySQLDatabase(const MySQLDatabase &) = delete;
    MySQLDatabase &operator=(const MySQLDatabase &) = delete;

    QString DatabaseName;
    QString Host; // as splitHostAndPort reads it
    QString UserName;
    QString Password;
    // Further QMYSQL connect options, appended to the built-in time-outs.
    QString ConnectOptions;

    Task<bool> Connect();
    // The error of the latest failed connect or SQLExecute; the server's
    // number of it (for example "1213" for a deadlock) when the server sent
    // one.
    QString ErrorMessage() const { return m_state->errorMessage; }
    QString ErrorCode() const { return m_state->errorCode; }
    // The records of a query; nothing when the query fails. Each text is cut
    // to longestShownText UTF-16 units (never inside a surrogate pair) on the
    // database thread, so a huge field never reaches the main thread whole.
    Task<std::optional<RecordSet>> SQLSelect(const QString &query);
    // Runs a statement that returns no records; false when it fails.
    Task<bool> SQLExecute(const QString &statement);
    Task<> Close();

    // The values as they go between single quotes in a statement, escaped by
    // the client library for the connection's character set (quotes,
    // backslashes, NUL, line ends), in one call. Needs the open connection;
    // without one each is the empty text, and the statement fails anyway.
    Task<QStringList> escaped(const QStringList &values);

private:
    template<typename Result> Task<std::optional<Result>> call(const std::function<Result()> &job);

    const QString m_connectionName;
    // What a call learns after its wait; shared with the calls, so that one
    // still waiting when the object goes has somewhere to write.
    struct State
    {
        QString errorMessage;
        QString errorCode;
        bool givenUp = false;
    };
    const std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The exported entry point "MySQLDatabase.Connect() as boolean".
Task<bool> mySqlDatabaseConnect(MySQLDatabase *database);
using MySqlDatabaseConnectFunction = Task<bool> (*)(MySQLDatabase *);

} // namespace platform
