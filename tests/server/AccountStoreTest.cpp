// The account store's contract, run against both databases it supports: a SQLite file and a real
// PostgreSQL server started for these tests. Several stores on one database stand for several
// server instances, or for one instance before and after a restart.
#include "TemporaryPostgres.h"

#include "server/account/AccountDirectory.h"
#include "server/account/AccountStore.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

enum class Backend { sqlite, postgresql };

// GoogleTest finds this by argument-dependent lookup, so it must stay in the enum's namespace;
// failures then name the database.
void PrintTo(Backend backend, std::ostream *os)
{
    *os << (backend == Backend::sqlite ? "SQLite" : "PostgreSQL");
}

// Each test gets a database of its own in location, and every call of instance() opens another
// store on it. What one store writes and another reads has therefore gone through the database and
// not through shared memory.
class AccountStoreContract : public ::testing::TestWithParam<Backend>
{
protected:
    // The PostgreSQL server is shared by the tests of the suite, so it is released once, after the
    // last of them.
    static void TearDownTestSuite() { postgres.reset(); }

    void SetUp() override
    {
        // The folder belongs to the fixture object, which GoogleTest makes anew for each test, so
        // the file starts out absent.
        if (GetParam() == Backend::sqlite) {
            location = DatabaseLocation::sqlite(folder.filePath("accounts.sqlite"));
            return;
        }
        // Started by the first test that needs it; a run filtered to SQLite does not start a
        // server.
        if (!postgres)
            postgres = std::make_unique<TemporaryPostgres>();
        // A fatal failure in SetUp keeps the test body from running with an unset location.
        ASSERT_TRUE(postgres->running()) << postgres->error().toStdString();
        location = postgres->location(postgres->createDatabase());
    }

    // One more server instance on the same database.
    std::shared_ptr<AccountStore> instance()
    {
        // A failed open is recorded as a test failure and handed back as null, so that a caller
        // can stop with ASSERT_TRUE.
        auto store = AccountStore::open(location);
        EXPECT_TRUE(store) << (store ? "" : store.error().toStdString());
        return store ? *store : nullptr;
    }

    std::shared_ptr<AccountDirectory> directoryOver(std::shared_ptr<AccountStore> store)
    {
        AccountDirectory::Settings settings;
        // A low count keeps password hashing short in these tests.
        settings.passwordIterations = 1000;
        // The directory reads the fixture's clock through this pointer, so it must not outlive the
        // fixture. No test here moves the clock, so nothing ends merely because a slow run took
        // longer.
        settings.now = [this] { return clock.load(); };
        return std::make_shared<AccountDirectory>(std::move(store), settings);
    }

    // Everything the database holds, as text, to look for what must not be there.
    QString everythingStored()
    {
        // Reads with a connection of its own, past the store, so that it sees the rows as they are
        // kept.
        QSqlDatabase db = QSqlDatabase::addDatabase(
            location.kind == DatabaseLocation::Kind::sqlite ? "QSQLITE" : "QPSQL", "tovrik-test-reader");
        db.setDatabaseName(location.kind == DatabaseLocation::Kind::sqlite ? location.sqliteFile
                                                                           : location.database);
        db.setHostName(location.host);
        db.setUserName(location.user);
        QString all;
        if (db.open()) {
            for (const char *table : {"accounts", "sign_in_codes", "sessions", "server_keys"}) {
                QSqlQuery query(db);
                query.exec(QString("SELECT * FROM ") + table);
                while (query.next()) {
                    for (int column = 0; column < query.record().count(); ++column)
                        all += query.value(column).toString() + "\n";
                }
            }
        }
        // Qt wants no handle or query left on a connection when it is removed. The queries ended
        // with the loop; this lets go of the last handle.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("tovrik-test-reader");
        return all;
    }

