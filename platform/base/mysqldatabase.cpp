// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/mysqldatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace platform {

namespace {

const QString driverName = QStringLiteral("QMYSQL");
// Without these a server that accepts and never answers would hold the
// connection, and the cycle, for good.
const QString connectOptions
    = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=10;MYSQL_OPT_WRITE_TIMEOUT=10");
// The client's own time-outs end every call well before this; it only
// guards against a call that hangs beyond them.
constexpr std::chrono::milliseconds callDeadline = 60s;
constexpr int shutdownDeadlineMs = 15000;
constexpr int largeBlockBytes = 1024 * 1024;

// The thread that runs every blocking client call. It starts at the first
// call and stops when the application ends.
class DatabaseThread
{
public:
    static QObject *worker()
    {
        static DatabaseThread *instance = nullptr;
        if (!instance && !stopped && QCoreApplication::instance()) {
            instance = new DatabaseThread;
            qAddPostRoutine([] {
                instance->stop();
                instance = nullptr;
            });
        }
        return instance ? instance->m_worker : nullptr;
    }

private:
    DatabaseThread()
    {
        // A listener's title may be megabytes; its row and text must go back
        // to the system when freed. Without a fixed threshold glibc raises
        // it after the first such block and keeps the next ones in its heap.
        mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("database"));
        m_worker = new QObject;
        m_worker->moveToThread(m_thread);
        QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread->start();
    }

    // A thread still stuck in a client call after the deadline is left
    // running: destroying it would abort the program.
    void stop()
    {
        stopped = true;
        m_thread->quit();
        if (m_thread->wait(QDeadlineTimer(shutdownDeadlineMs)))
            delete m_thread;
        delete this;
    }

    static inline bool stopped = false;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;
};

// Runs a job on the database thread; the result comes back to the awaiting
// coroutine on the main thread. Nothing comes back when the job outlives the
// deadline or the program is quitting.
template<typename Result> Task<std::optional<Result>> runOnDatabaseThread(const std::function<Result()> &job)
{
    QObject *worker = DatabaseThread::worker();
    if (!worker || quitting())
        co_return std::nullopt;
    Promise<Result> answer(callDeadline);
    QMetaObject::invokeMethod(
        worker, [deliver = answer.resolverForAnyThread(), job] { deliver(job()); }, Qt::QueuedConnection);
    co_return co_await answer;
}

// Fire and forget, for cleaning up where nobody waits for the outcome.
void postToDatabaseThread(std::function<void()> job)
{
    if (QObject *worker = DatabaseThread::worker())
        QMetaObject::invokeMethod(worker, std::move(job), Qt::QueuedConnection);
}

// A port is 1 to 65535, written in ASCII digits alone.
std::optional<int> portNumber(QStringView text)
{
    if (text.isEmpty() || text.size() > 5
        || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int port = text.toInt();
    return port > 0 && port < 65536 ? std::optional<int>(port) : std::nullopt;
}

QString nextConnectionName()
{
    static std::atomic<quint64> counter = 0;
    return QStringLiteral("klangfeld-%1").arg(++counter);
}

void setHostAndPort(QSqlDatabase &database, const QString &host)
{
    const HostAndPort split = splitHostAndPort(host);
    database.setHostName(split.host);
    if (split.port)
        database.setPort(*split.port);
}

struct Outcome
{
    bool ok = false;
    QString error;
    QString errorCode;
};

struct Connection
{
    QString databaseName;
    QString host;
    QString userName;
    QString password;
    QString options;
};

// The jobs below run on the database thread, where the connection lives.
Outcome connectJob(const QString &name, const Connection &parameters)
{
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(driverName, name);
    if (!database.isValid())
        return { false, database.lastError().text(), database.lastError().nativeErrorCode() };
    database.setConnectOptions(
        parameters.options.isEmpty() ? connectOptions : connectOptions + u';' + parameters.options);
    database.setDatabaseName(parameters.databaseName);
    setHostAndPort(database, parameters.host);
    database.setUserName(parameters.userName);
    database.setPassword(parameters.password);
    if (!database.open())
        return { false, database.lastError().text(), database.lastError().nativeErrorCode() };
    // The driver picks utf8mb4 itself on current servers; saying so keeps an
    // emoji intact with any server default.
    QSqlQuery names(database);
    if (!names.exec(QStringLiteral("SET NAMES utf8mb4")))
        return { false, names.lastError().text(), names.lastError().nativeErrorCode() };
    return { true, QString(), QString() };
}

QSqlDatabase openConnection(const QString &name)
{
    return QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : QSqlDatabase();
}

// left() copies the part that is kept, so the whole text is freed with this
// call and never sits in a record.
QVariant cutText(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (text.size() <= longestShownText)
        return value;
    qsizetype length = longestShownText;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

std::optional<RecordSet> selectJob(const QString &name, const QString &query)
{
    QSqlDatabase database = openConnection(name);
    if (!database.isOpen())
        return std::nullopt;
    QSqlQuery sql(database);
    sql.setForwardOnly(true);
    if (!sql.exec(query) || !sql.isSelect())
        return std::nullopt;
    // Field by field, so only one uncut text is alive at a time.
    const QSqlRecord fields = sql.record();
    RecordSet records;
    while (sql.next()) {
        Record record;
        for (int i = 0; i < fields.count(); ++i)
            record.insert(fields.fieldName(i), cutText(sql.value(i)));
        records.append(record);
    }
    if (sql.lastError().isValid())
        return std::nullopt;
    return records;
}

Outcome executeJob(const QString &name, const QString &statement)
{
    QSqlDatabase database = openConnection(name);
    if (!database.isOpen())
        return { false, QStringLiteral("not connected"), QString() };
    QSqlQuery sql(database);
    if (sql.exec(statement))
        return { true, QString(), QString() };
    return { false, sql.lastError().databaseText(), sql.lastError().nativeErrorCode() };
}

// The driver hands a byte array to mysql_real_escape_string, which knows the
// connection's character set; a text would only have its quotes doubled.
QString escapeJob(const QString &name, const QString &value)
{
    QSqlDatabase database = openConnection(name);
    if (!database.isOpen())
        return QString();
    QSqlField field { QString(), QMetaType(QMetaType::QByteArray) };
    field.setValue(value.toUtf8());
    const QString quoted = database.driver()->formatValue(field);
    if (quoted.size() < 2 || !quoted.startsWith(u'\'') || !quoted.endsWith(u'\''))
        return QString();
    return quoted.mid(1, quoted.size() - 2);
}

// A cycle's records were many small texts, freed by now; glibc keeps such
// memory in its heaps unless asked to give it back.
void closeJob(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
    malloc_trim(0);
}

} // namespace

// "[address]:port" and "[address]" for IPv6, "name:port" and "name"
// otherwise. A text with more than one colon and no brackets is a bare IPv6
// address: its last group is no port. What does not parse stays the host,
// so the client reports it when connecting.
HostAndPort splitHostAndPort(const QString &text)
{
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close > 0) {
            const QStringView rest = QStringView(text).mid(close + 1);
            const QString address = text.mid(1, close - 1);
            if (rest.isEmpty())
                return { address, std::nullopt };
            if (rest.startsWith(u':'))
                if (const std::optional<int> port = portNumber(rest.mid(1)))
                    return { address, port };
        }
        return { text, std::nullopt };
    }
    if (text.count(u':') != 1)
        return { text, std::nullopt };
    const qsizetype colon = text.indexOf(u':');
    if (const std::optional<int> port = portNumber(QStringView(text).mid(colon + 1)))
        return { text.left(colon), port };
    return { text, std::nullopt };
}

