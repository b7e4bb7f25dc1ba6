#include "server/account/AccountStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <openssl/rand.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <type_traits>
#include <unistd.h>

namespace {

const QStringList schema = {
    "CREATE TABLE IF NOT EXISTS accounts (email TEXT PRIMARY KEY, password_hash TEXT NOT NULL, "
    "access TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sign_in_codes (code_hash TEXT PRIMARY KEY, email TEXT NOT NULL, "
    "state TEXT NOT NULL, code_challenge TEXT NOT NULL, expires DOUBLE PRECISION NOT NULL)",
    "CREATE INDEX IF NOT EXISTS sign_in_codes_expires ON sign_in_codes (expires)",
    "CREATE TABLE IF NOT EXISTS sessions (token_hash TEXT PRIMARY KEY, kind TEXT NOT NULL, "
    "email TEXT NOT NULL, expires DOUBLE PRECISION NOT NULL)",
    "CREATE INDEX IF NOT EXISTS sessions_expires ON sessions (expires)",
    "CREATE TABLE IF NOT EXISTS sign_in_failures (email TEXT NOT NULL, address TEXT NOT NULL, "
    "at DOUBLE PRECISION NOT NULL)",
    "CREATE INDEX IF NOT EXISTS sign_in_failures_address ON sign_in_failures (address, at)",
    "CREATE INDEX IF NOT EXISTS sign_in_failures_account ON sign_in_failures (email, address, at)",
    "CREATE TABLE IF NOT EXISTS server_keys (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
};

// Any number that other users of a shared PostgreSQL database are unlikely to lock: two
// instances starting at once must not both create the tables.
constexpr int schemaLock = 0x70767269;

// How long a SQLite connection waits for another one's write before it gives up.
constexpr int sqliteBusyMilliseconds = 10'000;

QVariant text(const std::string &value)
{
    return QString::fromStdString(value);
}

QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = false;
    if (values.isEmpty()) {
        ok = query.exec(sql);
    } else if (query.prepare(sql)) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        ok = query.exec();
    }
    // The database's own text names the statement's trouble; the bound values (hashes, addresses)
    // never appear in it.
    if (!ok)
        throw AccountStore::Failure("account database: " + query.lastError().text().toStdString());
    return query;
}

std::optional<AccountStore::Account> accountOf(QSqlQuery query)
{
    if (!query.next())
        return std::nullopt;
    return AccountStore::Account{query.value(0).toString().toStdString(),
                                 query.value(1).toString().toStdString(),
                                 query.value(2).toString().toStdString()};
}

const char *kindName(AccountStore::SessionKind kind)
{
    return kind == AccountStore::SessionKind::program ? "program" : "browser";
}

// Every connection any store opened, so that a connection is removed once, by whichever of its
// thread's end and its store's end comes first.
std::mutex registryMutex;
std::set<QString> liveConnections;

void dropConnection(const QString &name)
{
    std::lock_guard lock(registryMutex);
    if (liveConnections.erase(name))
        QSqlDatabase::removeDatabase(name);
}

QSqlDatabase addConnection(const DatabaseLocation &location, const QString &name)
{
    const bool sqlite = location.kind == DatabaseLocation::Kind::sqlite;
    QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", name);
    if (sqlite) {
        db.setDatabaseName(location.sqliteFile);
        db.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(sqliteBusyMilliseconds));
    } else {
        db.setHostName(location.host);
        db.setPort(location.port);
        db.setUserName(location.user);
        db.setDatabaseName(location.database);
        db.setConnectOptions(location.connectOptions);
    }
    std::lock_guard lock(registryMutex);
    liveConnections.insert(name);
    return db;
}

struct ThreadConnections
{
    std::vector<QString> names;
    ~ThreadConnections()
    {
        for (const QString &name : names)
            dropConnection(name);
    }
};
thread_local ThreadConnections threadConnections;

