// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "board/boardconnection.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

// The throwaway MariaDB server that the CTest fixture starts, in the folder
// named by KLANGFELD_TEST_DB_DIR: the program's account over 127.0.0.1, and
// root through the socket for setting up and looking in.
class BoardServer
{
public:
    static QString folder() { return qEnvironmentVariable("KLANGFELD_TEST_DB_DIR"); }

    static int port()
    {
        QFile file(folder() + QStringLiteral("/port"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed().toInt() : 0;
    }

    static BoardConnection programConnection()
    {
        return { QStringLiteral("klangfeld"), QStringLiteral("127.0.0.1:%1").arg(port()), QStringLiteral("klangfeld"),
            QStringLiteral("731942") };
    }

    // Opens the administrator's connection on the test's own thread; a test
    // that needs a second one names it.
    bool openAdmin(const QString &connectionName = QStringLiteral("board-admin"))
    {
        m_admin = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
        m_admin.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + folder() + QStringLiteral("/mysqld.sock"));
        m_admin.setUserName(QStringLiteral("root"));
        m_admin.setDatabaseName(QStringLiteral("klangfeld"));
        return m_admin.open() && exec(QStringLiteral("SET NAMES utf8mb4"));
    }

    bool exec(const QString &statement, const QVariantList &values = {})
    {
        QSqlQuery query(m_admin);
        query.prepare(statement);
        for (const QVariant &value : values)
            query.addBindValue(value);
        m_lastError = query.exec() ? QString() : query.lastError().text();
        return m_lastError.isEmpty();
    }

    // The rows of a query, each as its columns' texts.
    QList<QStringList> rows(const QString &query, const QVariantList &values = {})
    {
        QSqlQuery sql(m_admin);
        sql.prepare(query);
        for (const QVariant &value : values)
            sql.addBindValue(value);
        QList<QStringList> result;
        if (!sql.exec()) {
            m_lastError = sql.lastError().text();
            return result;
        }
        while (sql.next()) {
            QStringList row;
            for (int i = 0; i < sql.record().count(); ++i)
                row << sql.value(i).toString();
            result << row;
        }
        return result;
    }

    QString value(const QString &query, const QVariantList &values = {})
    {
        const auto all = rows(query, values);
        return all.isEmpty() || all.first().isEmpty() ? QString() : all.first().first();
    }

    // How many prepared XA transactions the server holds, or -1 when it
    // cannot tell.
    int preparedXaTransactions()
    {
        QSqlQuery query(m_admin);
        if (!query.exec(QStringLiteral("XA RECOVER"))) {
            m_lastError = query.lastError().text();
            return -1;
        }
        int count = 0;
        while (query.next())
            ++count;
        return count;
    }

    bool clearTables()
    {
        return exec(QStringLiteral("DELETE FROM Klangfeld")) && exec(QStringLiteral("DELETE FROM ProjektVersionen"));
    }

    // Every statement that the program's account sends from now on is kept
    // in the server's general log.
    bool startStatementLog()
    {
        return exec(QStringLiteral("SET GLOBAL log_output = 'TABLE'"))
            && exec(QStringLiteral("SET GLOBAL general_log = 1")) && exec(QStringLiteral("TRUNCATE mysql.general_log"));
    }

    // The server drops a closing semicolon before it logs a statement.
    static QString asLogged(QString statement)
    {
        if (statement.endsWith(u';'))
            statement.chop(1);
        return statement;
    }

    QStringList programStatements()
    {
        QStringList statements;
        for (const QStringList &row :
            rows(QStringLiteral("SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log "
                                "WHERE command_type = 'Query' AND user_host LIKE 'klangfeld[%' ORDER BY event_time"))) {
            statements << row.first();
        }
        return statements;
    }

    // Connection attempts since the server started, failed ones included,
    // but the administrator's: the XA guard logs in as that once a second.
    qint64 connectionAttempts()
    {
        return rows(QStringLiteral("SELECT COUNT(*) FROM mysql.general_log "
                                   "WHERE command_type = 'Connect' AND argument NOT LIKE 'root@%'"))
            .value(0)
            .value(0)
            .toLongLong();
    }

    QString lastError() const { return m_lastError; }

private:
    QSqlDatabase m_admin;
    QString m_lastError;
};
