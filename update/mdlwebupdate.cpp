#include "update/mdlwebupdate.h"

#include "board/mdlwebinterface.h"
#include "klangfeld_version.h"
#include "platform/messagebox.h"
#include "platform/mysqldatabase.h"
#include "platform/text.h"

namespace mdlWebUpdate {

bool VersionGetestet = false;

namespace {

// The first record of a version query; nothing when the query fails or
// finds no row, so that missing data never makes a message.
std::optional<platform::Record> versionRow(const QString &columns, qint32 row)
{
    if (!mdlWebInterface::DB)
        return std::nullopt;
    const auto records = mdlWebInterface::DB->SQLSelect(QStringLiteral("Select ") + columns
        + QStringLiteral(" From ProjektVersionen Where id = ") + QString::number(row) + u';');
    if (!records || records->isEmpty())
        return std::nullopt;
    return records->first();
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

bool CompareVersion(qint32 row)
{
    const auto record = versionRow(QStringLiteral("version"), row);
    if (!record)
        return false;
    const double running
        = runningVersionNumber(klangfeld::version::major, klangfeld::version::minor, klangfeld::version::patch);
    return running < versionNumber(record->value(QStringLiteral("version")).toString());
}

void TestUpdate(qint32 row)
{
    if (VersionGetestet)
        return;
    if (!CompareVersion(row))
        return;
    const auto record = versionRow(QStringLiteral("version, bemerkung, whatsnew"), row);
    if (!record)
        return;
    const QString twoReturns = QStringLiteral("\r\r");
    platform::MsgBox(QStringLiteral("Neu Programmversion / new Version available: ")
        + record->value(QStringLiteral("version")).toString() + twoReturns
        + record->value(QStringLiteral("whatsnew")).toString() + twoReturns
        + record->value(QStringLiteral("bemerkung")).toString());
    VersionGetestet = true;
}

} // namespace mdlWebUpdate
