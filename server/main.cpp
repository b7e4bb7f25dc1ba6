// tovrik-server: the stand-in for the text-model server, on loopback by default.
#include "server/MetricsRoutes.h"
#include "server/MetricsValidation.h"
#include "server/RewriteRoutes.h"
#include "server/Server.h"
#include "server/UpdatesRoutes.h"
#include "server/account/AccountRoutes.h"
#include "server/engines/EngineOptions.h"
#include "server/engines/EngineThreads.h"
#include "server/http/DescriptorLimit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// The accounts in their database (`database`: a PostgreSQL URL, or empty for the SQLite file),
// with the users file's accounts added or brought up to date; else the exit status, after one
// line that says why. Without its database the server would sign everyone out at its next start,
// so it does not run.
std::expected<std::shared_ptr<AccountDirectory>, int>
openAccounts(const QString &database, const std::vector<AccountDirectory::User> &users,
             const AccountDirectory::Settings &settings)
{
    // The SQLite location stands unless a URL replaces it. A URL that does not parse gives status
    // 2, like a bad option; a database that cannot be opened or used gives 1.
    DatabaseLocation location = DatabaseLocation::defaultSqlite();
    if (!database.isEmpty()) {
        const auto parsed = DatabaseLocation::parse(database);
        if (!parsed) {
            std::fprintf(stderr, "tovrik-server: %s\n", qPrintable(parsed.error()));
            return std::unexpected(2);
        }
        location = *parsed;
    }
    const auto store = AccountStore::open(location);
    if (!store) {
        // simplified() turns line breaks inside the database's message into spaces, which keeps
        // the report to one line.
        std::fprintf(stderr, "tovrik-server: cannot use the account database %s\n",
                     qPrintable(store.error().simplified()));
        return std::unexpected(1);
    }
    const auto accounts = std::make_shared<AccountDirectory>(*store, settings);
    // Opening reports failure in its return value, but work on the open store throws
    // AccountStore::Failure. It is turned into an exit status here, so the caller has just one
    // kind of error to handle.
    try {
        accounts->seed(users);
        accounts->sweep();
    } catch (const AccountStore::Failure &failure) {
        std::fprintf(stderr, "tovrik-server: cannot use the account database: %s\n",
                     QString::fromStdString(failure.what()).simplified().toUtf8().constData());
        return std::unexpected(1);
    }
    return accounts;
}

} // namespace

