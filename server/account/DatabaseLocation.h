#pragma once

#include <QString>

#include <expected>

// Where the account store lives: a SQLite file (one server), or a PostgreSQL database that several
// server instances share.
struct DatabaseLocation
{
    enum class Kind { sqlite, postgresql };
    Kind kind = Kind::sqlite;
    QString sqliteFile;

    // PostgreSQL: what libpq takes. An empty host is its default socket; a host that starts with
    // "/" is the folder of a Unix socket. The password never comes from here: libpq reads
    // PGPASSWORD or ~/.pgpass itself.
    QString host;
    int port = -1;
    QString user;
    QString database;
    QString connectOptions; // "key=value;key=value" for the QPSQL driver

    // "$XDG_DATA_HOME/tovrik-server/accounts.sqlite" (~/.local/share when XDG_DATA_HOME is unset).
    static DatabaseLocation defaultSqlite();
    static DatabaseLocation sqlite(const QString &file);
    // "postgresql://[user@][host][:port]/database[?host=/socket/folder&sslmode=...]"; an error
    // text for anything else, and for a URL that carries a password.
    static std::expected<DatabaseLocation, QString> parse(const QString &url);

    // For messages: the file, or the database without credentials.
    QString describe() const;
};
