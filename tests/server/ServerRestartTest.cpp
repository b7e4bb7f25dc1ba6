// tovrik-server as a process: a program's session outlives a crash of the server (kill -9) and
// its restart, on either database; a database that cannot be used stops the server at its start.
#include "TemporaryPostgres.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <memory>

namespace server_restart_test {

const QString serverPath = QStringLiteral(TOVRIK_BINARY_DIR "/server/tovrik-server");

// One run of the server over the given database, on a free loopback port.
class ServerRun
{
public:
    ServerRun(const QString &dataHome, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", dataHome);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // A test's few connections: the server keeps a thread ready for each connection it allows
        // (1,024 by default), which a sanitized build is slow to start.
        process.start(serverPath, QStringList{"--port", "0", "--max-connections", "64"} + arguments);
        // The first line names the port; a server that cannot start ends instead.
        while (!process.canReadLine() && process.waitForReadyRead(30000)) {
        }
        static const QRegularExpression listening("^listening on http://127.0.0.1:(\\d+)/");
        const auto match = listening.match(QString::fromUtf8(process.readLine()));
        if (match.hasMatch())
            port = match.captured(1).toInt();
    }
    ~ServerRun()
    {
        process.kill();
        process.waitForFinished();
    }

    void crash()
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished();
    }

    httplib::Client client() const { return httplib::Client("127.0.0.1", port); }

    QProcess process;
    int port = 0;
};

// Signs in as the login page and the program do: the form, the redirect's code, the exchange.
std::string signIn(const ServerRun &server)
{
    const std::string verifier(64, 'v');
    const std::string challenge =
        QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
            .toStdString();
    httplib::Client client = server.client();
    const auto redirect =
        client.Post("/login",
                    "state=s&redirect_uri=tovrik%3A%2F%2Fauth%2Fcallback&code_challenge=" + challenge +
                        "&email=ana%40example.com&password=correct+horse",
                    "application/x-www-form-urlencoded");
    if (!redirect || redirect->status != 303)
        return {};
    const QString code = QUrlQuery(QUrl(QString::fromStdString(redirect->get_header_value("Location"))))
                             .queryItemValue("code", QUrl::FullyDecoded);
    const QJsonObject body{
        {"token", code}, {"state", "s"}, {"code_verifier", QString::fromStdString(verifier)}};
    const auto exchanged =
        client.Post("/api/auth/electron/token",
                    QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    if (!exchanged || exchanged->status != 200)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(exchanged->body))
        .object()
        .value("token")
        .toString()
        .toStdString();
}

int statusOf(const httplib::Result &result)
{
    return result ? result->status : -1;
}

enum class Backend { sqlite, postgresql };

void PrintTo(Backend backend, std::ostream *os)
{
    *os << (backend == Backend::sqlite ? "SQLite" : "PostgreSQL");
}

class ServerRestart : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        QFile users(home.filePath("users.json"));
        ASSERT_TRUE(users.open(QIODevice::WriteOnly));
        users.write(R"([{"email": "ana@example.com", "password": "correct horse", "access": "tester"}])");
        users.close();
        arguments = {"--users-file", users.fileName()};
        if (GetParam() == Backend::postgresql) {
            postgres = std::make_unique<TemporaryPostgres>();
            ASSERT_TRUE(postgres->running()) << postgres->error().toStdString();
            arguments << "--database" << postgres->url(postgres->createDatabase());
        }
    }

    QTemporaryDir home;
    std::unique_ptr<TemporaryPostgres> postgres;
    QStringList arguments;
};