// The file is made readable by its owner alone before SQLite opens it: it holds password hashes.
QString prepareSqliteFile(const QString &file)
{
    const QFileInfo info(file);
    if (!info.dir().exists()) {
        if (!QDir().mkpath(info.path()))
            return QString("cannot make the folder %1").arg(info.path());
        QFile::setPermissions(info.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return QString("cannot open %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return {};
}

} // namespace

struct AccountStore::Shared
{
    DatabaseLocation location;
    int id = 0;
    std::mutex mutex;
    std::vector<QString> names; // the connections of this store, in every thread
};

AccountStore::AccountStore(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}

AccountStore::~AccountStore()
{
    std::lock_guard lock(shared->mutex);
    for (const QString &name : shared->names)
        dropConnection(name);
}

QSqlDatabase AccountStore::connection()
{
    static std::atomic<int> threads{0};
    thread_local const int thread = threads++;
    const QString name = QString("tovrik-accounts-%1-%2").arg(shared->id).arg(thread);
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false) : QSqlDatabase();
    if (!db.isValid()) {
        db = addConnection(shared->location, name);
        threadConnections.names.push_back(name);
        std::lock_guard lock(shared->mutex);
        shared->names.push_back(name);
    }
    if (!db.isOpen()) {
        if (!db.open())
            throw Failure("cannot open the account database: " + db.lastError().text().toStdString());
        // Readers go on while one connection writes, and a write survives a crash once committed.
        if (shared->location.kind == DatabaseLocation::Kind::sqlite)
            run(db, "PRAGMA journal_mode=WAL");
        else // its notices ("already exists, skipping") would fill the server's log at every start
            run(db, "SET client_min_messages = warning");
    }
    return db;
}

namespace {

// After a failure: whatever the transaction did is undone, and a connection that no longer
// answers is closed, so the next use opens it anew (a database server that restarted). True when
// the connection was broken.
bool recover(QSqlDatabase &db)
{
    QSqlQuery(db).exec("ROLLBACK");
    if (QSqlQuery(db).exec("SELECT 1"))
        return false;
    db.close();
    return true;
}

} // namespace

// A connection that broke while idle fails at its first statement, before anything was done:
// that statement is tried once more, on a new connection, so a restart of the database server
// costs no request.
template<typename Work> auto AccountStore::changing(Work work)
{
    for (int attempt = 0;; ++attempt) {
        QSqlDatabase db = connection();
        bool begun = false;
        try {
            // SQLite takes the write lock at once, so two writers queue instead of one failing.
            run(db, shared->location.kind == DatabaseLocation::Kind::sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
            begun = true;
            if constexpr (std::is_void_v<std::invoke_result_t<Work, QSqlDatabase &>>) {
                work(db);
                run(db, "COMMIT");
                return;
            } else {
                auto result = work(db);
                run(db, "COMMIT");
                return result;
            }
        } catch (const Failure &) {
            if (recover(db) && !begun && attempt == 0)
                continue;
            throw;
        }
    }
}

// Reads change nothing: one that met a broken connection is read again on a new one.
template<typename Work> auto AccountStore::reading(Work work)
{
    for (int attempt = 0;; ++attempt) {
        QSqlDatabase db = connection();
        try {
            return work(db);
        } catch (const Failure &) {
            if (recover(db) && attempt == 0)
                continue;
            throw;
        }
    }
}

std::expected<std::shared_ptr<AccountStore>, QString> AccountStore::open(const DatabaseLocation &location)
{
    static std::atomic<int> stores{0};
    if (location.kind == DatabaseLocation::Kind::sqlite) {
        const QString trouble = prepareSqliteFile(location.sqliteFile);
        if (!trouble.isEmpty())
            return std::unexpected(trouble);
    }
    auto shared = std::make_shared<Shared>();
    shared->location = location;
    shared->id = stores++;
    std::shared_ptr<AccountStore> store(new AccountStore(shared));
    QByteArray fresh(32, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(fresh.data()), int(fresh.size())) != 1)
        return std::unexpected(QString("no secure random bytes"));
    try {
        store->key = store->changing([&](QSqlDatabase &db) {
            if (location.kind == DatabaseLocation::Kind::postgresql)
                run(db, "SELECT pg_advisory_xact_lock(?)", {schemaLock});
            for (const QString &statement : schema)
                run(db, statement);
            // The first instance's key stays; the others read it.
            run(db,
                "INSERT INTO server_keys (name, value) VALUES ('signing', ?) ON CONFLICT (name) DO NOTHING",
                {QString::fromLatin1(fresh.toBase64())});
            QSqlQuery query = run(db, "SELECT value FROM server_keys WHERE name = 'signing'");
            if (!query.next())
                throw Failure("account database: no signing key");
            return QByteArray::fromBase64(query.value(0).toString().toLatin1());
        });
    } catch (const Failure &failure) {
        return std::unexpected(location.describe() + ": " + QString::fromStdString(failure.what()));
    }
    return store;
}

std::optional<AccountStore::Account> AccountStore::account(const std::string &email)
{
    return reading([&](QSqlDatabase &db) {
        return accountOf(
            run(db, "SELECT email, password_hash, access FROM accounts WHERE email = ?", {text(email)}));
    });
}

void AccountStore::putAccount(const Account &account)
{
    changing([&](QSqlDatabase &db) {
        run(db,
            "INSERT INTO accounts (email, password_hash, access) VALUES (?, ?, ?) ON CONFLICT (email) DO "
            "UPDATE "
            "SET password_hash = excluded.password_hash, access = excluded.access",
            {text(account.email), text(account.passwordHash), text(account.access)});
    });
}

void AccountStore::addCode(const std::string &codeHash, const Code &code)
{
    changing([&](QSqlDatabase &db) {
        run(db,
            "INSERT INTO sign_in_codes (code_hash, email, state, code_challenge, expires) VALUES (?, ?, ?, "
            "?, ?)",
            {text(codeHash), text(code.email), text(code.state), text(code.codeChallenge), code.expiry});
    });
}

std::optional<AccountStore::Code> AccountStore::takeCode(const std::string &codeHash)
{
    return changing([&](QSqlDatabase &db) -> std::optional<Code> {
        QSqlQuery query = run(db,
                              "DELETE FROM sign_in_codes WHERE code_hash = ? "
                              "RETURNING email, state, code_challenge, expires",
                              {text(codeHash)});
        if (!query.next())
            return std::nullopt;
        return Code{query.value(0).toString().toStdString(), query.value(1).toString().toStdString(),
                    query.value(2).toString().toStdString(), query.value(3).toDouble()};
    });
}

void AccountStore::addSession(SessionKind kind, const std::string &tokenHash, const std::string &email,
                              double expiry)
{
    changing([&](QSqlDatabase &db) {
        run(db, "INSERT INTO sessions (token_hash, kind, email, expires) VALUES (?, ?, ?, ?)",
            {text(tokenHash), QString(kindName(kind)), text(email), expiry});
    });
}

std::optional<AccountStore::Account> AccountStore::sessionAccount(SessionKind kind,
                                                                  const std::string &tokenHash, double now)
{
    return reading([&](QSqlDatabase &db) {
        return accountOf(run(db,
                             "SELECT a.email, a.password_hash, a.access FROM sessions s JOIN accounts a "
                             "ON a.email = s.email WHERE s.token_hash = ? AND s.kind = ? AND s.expires > ?",
                             {text(tokenHash), QString(kindName(kind)), now}));
    });
}

void AccountStore::removeSession(SessionKind kind, const std::string &tokenHash)
{
    changing([&](QSqlDatabase &db) {
        run(db, "DELETE FROM sessions WHERE token_hash = ? AND kind = ?",
            {text(tokenHash), QString(kindName(kind))});
    });
}

namespace {

SignInLimits::Failures failuresOf(QSqlQuery query)
{
    if (!query.next() || query.value(0).toInt() == 0)
        return {};
    return {query.value(0).toInt(), query.value(1).toDouble()};
}

} // namespace

double AccountStore::countAttempt(const std::string &email, const std::string &address, double since,
                                  double at, const HoldRule &holdLeft)
{
    const bool postgresql = shared->location.kind == DatabaseLocation::Kind::postgresql;
    return changing([&](QSqlDatabase &db) {
        // SQLite's write lock already serialises this; PostgreSQL's transactions would each count
        // without the others' rows, so the address is locked for the transaction's length.
        if (postgresql)
            run(db, "SELECT pg_advisory_xact_lock(hashtext(?))", {text(address)});
        const SignInLimits::Failures forAccount = failuresOf(run(
            db, "SELECT COUNT(*), MAX(at) FROM sign_in_failures WHERE email = ? AND address = ? AND at > ?",
            {text(email), text(address), since}));
        const SignInLimits::Failures fromAddress =
            failuresOf(run(db, "SELECT COUNT(*), MAX(at) FROM sign_in_failures WHERE address = ? AND at > ?",
                           {text(address), since}));
        const double hold = holdLeft(forAccount, fromAddress);
        if (hold <= 0)
            run(db, "INSERT INTO sign_in_failures (email, address, at) VALUES (?, ?, ?)",
                {text(email), text(address), at});
        return hold;
    });
}

void AccountStore::clearFailures(const std::string &email, const std::string &address)
{
    changing([&](QSqlDatabase &db) {
        run(db, "DELETE FROM sign_in_failures WHERE email = ? AND address = ?", {text(email), text(address)});
    });
}

void AccountStore::sweep(double now, double forgetBefore)
{
    changing([&](QSqlDatabase &db) {
        run(db, "DELETE FROM sign_in_codes WHERE expires <= ?", {now});
        run(db, "DELETE FROM sessions WHERE expires <= ?", {now});
        run(db, "DELETE FROM sign_in_failures WHERE at <= ?", {forgetBefore});
    });
}
