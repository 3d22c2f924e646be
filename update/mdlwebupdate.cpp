// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "update/mdlwebupdate.h"

#include "klangfeld_version.h"
#include "platform/base/messagebox.h"
#include "platform/base/mysqldatabase.h"
#include "platform/base/text.h"

namespace mdlWebUpdate {

bool VersionGetestet = false;

namespace {

const QString versionNewsNotice = QStringLiteral("version news");

// The first record of a version query; nothing when the query fails or
// finds no row, so that missing data never makes a message.
platform::Task<std::optional<platform::Record>> versionRow(
    platform::MySQLDatabase &database, const QString &columns, qint32 row)
{
    const QString query = QStringLiteral("Select ") + columns + QStringLiteral(" From ProjektVersionen Where id = ")
        + QString::number(row) + u';';
    const auto records = co_await database.SQLSelect(query);
    if (!records || records->isEmpty())
        co_return std::nullopt;
    co_return records->first();
}

} // namespace

double runningVersionNumber(int major, int minor, int patch)
{
    const QString digits = (QString::number(major) + QString::number(minor) + QString::number(patch)).trimmed();
    return platform::stringVal(digits);
}

double versionNumber(const QString &version)
{
    qsizetype end = 0;
    while (end < version.size() && ((version.at(end) >= u'0' && version.at(end) <= u'9') || version.at(end) == u'.'))
        ++end;
    QString digits = version.left(end);
    digits.remove(u'.');
    return platform::stringVal(digits);
}

platform::Task<bool> CompareVersion(platform::MySQLDatabase &database, qint32 row)
{
    const auto record = co_await versionRow(database, QStringLiteral("version"), row);
    if (!record)
        co_return false;
    const double running
        = runningVersionNumber(klangfeld::version::major, klangfeld::version::minor, klangfeld::version::patch);
    co_return running < versionNumber(record->value(QStringLiteral("version")).toString());
}

platform::Task<> TestUpdate(platform::MySQLDatabase &database, qint32 row)
{
    if (VersionGetestet)
        co_return;
    const bool newer = co_await CompareVersion(database, row);
    if (!newer)
        co_return;
    const auto record = co_await versionRow(database, QStringLiteral("version, bemerkung, whatsnew"), row);
    if (!record)
        co_return;
    const QString twoReturns = QStringLiteral("\r\r");
    // The box holds no cycle: the board's server ends a session that sits
    // idle for a few seconds, and the cycle would lose its write while the
    // user reads.
    platform::showNotice(versionNewsNotice,
        QStringLiteral("Neu Programmversion / new Version available: ")
            + record->value(QStringLiteral("version")).toString() + twoReturns
            + record->value(QStringLiteral("whatsnew")).toString() + twoReturns
            + record->value(QStringLiteral("bemerkung")).toString());
    VersionGetestet = true;
}

} // namespace mdlWebUpdate
