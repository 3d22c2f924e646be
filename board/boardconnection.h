#pragma once

#include <QString>

// Where the listening board lives: the four connection constants of the
// build, handed to the database object in this order before connecting.
struct BoardConnection
{
    QString databaseName;
    QString host; // host name or address, optionally ":port"
    QString userName;
    QString password;
};

// The build's constants, unless a test has put its own server in place.
const BoardConnection &boardConnection();
// For tests only: points the program at a test server.
void replaceBoardConnection(const BoardConnection &connection);
