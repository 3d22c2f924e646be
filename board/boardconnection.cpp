#include "board/boardconnection.h"

#include "klangfeld_board.h"

namespace {

BoardConnection &current()
{
    static BoardConnection connection {
        QString::fromUtf8(klangfeld::board::databaseName),
        QString::fromUtf8(klangfeld::board::host),
        QString::fromUtf8(klangfeld::board::userName),
        QString::fromUtf8(klangfeld::board::password),
    };
    return connection;
}

} // namespace

const BoardConnection &boardConnection()
{
    return current();
}

void replaceBoardConnection(const BoardConnection &connection)
{
    current() = connection;
}