TEST_P(ServerRestart, ASessionOutlivesAKillAndARestart)
{
    std::string session;
    std::string accessToken;
    {
        ServerRun first(home.path(), arguments);
        ASSERT_GT(first.port, 0) << first.process.readAllStandardError().toStdString();
        session = signIn(first);
        ASSERT_FALSE(session.empty());
        const auto token = first.client().Get("/api/auth/token", {{"Authorization", "Bearer " + session}});
        ASSERT_EQ(statusOf(token), 200);
        accessToken = QJsonDocument::fromJson(QByteArray::fromStdString(token->body))
                          .object()
                          .value("token")
                          .toString()
                          .toStdString();
        first.crash();
    }
    ServerRun second(home.path(), arguments);
    ASSERT_GT(second.port, 0) << second.process.readAllStandardError().toStdString();
    httplib::Client client = second.client();
    const auto checked = client.Get("/api/auth/get-session", {{"Authorization", "Bearer " + session}});
    ASSERT_EQ(statusOf(checked), 200);
    EXPECT_NE(checked->body.find("ana@example.com"), std::string::npos);
    EXPECT_EQ(statusOf(client.Get("/api/auth/token", {{"Authorization", "Bearer " + session}})), 200);
    // The metrics intake checks the bearer before the batch: anything but 401 is an accepted token.
    EXPECT_NE(statusOf(client.Post("/v1/metrics", {{"Authorization", "Bearer " + accessToken}}, "{}",
                                   "application/json")),
              401)
        << "an access token issued before the crash still counts";
    EXPECT_EQ(statusOf(client.Get("/api/auth/get-session", {{"Authorization", "Bearer made-up"}})), 401);
}

INSTANTIATE_TEST_SUITE_P(Databases, ServerRestart, ::testing::Values(Backend::sqlite, Backend::postgresql),
                         [](const auto &info) {
                             return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
                         });

// A database that goes away while the server runs costs the requests of that moment an error,
// which the program retries, but never a refusal, which would sign it out; once the database is
// back, so is the session, though every connection the server had made is broken.
TEST(DatabaseOutage, IsAnErrorNotASignOut)
{
    QTemporaryDir home;
    QFile users(home.filePath("users.json"));
    ASSERT_TRUE(users.open(QIODevice::WriteOnly));
    users.write(R"([{"email": "ana@example.com", "password": "correct horse", "access": "tester"}])");
    users.close();
    TemporaryPostgres postgres;
    ASSERT_TRUE(postgres.running()) << postgres.error().toStdString();
    ServerRun server(home.path(), {"--users-file", users.fileName(), "--database",
                                   postgres.url(postgres.createDatabase())});
    ASSERT_GT(server.port, 0) << server.process.readAllStandardError().toStdString();
    const std::string session = signIn(server);
    ASSERT_FALSE(session.empty());
    httplib::Client client = server.client();
    const httplib::Headers bearer{{"Authorization", "Bearer " + session}};

    postgres.stop();
    EXPECT_EQ(statusOf(client.Get("/api/auth/get-session", bearer)), 500);
    EXPECT_EQ(statusOf(client.Get("/api/auth/token", bearer)), 500);
    postgres.start();
    ASSERT_TRUE(postgres.running()) << postgres.error().toStdString();
    // The server's threads find their connections broken, and open them anew without a failure.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(statusOf(httplib::Client("127.0.0.1", server.port).Get("/api/auth/get-session", bearer)),
                  200);
        EXPECT_EQ(statusOf(client.Get("/api/auth/token", bearer)), 200);
    }
}

// No silent start without the accounts: the server says why in one line and ends with status 1.
TEST(ServerStart, EndsWithOneLineWhenItsDatabaseCannotBeUsed)
{
    QTemporaryDir home;
    QFile blocker(home.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct
    {
        const char *name;
        QString dataHome;
        QStringList arguments;
    } cases[] = {
        {"a data folder that cannot be made", blocker.fileName(), {}},
        {"no PostgreSQL at that socket",
         home.path(),
         {"--database", "postgresql:///tovrik?host=" + home.filePath("no-server")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", c.dataHome);
        environment.insert("TOVRIK_SERVER_DEV_TOKEN", "dev"); // else a line says there is none
        process.setProcessEnvironment(environment);
        process.start(serverPath, QStringList{"--port", "0"} + c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << "it never listened";
        const QString error = QString::fromUtf8(process.readAllStandardError()).trimmed();
        EXPECT_TRUE(error.startsWith("tovrik-server: cannot use the account database"))
            << error.toStdString();
        EXPECT_EQ(error.count('\n'), 0) << error.toStdString();
    }
}

} // namespace server_restart_test
