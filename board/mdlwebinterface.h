#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace platform {
class MySQLDatabase;
}

// The listening board: one table on a MySQL server that every running copy
// reads and writes, opened and closed once per exchange cycle.
namespace mdlWebInterface {

// The connection of the current cycle; after closeCon the closed object
// stays until the next openCon replaces it.
extern std::unique_ptr<platform::MySQLDatabase> DB;
// Own rows and all rows, counted at the start of the latest cycle.
extern qint32 CountEntriesPID;
extern qint32 CountEntriesAll;

// Connects to the board; on success runs the version check, on failure tells
// the user and returns false.
bool openCon();
void closeCon();
// Rows whose pid is the given text, or all rows for the empty text; 0 when
// the count fails.
qint32 countEntries(const QString &pid);

// The listener identity: the decimal ID immediately followed by the nick.
QString ownPid();

} // namespace mdlWebInterface