// Starts up in a fixed order: options are read and checked, accounts opened, the engine created,
// stop signals blocked, routes registered, the port bound, and then run() serves until it ends. A
// bad option or engine setting returns 2, a failure to open the accounts or to listen returns 1,
// and a requested stop ends with 0.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tovrik-server");

    QCommandLineParser parser;
    parser.setApplicationDescription("Stand-in text-model server for Tovrik (health, rewrite as server-sent "
                                     "events, metrics intake), with fault scripts for tests.");
    parser.addHelpOption();
    // Defaults are given as text and pass through the same conversions and checks below as values
    // typed by the user.
    const QCommandLineOption hostOption("host", "Address to listen on (default 127.0.0.1).", "address",
                                        "127.0.0.1");
    const QCommandLineOption portOption("port", "Port to listen on; 0 picks a free one (default 8484).",
                                        "port", "8484");
    const QCommandLineOption tokenOption(
        "dev-token-file", "Read the developer token from this file (else TOVRIK_SERVER_DEV_TOKEN).", "file");
    const QCommandLineOption faultOption(
        "fault",
        "Act out this fault on every request: stall, drop, unauthorized-once, non-json-error, "
        "error-event[=CODE], set-cookie, status=NNN[:CODE].",
        "fault");
    const QCommandLineOption testOption(
        "test", "Test mode: keep the request log (served to a bearer at GET /v1/debug/requests) and act out "
                "fault scripts (--fault, X-Tovrik-Fault).");
    const QCommandLineOption stallOption("stall-seconds", "How long a stalled reply lasts (default 25).",
                                         "seconds", "25");
    const QCommandLineOption usersOption(
        "users-file", "Accounts that may sign in: a JSON array of {\"email\", \"password\", \"access\"}.",
        "file");
    const QCommandLineOption accessLifetimeOption(
        "access-token-seconds", "How long an issued access token stays valid (default 300).", "seconds",
        "300");
    const QCommandLineOption updatesOption(
        "updates-dir", "Serve this folder's update feed and release archives at /updates/<name>.", "folder");
    const QCommandLineOption maxConnectionsOption(
        "max-connections", "Open connections at most (default 8192, lowered to what the file limit allows).",
        "count", "8192");
    const QCommandLineOption perAddressOption(
        "max-connections-per-address",
        "Open connections from one client address at most (default 512); a --trusted-proxy is held to "
        "--max-connections only.",
        "count", "512");
    const QCommandLineOption databaseOption(
        "database",
        "Keep accounts and sessions in this PostgreSQL database (postgresql://[user@]host[:port]/name, "
        "?host=/socket/folder for a Unix socket), shared by every server given the same one. Default: "
        "$XDG_DATA_HOME/tovrik-server/accounts.sqlite.",
        "url");
    const QCommandLineOption proxyOption(
        "trusted-proxy",
        "A reverse proxy in front of the server, by the address it connects from (may be repeated): its "
        "X-Forwarded-For names the client whose wrong passwords are counted.",
        "address");
    // An option left out of this list is not recognised on the command line, and asking the parser
    // for its value gives an empty string. A new option therefore needs both its declaration above
    // and an entry here.
    parser.addOptions({hostOption, portOption, tokenOption, faultOption, testOption, stallOption, usersOption,
                       accessLifetimeOption, updatesOption, databaseOption, proxyOption, maxConnectionsOption,
                       perAddressOption});
    // The engine adds its own options to the same parser, so this must happen before process().
    // The object is used again further down, when create() reads the parsed values.
    const EngineOptions engineOptions;
    engineOptions.addTo(parser);
    // process() ends the program itself for --help and for unknown options. Past this point the
    // options are known ones, and what remains to check is their values.
    parser.process(app);

    ServerOptions options;
    options.host = parser.value(hostOption).toStdString();
    // Shared by the numeric conversions below; each one overwrites it, so it has to be tested
    // before the next. For --port abc, toInt gives 0, which without this test would pass as a
    // request for a free port.
    bool ok = false;
    options.port = parser.value(portOption).toInt(&ok);
    if (!ok || options.port < 0 || options.port > 65535) {
        std::fprintf(stderr, "tovrik-server: --port wants a number from 0 to 65535\n");
        return 2;
    }
    for (const QString &proxy : parser.values(proxyOption)) {
        const QHostAddress address(proxy);
        if (address.isNull()) {
            std::fprintf(stderr, "tovrik-server: --trusted-proxy wants an IP address\n");
            return 2;
        }
        // The address is stored as Qt writes it, not as it was typed: 0:0:0:0:0:0:0:1 becomes ::1.
        // A host name does not parse as an address and is refused above.
        options.trustedProxies.push_back(address.toString().toStdString());
    }
    options.stallSeconds = parser.value(stallOption).toDouble(&ok);
    if (!ok || options.stallSeconds < 0) {
        std::fprintf(stderr, "tovrik-server: --stall-seconds wants a number of seconds\n");
        return 2;
    }
    options.limits.maxConnections = parser.value(maxConnectionsOption).toULongLong(&ok);
    if (!ok || options.limits.maxConnections == 0) {
        std::fprintf(stderr, "tovrik-server: --max-connections wants a positive number\n");
        return 2;
    }
    options.limits.maxConnectionsPerAddress = parser.value(perAddressOption).toULongLong(&ok);
    if (!ok || options.limits.maxConnectionsPerAddress == 0) {
        std::fprintf(stderr, "tovrik-server: --max-connections-per-address wants a positive number\n");
        return 2;
    }
    // Must follow the parsing of --max-connections and precede the per-address limit, which is
    // capped by the lowered total. If 400 connections are affordable, the defaults 8192 and 512
    // both become 400. The note is printed for the default too, not only for a number the user
    // chose.
    const std::size_t affordable = raiseDescriptorLimit();
    if (options.limits.maxConnections > affordable) {
        std::fprintf(stderr, "tovrik-server: the open-file limit allows %zu connections, not %zu\n",
                     affordable, options.limits.maxConnections);
        options.limits.maxConnections = affordable;
    }
    options.limits.maxConnectionsPerAddress =
        std::min(options.limits.maxConnectionsPerAddress, options.limits.maxConnections);
    // Every client behind a reverse proxy comes from the proxy's address.
    options.limits.sharedAddresses = options.trustedProxies;
    // The token never comes from the command line, where every user of the machine can read it.
    if (parser.isSet(tokenOption)) {
        QFile file(parser.value(tokenOption));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "tovrik-server: cannot read the developer token file\n");
            return 2;
        }
        // Trimming drops the newline that editors leave at the end of a file, which would
        // otherwise become part of the token. When the option is set, the environment variable is
        // not consulted, even if the file turns out to be empty.
        options.developerToken = file.readAll().trimmed().toStdString();
    } else {
        options.developerToken = qEnvironmentVariable("TOVRIK_SERVER_DEV_TOKEN").trimmed().toStdString();
    }
    if (options.developerToken.empty())
        std::fprintf(stderr, "tovrik-server: no developer token set (TOVRIK_SERVER_DEV_TOKEN or "
                             "--dev-token-file); every rewrite will be refused\n");
    options.testMode = parser.isSet(testOption);
    // Refused instead of ignored, so that a run without --test cannot look as if it were acting
    // out the fault.
    if (parser.isSet(faultOption) && !options.testMode) {
        std::fprintf(stderr, "tovrik-server: --fault is for tests; it needs --test\n");
        return 2;
    }
    if (parser.isSet(faultOption)) {
        options.fault = Fault::parse(parser.value(faultOption).toStdString());
        if (!options.fault) {
            std::fprintf(stderr, "tovrik-server: unknown fault \"%s\"\n",
                         qPrintable(parser.value(faultOption)));
            return 2;
        }
    }
    // Stays empty without --users-file; the accounts are then opened with nobody to add or update.
    std::vector<AccountDirectory::User> users;
    if (parser.isSet(usersOption)) {
        QFile file(parser.value(usersOption));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "tovrik-server: cannot read the users file\n");
            return 2;
        }
        auto parsed = AccountDirectory::parseUsers(file.readAll());
        if (!parsed) {
            std::fprintf(stderr, "tovrik-server: %s\n", parsed.error().c_str());
            return 2;
        }
        users = std::move(*parsed);
    }
    AccountDirectory::Settings accountSettings;
    accountSettings.accessTokenLifetime = parser.value(accessLifetimeOption).toDouble(&ok);
    // Zero is refused here, unlike for --stall-seconds: a token with no lifetime would be expired
    // as soon as it was issued.
    if (!ok || accountSettings.accessTokenLifetime <= 0) {
        std::fprintf(stderr, "tovrik-server: --access-token-seconds wants a positive number\n");
        return 2;
    }
    // Opened only after the checks above have passed, so a mistyped port or an unreadable users
    // file ends the program before the database is touched.
    const auto accounts = openAccounts(
        parser.isSet(databaseOption) ? parser.value(databaseOption) : QString(), users, accountSettings);
    if (!accounts)
        return accounts.error();
    // The first callback looks up an environment variable by name; the second prints a note and
    // lets the start go on. Only an error in the returned value ends the program.
    const auto engine = engineOptions.create(
        parser, [](const char *name) { return qEnvironmentVariable(name); },
        [](const QString &note) { std::fprintf(stderr, "tovrik-server: %s\n", qPrintable(note)); });
    if (!engine) {
        std::fprintf(stderr, "tovrik-server: %s\n", qPrintable(engine.error()));
        return 2;
    }
    if (options.host != "127.0.0.1" && options.host != "::1" && options.host != "localhost")
        std::fprintf(stderr,
                     "tovrik-server: listening beyond loopback over plain HTTP; tokens travel in clear\n");

    // SIGINT and SIGTERM are taken by a thread of their own, which stops the server cleanly.
    sigset_t stopSignals;
    // A new thread inherits its creator's signal mask, so the signals are blocked before the
    // engine threads, the server and the waiter start. In a thread that left them unblocked,
    // SIGTERM would take its default action and end the process without stop(). sigwaitinfo below
    // also relies on the block.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Threads for the streams a team's server holds at once (each waits on its model), so that a
    // burst of rewrites does not wait for threads to start.
    EngineThreads::keepReady(std::min<std::size_t>(options.limits.maxConnections, 1024));

    // The limits and the other options must be final by now. Routes are registered before bind()
    // and run(), so that no request is served while some of them are still absent.
    Server server(options);
    registerRewriteRoutes(server, *engine);
    registerMetricsRoutes(server, validateMetricsBatch);
    registerAccountRoutes(server, *accounts);
    if (parser.isSet(updatesOption))
        registerUpdatesRoutes(server, parser.value(updatesOption).toStdString());

    // Returns the port in use, which for --port 0 is known only now; that is why the line below
    // prints this value and not options.port.
    const int port = server.bind();
    if (port < 0) {
        std::fprintf(stderr, "tovrik-server: cannot listen on %s port %d\n", options.host.c_str(),
                     options.port);
        return 1;
    }
    const bool v6 = options.host.find(':') != std::string::npos;
    std::printf("listening on http://%s%s%s:%d/\n", v6 ? "[" : "", options.host.c_str(), v6 ? "]" : "", port);
    // Output to a pipe is buffered in blocks; without the flush, a program that started the server
    // and waits for this line might not see it while the server runs.
    std::fflush(stdout);

    std::thread waiter([&server, stopSignals] {
        siginfo_t received{};
        // A negative result means that the wait was interrupted, not that a stop signal came, so
        // it starts again.
        while (sigwaitinfo(&stopSignals, &received) < 0) {
        }
        // Who stopped the server: a reply that ends early in a test may have ended with it.
        std::fprintf(stderr, "tovrik-server: stopping on %s from pid %lld\n",
                     received.si_signo == SIGINT ? "SIGINT" : "SIGTERM",
                     static_cast<long long>(received.si_pid));
        // This runs on an ordinary thread, not in a signal handler, so stop() is free to take
        // locks and allocate memory.
        server.stop();
        // Idle keep-alive connections would hold the worker threads for seconds more; nothing of
        // theirs needs finishing, so the process ends once the replies under way had their chance.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // _Exit runs no destructors or exit handlers and does not flush the standard streams, so
        // pending output is written first.
        std::fflush(stdout);
        std::_Exit(0);
    });
    // If run() ends by itself, the waiter is still blocked in sigwaitinfo, and joining it would
    // hang. Destroying the thread object neither joined nor detached would terminate the program.
    waiter.detach();
    // After stop(), even a false result from run() counts as a clean end. This return and the
    // waiter's _Exit(0) may race, and both give status 0.
    return server.run() || server.isStopping() ? 0 : 1;
}