    int rowsOf(const QString &table)
    {
        // Stays at -1 if the connection or the query fails, so a failure cannot pass for an empty
        // table.
        int rows = -1;
        {
            // The inner block ends the query and the handle before removeDatabase is called.
            QSqlDatabase db = QSqlDatabase::addDatabase(
                location.kind == DatabaseLocation::Kind::sqlite ? "QSQLITE" : "QPSQL", "tovrik-test-count");
            db.setDatabaseName(location.kind == DatabaseLocation::Kind::sqlite ? location.sqliteFile
                                                                               : location.database);
            db.setHostName(location.host);
            db.setUserName(location.user);
            QSqlQuery query(db);
            if (db.open() && query.exec("SELECT COUNT(*) FROM " + table) && query.next())
                rows = query.value(0).toInt();
        }
        QSqlDatabase::removeDatabase("tovrik-test-count");
        return rows;
    }

    static inline std::unique_ptr<TemporaryPostgres> postgres;
    QTemporaryDir folder;
    DatabaseLocation location;
    std::atomic<double> clock{1'000'000};
};

using Session = AccountStore::SessionKind;

TEST_P(AccountStoreContract, KeepsAccountsAndReplacesThemByAddress)
{
    const auto store = instance();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->account("ana@example.com"));
    store->putAccount({"ana@example.com", "hash-1", "tester"});
    store->putAccount({"ana@example.com", "hash-2", "admin"});
    // Read through a new instance, so the second write must have reached the database.
    const auto ana = instance()->account("ana@example.com");
    ASSERT_TRUE(ana);
    EXPECT_EQ(ana->passwordHash, "hash-2");
    EXPECT_EQ(ana->access, "admin");
}