MySQLDatabase::MySQLDatabase()
    : m_connectionName(nextConnectionName())
{ }

template<typename Result> Task<std::optional<Result>> MySQLDatabase::call(const std::function<Result()> &job)
{
    const std::shared_ptr<State> state = m_state;
    if (state->givenUp)
        co_return std::nullopt;
    auto result = co_await runOnDatabaseThread<Result>(job);
    state->givenUp = !result;
    co_return result;
}

MySQLDatabase::~MySQLDatabase()
{
    postToDatabaseThread([name = m_connectionName] { closeJob(name); });
}

Task<bool> MySQLDatabase::Connect()
{
    const Connection parameters { DatabaseName, Host, UserName, Password, ConnectOptions };
    const std::function<Outcome()> job = [name = m_connectionName, parameters] { return connectJob(name, parameters); };
    const std::shared_ptr<State> state = m_state;
    const auto outcome = co_await call<Outcome>(job);
    if (!outcome) {
        state->errorMessage = QStringLiteral("no answer from the database connection");
        co_return false;
    }
    state->errorMessage = outcome->error;
    co_return outcome->ok;
}

Task<std::optional<RecordSet>> MySQLDatabase::SQLSelect(const QString &query)
{
    const std::function<std::optional<RecordSet>()> job
        = [name = m_connectionName, query] { return selectJob(name, query); };
    const auto records = co_await call<std::optional<RecordSet>>(job);
    if (!records)
        co_return std::nullopt;
    co_return *records;
}

Task<bool> MySQLDatabase::SQLExecute(const QString &statement)
{
    const std::function<Outcome()> job = [name = m_connectionName, statement] { return executeJob(name, statement); };
    const std::shared_ptr<State> state = m_state;
    const auto outcome = co_await call<Outcome>(job);
    if (!outcome) {
        state->errorMessage = QStringLiteral("no answer from the database connection");
        state->errorCode.clear();
        co_return false;
    }
    if (!outcome->ok) {
        state->errorMessage = outcome->error;
        state->errorCode = outcome->errorCode;
    }
    co_return outcome->ok;
}

Task<> MySQLDatabase::Close()
{
    // A given-up connection is not waited for; it closes once the database
    // thread is through with the call it may still run.
    if (m_state->givenUp) {
        postToDatabaseThread([name = m_connectionName] { closeJob(name); });
        co_return;
    }
    const std::function<bool()> job = [name = m_connectionName] {
        closeJob(name);
        return true;
    };
    co_await call<bool>(job);
}

Task<QStringList> MySQLDatabase::escaped(const QStringList &values)
{
    const qsizetype count = values.size();
    const std::function<QStringList()> job = [name = m_connectionName, values] {
        QStringList result;
        for (const QString &value : values)
            result << escapeJob(name, value);
        return result;
    };
    const auto escapedValues = co_await call<QStringList>(job);
    co_return escapedValues.value_or(QStringList(count, QString()));
}

Task<bool> mySqlDatabaseConnect(MySQLDatabase *database)
{
    if (!database)
        co_return false;
    co_return co_await database->Connect();
}

} // namespace platform
