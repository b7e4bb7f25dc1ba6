/*
 * Builds the record of where accounts are kept, either from a SQLite file path or by taking a
 * PostgreSQL URL apart. Parsing fills the fields from the URL's own parts first, then lets query
 * options override host, port and user, and gathers the other permitted options into one string
 * for the driver. The first part that does not fit ends parsing with a text for whoever typed the
 * URL. Nothing is opened or contacted here.
 */
#include "server/account/DatabaseLocation.h"

#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {

// What libpq may be told besides host, port and user; anything else is more likely a typing
// mistake than a wish, so it is refused.
const QStringList passedOptions = {"sslmode",  "sslrootcert",     "sslcert",         "sslkey",
                                   "passfile", "connect_timeout", "application_name"};

} // namespace

DatabaseLocation DatabaseLocation::defaultSqlite()
{
    // The generic data folder carries no application name, so the path stays the same whatever the
    // program calls itself.
    return sqlite(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  "/tovrik-server/accounts.sqlite");
}

DatabaseLocation DatabaseLocation::sqlite(const QString &file)
{
    DatabaseLocation location;
    location.sqliteFile = file;
    return location;
}

std::expected<DatabaseLocation, QString> DatabaseLocation::parse(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "postgresql" && url.scheme() != "postgres"))
        return std::unexpected(QString("--database wants a postgresql://host/database URL"));
    if (!url.password().isEmpty())
        return std::unexpected(
            QString("keep the database password out of --database: put it in PGPASSWORD or ~/.pgpass"));
    DatabaseLocation location;
    location.kind = Kind::postgresql;
    location.host = url.host();
    // QUrl answers -1 when the URL names no port, the same value the field starts with.
    location.port = url.port(-1);
    location.user = url.userName();
    // The path begins with a slash, so "/accounts" becomes "accounts"; a missing path gives an
    // empty name, refused below.
    location.database = url.path().mid(1);
    QStringList options;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        // The driver joins the options with ';' and libpq splits them at spaces.
        if (value.isEmpty() || value.contains(';') || value.contains(' ') || value.contains('\''))
            return std::unexpected(
                QString("the database option \"%1\" has a value that cannot be passed on").arg(key));
        if (key == "host") {
            location.host = value;
        } else if (key == "port") {
            bool ok = false;
            location.port = value.toInt(&ok);
            if (!ok)
                return std::unexpected(QString("the database port must be a number"));
        } else if (key == "user") {
            location.user = value;
        } else if (passedOptions.contains(key)) {
            options << key + "=" + value;
        } else {
            return std::unexpected(QString("unknown database option \"%1\"").arg(key));
        }
    }
    // A slash still present means more than one path segment: "/a/b" has become "a/b".
    if (location.database.isEmpty() || location.database.contains('/'))
        return std::unexpected(QString("--database must name the database: postgresql://host/database"));
    location.connectOptions = options.join(';');
    return location;
}

QString DatabaseLocation::describe() const
{
    if (kind == Kind::sqlite)
        return sqliteFile;
    // Both values go in with one call, so a database name that itself contains "%2" is not filled
    // in a second time.
    return QString("postgresql database \"%1\" on %2")
        .arg(database, host.isEmpty() ? "the local socket" : host);
}
