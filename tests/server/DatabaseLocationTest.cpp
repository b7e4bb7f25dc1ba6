// What --database accepts: a PostgreSQL URL, read into what libpq is told; never a password, and
// nothing that could smuggle another setting into the connection.
#include "server/account/DatabaseLocation.h"

#include <gtest/gtest.h>

namespace {

struct LocationCase
{
    const char *url;
    const char *host;
    int port;
    const char *user;
    const char *database;
    const char *options;
};

TEST(DatabaseLocation, ReadsAPostgresqlUrl)
{
    const LocationCase cases[] = {
        {"postgresql://db.example.com/tovrik", "db.example.com", -1, "", "tovrik", ""},
        {"postgres://tovrik@db.example.com:6543/accounts?sslmode=verify-full&connect_timeout=5",
         "db.example.com", 6543, "tovrik", "accounts", "sslmode=verify-full;connect_timeout=5"},
        {"postgresql:///tovrik?host=/run/postgresql&user=team", "/run/postgresql", -1, "team", "tovrik", ""},
        {"postgresql:///tovrik?host=%2Ftmp%2Fpg&port=5433", "/tmp/pg", 5433, "", "tovrik", ""},
    };
    for (const LocationCase &c : cases) {
        SCOPED_TRACE(c.url);
        const auto location = DatabaseLocation::parse(c.url);
        ASSERT_TRUE(location) << location.error().toStdString();
        EXPECT_EQ(location->kind, DatabaseLocation::Kind::postgresql);
        EXPECT_EQ(location->host, c.host);
        EXPECT_EQ(location->port, c.port);
        EXPECT_EQ(location->user, c.user);
        EXPECT_EQ(location->database, c.database);
        EXPECT_EQ(location->connectOptions, c.options);
    }
}

TEST(DatabaseLocation, RefusesWhatItCannotPassOnSafely)
{
    const struct
    {
        const char *url;
        const char *says;
    } cases[] = {
        {"postgresql://tovrik:secret@db.example.com/tovrik", "PGPASSWORD"},
        {"postgresql://db.example.com/tovrik?password=secret", "unknown database option"},
        {"postgresql://db.example.com/tovrik?sslmode=disable%20host=evil", "cannot be passed on"},
        {"postgresql://db.example.com/tovrik?application_name=a;host=evil", "cannot be passed on"},
        {"postgresql://db.example.com/", "must name the database"},
        {"mysql://db.example.com/tovrik", "postgresql://"},
        {"/var/lib/tovrik/accounts.sqlite", "postgresql://"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const auto location = DatabaseLocation::parse(c.url);
        ASSERT_FALSE(location);
        EXPECT_TRUE(location.error().contains(c.says)) << location.error().toStdString();
    }
}

} // namespace