// Four instances try twice each, eight takes in all for one code. Reading the code and removing it
// must be a single step in the database: if they were apart, two instances could both read it
// before either removed it.
TEST_P(AccountStoreContract, ACodeIsTakenOnceEvenByInstancesAskingAtOnce)
{
    const auto store = instance();
    ASSERT_TRUE(store);
    // The fields are email, state, challenge and expiry. takeCode is given no time and hands the
    // expiry back, so judging it is left to the caller; the fraction checks that it is not rounded
    // in storage.
    store->addCode("code-hash", {"ana@example.com", "state", "challenge", 1234.5});
    std::vector<std::shared_ptr<AccountStore>> instances{store, instance(), instance(), instance()};
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (const auto &each : instances) {
        // The store pointer is captured by value, because the loop variable is gone before the
        // thread may run.
        threads.emplace_back([&, each] {
            for (int i = 0; i < 2; ++i) {
                if (const auto code = each->takeCode("code-hash")) {
                    ++taken;
                    EXPECT_EQ(code->email, "ana@example.com");
                    EXPECT_EQ(code->state, "state");
                    EXPECT_EQ(code->codeChallenge, "challenge");
                    EXPECT_DOUBLE_EQ(code->expiry, 1234.5);
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(taken, 1);
}

// A session's end time is exclusive: one ending at 1000 is found at 999 and no longer at 1000.
// Lookups take the time as an argument, so the test needs no waiting.
TEST_P(AccountStoreContract, SessionsEndAtTheirTimeOrTheirSignOutAndAreSwept)
{
    const auto store = instance();
    ASSERT_TRUE(store);
    store->putAccount({"ana@example.com", "hash", "tester"});
    store->addSession(Session::program, "program", "ana@example.com", 2000);
    store->addSession(Session::browser, "browser", "ana@example.com", 1000);
    store->addSession(Session::program, "signed-out", "ana@example.com", 2000);

    const auto other = instance();
    const auto live = other->sessionAccount(Session::program, "program", 999);
    ASSERT_TRUE(live) << "another instance sees the session";
    EXPECT_EQ(live->access, "tester");
    // The token exists, but as a program session; asked for as a browser session it must not be
    // found.
    EXPECT_FALSE(other->sessionAccount(Session::browser, "program", 999)) << "kinds are apart";
    EXPECT_TRUE(other->sessionAccount(Session::browser, "browser", 999));
    EXPECT_FALSE(other->sessionAccount(Session::browser, "browser", 1000)) << "ended at its time";
    other->removeSession(Session::program, "signed-out");
    EXPECT_FALSE(store->sessionAccount(Session::program, "signed-out", 999)) << "signed out everywhere";

    store->addCode("old code", {"ana@example.com", "s", "c", 1000});
    // At 1000 the browser session and the code have both reached their end and are deleted. The
    // signed-out session is already gone, which leaves the program session that lasts until 2000.
    store->sweep(1000, 0);
    EXPECT_EQ(rowsOf("sessions"), 1) << "only the live one is left";
    EXPECT_EQ(rowsOf("sign_in_codes"), 0);
    EXPECT_TRUE(store->sessionAccount(Session::program, "program", 1000));
}

// countAttempt shows the rule the failures so far and returns the wait the rule decides on; 0 lets
// the attempt go on and counts it. Looking and counting must happen as one step, or several of the
// sixteen attempts could see the same count and more than five would pass.
TEST_P(AccountStoreContract, AttemptsSentSideBySideAreCountedOneByOne)
{
    const auto store = instance();
    ASSERT_TRUE(store);
    // Five may go on from one address; the rest, sent at the same moment, must find them counted.
    const AccountStore::HoldRule fiveFree = [](SignInLimits::Failures forAccount, SignInLimits::Failures) {
        // Counts 0 to 4 give no wait, so five attempts pass; from a count of 5 on, the answer is
        // 30.
        return forAccount.count >= 5 ? 30.0 : 0.0;
    };
    std::vector<std::shared_ptr<AccountStore>> instances{store, instance()};
    std::atomic<int> admitted{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back([&, i] {
            // Even and odd threads use different instances, so the count has to hold across
            // servers and not just across the threads of one.
            if (instances[i % 2]->countAttempt("ana@example.com", "10.0.0.66", 0, 100 + i, fiveFree) == 0)
                ++admitted;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(admitted, 5);

    SignInLimits::Failures seen;
    // The rule doubles as a way to look at the counts. Both are 5 and not 16, so the eleven
    // attempts that were held did not add to them. Returning 1.0 holds this one as well.
    store->countAttempt("ana@example.com", "10.0.0.66", 0, 200, [&](auto forAccount, auto fromAddress) {
        seen = fromAddress;
        EXPECT_EQ(forAccount.count, 5);
        return 1.0;
    });
    EXPECT_EQ(seen.count, 5);
    // Clears the count of the account and that of the address together, as the next look confirms.
    store->clearFailures("ana@example.com", "10.0.0.66");
    store->countAttempt("ana@example.com", "10.0.0.66", 0, 200, [&](auto forAccount, auto fromAddress) {
        EXPECT_EQ(forAccount.count, 0) << "the right password forgets them";
        EXPECT_EQ(fromAddress.count, 0);
        return 1.0;
    });
}

// Follows one sign-in from password to code to session to access token, then drops that directory
// and carries on with two new ones over the same database, standing for the restarted server and a
// second one beside it.
TEST_P(AccountStoreContract, SessionsOutliveARestartAndAreSharedByInstances)
{
    std::string session;
    std::string accessToken;
    {
        const auto first = directoryOver(instance());
        first->seed({{"ana@example.com", "correct horse", "tester"}});
        // 43 characters is the shortest verifier PKCE allows.
        const std::string verifier(43, 'v');
        // The S256 challenge: the SHA-256 of the verifier in URL-safe base64 without padding. The
        // exchange below must present the verifier itself, along with the same state "s".
        const std::string challenge =
            QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                .toStdString();
        const auto signedIn =
            first->signInWithPassword("ana@example.com", "correct horse", "s", challenge, "a");
        ASSERT_TRUE(signedIn);
        const auto exchanged = first->exchange(signedIn->code, "s", verifier);
        ASSERT_TRUE(exchanged);
        session = exchanged->sessionToken;
        // If no token is issued this is empty, and the check after the restart fails instead of
        // the test crashing here.
        accessToken = first->issueAccessToken(session).value_or("");

        // Taken after the exchange, when the account and its sessions are stored, to show that
        // none of the secrets handed out or typed in can be found as plain text.
        const QString stored = everythingStored();
        for (const std::string &secret :
             {session, signedIn->code, signedIn->browserToken, std::string("correct horse")})
            EXPECT_FALSE(stored.contains(QString::fromStdString(secret))) << "kept only as a hash";
    }
    const auto restarted = directoryOver(instance());
    const auto other = directoryOver(instance());
    ASSERT_TRUE(restarted->sessionUser(session));
    // The token was issued by the first directory, so the signing key must come from the database;
    // a key made at each start would refuse it.
    EXPECT_TRUE(restarted->acceptsAccessToken(accessToken)) << "signed with the database's key";
    EXPECT_TRUE(other->acceptsAccessToken(*other->issueAccessToken(session)));
    other->signOut(session);
    EXPECT_FALSE(restarted->sessionUser(session));
    // The clock has not moved and the signature is still good, so the refusal can only come from
    // the session having ended. Accepting a token therefore has to depend on the session as well
    // as the signature.
    EXPECT_FALSE(restarted->acceptsAccessToken(accessToken)) << "the sign-out ends its access tokens";
}

// Seeding again on each start must not disturb accounts that are already right. Hashes are salted,
// so hashing the same password again would give a different text; an equal hash shows the row was
// left alone.
TEST_P(AccountStoreContract, SeedingLeavesAnUnchangedAccountAndUpdatesAChangedOne)
{
    const auto store = instance();
    ASSERT_TRUE(store);
    const auto directory = directoryOver(store);
    directory->seed({{"ana@example.com", "correct horse", "tester"}});
    const std::string first = store->account("ana@example.com")->passwordHash;
    directory->seed({{"ana@example.com", "correct horse", "tester"}});
    EXPECT_EQ(store->account("ana@example.com")->passwordHash, first) << "no new salt for the same line";
    directory->seed({{"ana@example.com", "battery staple", "admin"}});
    const auto changed = store->account("ana@example.com");
    // The new hash cannot be compared as text because of its salt, so it is checked by matching
    // passwords against it.
    EXPECT_TRUE(PasswordHash::matches("battery staple", changed->passwordHash));
    EXPECT_FALSE(PasswordHash::matches("correct horse", changed->passwordHash));
    EXPECT_EQ(changed->access, "admin");
}

// The SQLite file holds password hashes: nobody but the server's user may read it or look into
// its folder.
TEST(AccountStoreFile, IsItsOwnersAlone)
{
    QTemporaryDir home;
    const QString file = home.filePath("tovrik-server/accounts.sqlite");
    // The folder does not exist yet, so open has to create it as well as the file. The store is a
    // temporary and is closed again before the permissions are read.
    ASSERT_TRUE(AccountStore::open(DatabaseLocation::sqlite(file)));
    // The mask keeps Qt's owner, group and other bits and leaves out its user bits (0x0700), which
    // describe whoever runs the test. The file must come to 0x6000, read and write for the owner;
    // the folder to 0x7000, since entering a folder needs the execute bit.
    EXPECT_EQ(QFileInfo(file).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(QFileInfo(home.filePath("tovrik-server")).permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(Databases, AccountStoreContract,
                         ::testing::Values(Backend::sqlite, Backend::postgresql), [](const auto &info) {
                             // Names the runs by database, as in
                             // KeepsAccountsAndReplacesThemByAddress/SQLite, where the default
                             // would be a bare index. GoogleTest accepts only letters, digits and
                             // underscores here.
                             return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
                         });

} // namespace
