/*
 * Crashes forked children on purpose and inspects what record, if any, each leaves, then follows
 * one record until a later start sends it. The child runs CrashReports::start() and dies; the
 * parent reads its wait status and looks in the record directory, which both find through the same
 * environment variable. For sending, the parent runs a local HTTPS server with a certificate made
 * here, points the client at it, and calls start() itself. The upload is then checked field by
 * field, including what must have been redacted.
 */
#include "CrashReports/CrashClient.h"
#include "CrashReports/CrashReports.h"
#include "TovrikCore/crash/SentryConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <csignal>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString dsnHost = QStringLiteral("o1.") + SentryConfig::ingestDomain();

// With these values the address has key abc123 and project 42, which reappear in the sending
// test's auth header and path. Version 1.2.3 and build 45 come back as 1.2.3+45 in the release.
InfoDictionary infoWithDsn()
{
    return {{"TovrikSentryDSN", QStringLiteral("https://abc123@%1/42").arg(dsnHost)},
            {"CFBundleShortVersionString", "1.2.3"},
            {"CFBundleVersion", "45"}};
}

// Each test keeps its records in a cache folder of its own.
class CrashCapture : public ::testing::Test
{
protected:
    QTemporaryDir cache;

    void SetUp() override
    {
        ASSERT_TRUE(cache.isValid());
        // Set before the fork, so the child inherits it and writes where records() looks.
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    }

    QStringList records() const
    {
        return QDir(CrashClient::recordDirectory()).entryList({"*.crash"}, QDir::Files);
    }

    // Runs `body` in a forked child and returns how the child ended (waitpid status).
    template<class F> static int inChild(F body)
    {
        const pid_t child = fork();
        if (child == 0) {
            body();
            // _exit skips the exit handlers and stream flushing inherited from the parent. A
            // normal exit with 3 makes WIFSIGNALED false and so fails the test.
            _exit(3); // the body was expected to crash
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
};

// True in a build with AddressSanitizer, which installs a SIGSEGV handler of its own at start.
// The sanitizer build compiles the tests themselves without it, but links its runtime.
constexpr bool withAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__) || defined(TOVRIK_SANITIZER_RUNTIME)
    true;
#else
    false;
#endif

TEST_F(CrashCapture, WithoutAnAcceptedAddressNothingIsCaptured)
{
    const int status = inChild([] {
        // The sanitizer's own handler would report the signal and exit with status 1, where a
        // program without it dies of the signal: start from the default disposition, as such a
        // program does. A handler that start() installed by mistake still catches the signal.
        if (withAddressSanitizer)
            std::signal(SIGSEGV, SIG_DFL);
        CrashReports::start({{"TovrikSentryDSN", "https://abc@elsewhere.example/1"}});
        // Status 4 tells a client that started by mistake apart from a body that returned, which
        // gives 3.
        if (CrashClient::isRunning())
            _exit(4);
        raise(SIGSEGV);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(CrashCapture, AnUncaughtExceptionLeavesARecordNamingIt)
{
    const int status = inChild([] {
        CrashReports::start(infoWithDsn());
        // Terminating here, not throwing on, keeps the test runner from catching it.
        try {
            throw std::runtime_error("left uncaught");
        } catch (...) {
            // The exception is still being handled here, so a terminate handler can reach it
            // through std::current_exception and name its type.
            std::terminate();
        }
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    ASSERT_EQ(records().size(), 1);
    QFile file(QDir(CrashClient::recordDirectory()).filePath(records().first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto event = CrashClient::eventFromRecord(file.readAll(), "id");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->exceptions[0].type, "SIGABRT");
    EXPECT_EQ(event->exceptions[0].mechanism->type, "terminate");
    EXPECT_TRUE(event->exceptions[0].value->contains("std::runtime_error"));
}

// A self-signed certificate for `host`, made for this test.
struct TestCertificate
{
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;

    explicit TestCertificate(const QString &host)
    {
        key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        cert = X509_new();
        // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME *name = X509_get_subject_name(cert);
        const QByteArray cn = host.toUtf8();
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>(cn.data()), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        // Host checks look at the subject alternative name, and CA:TRUE lets the certificate serve
        // as its own root.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:" + cn},
                                  std::pair{NID_basic_constraints, QByteArray("critical,CA:TRUE")}}) {
            X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
            // X509_add_ext stores a copy, so the extension is freed here.
            X509_add_ext(cert, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // Comes last because the signature covers the fields and extensions set above.
        X509_sign(cert, key, EVP_sha256());
    }
    ~TestCertificate()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    QSslCertificate qt() const
    {
        BIO *bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // Copies the text out, since data points into memory that BIO_free releases.
        const QByteArray pem(data, int(size));
        BIO_free(bio);
        return QSslCertificate(pem);
    }
};

struct Received
{
    // Guards the fields below: the server's thread writes them and the test reads them.
    std::mutex mutex;
    std::string path;
    std::string auth;
    std::string contentType;
    std::string body;
    bool done = false;
};

TEST_F(CrashCapture, ACrashedChildLeavesARecordTheNextStartSendsScrubbed)
{
    const int status = inChild([] {
        CrashReports::start(infoWithDsn());
        // Renames the thread to something shaped like a mail address. Its ten characters fit the
        // kernel's limit of 15, so the name is not cut, and it must arrive as <redacted>.
        prctl(PR_SET_NAME, "me@mail.io", 0, 0, 0);
        // A real fault at an address no mapping covers.
        volatile uintptr_t address = 8;
        *reinterpret_cast<volatile int *>(address) = 1;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    ASSERT_EQ(records().size(), 1);
    const QString record = QDir(CrashClient::recordDirectory()).filePath(records().first());
    struct stat info
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(record).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The crash-report service, over HTTPS with a certificate for the address's host.
    TestCertificate certificate(dsnHost);
    httplib::SSLServer server(certificate.cert, certificate.key);
    ASSERT_TRUE(server.is_valid());
    server.set_keep_alive_max_count(1);
    Received received;
    // Accepts a POST on every path, so a wrong path shows up in the comparison below and not as a
    // missing answer.
    server.Post(".*", [&received](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(received.mutex);
        received.path = request.path;
        received.auth = request.get_header_value("X-Sentry-Auth");
        received.contentType = request.get_header_value("Content-Type");
        received.body = request.body;
        received.done = true;
        response.set_content(R"({"id":"x"})", "application/json");
    });
    // Binding first makes the port known before the client is told where to send.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });

    // Set before start(), which sets the sending going: the test's certificate is passed in, and
    // the local port takes the place of the real service.
    CrashClient::setTestSettings(
        {{certificate.qt()}, QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port))});
    CrashReports::start(infoWithDsn());
    // The record disappearing is the sign of delivery. qWaitFor keeps the event loop turning
    // meanwhile, for up to 20 seconds.
    const bool delivered = QTest::qWaitFor([&] { return QFileInfo::exists(record) == false; }, 20000);
    server.stop();
    // Joined before the assertion below, because a failed ASSERT returns, and destroying a thread
    // that is still joinable ends the program.
    serving.join();
    ASSERT_TRUE(delivered);

    std::lock_guard lock(received.mutex);
    ASSERT_TRUE(received.done);
    EXPECT_EQ(received.path, "/api/42/envelope/");
    EXPECT_NE(received.auth.find("sentry_key=abc123"), std::string::npos);
    EXPECT_EQ(received.contentType, "application/x-sentry-envelope");
    // An envelope is made of lines: its header, the item's header, then the event, hence indices 0
    // and 2.
    const QList<QByteArray> lines = QByteArray::fromStdString(received.body).split('\n');
    ASSERT_GE(lines.size(), 3);
    const QJsonObject header = QJsonDocument::fromJson(lines[0]).object();
    const QJsonObject event = QJsonDocument::fromJson(lines[2]).object();
    EXPECT_EQ(header.value("event_id"), event.value("event_id"));
    EXPECT_EQ(event.value("release"), "tovrik-linux@1.2.3+45");
    EXPECT_FALSE(event.contains("user"));
    const QJsonObject exception = event["exception"]["values"][0].toObject();
    EXPECT_EQ(exception["type"], "SIGSEGV");
    EXPECT_EQ(exception["mechanism"]["type"], "signalhandler");
    EXPECT_FALSE(exception["stacktrace"]["frames"].toArray().isEmpty());
    EXPECT_EQ(event["threads"]["values"][0]["name"], "<redacted>");
    EXPECT_EQ(event["contexts"]["os"]["name"], "Linux");
    bool foundSelf = false;
    for (const QJsonValue image : event["debug_meta"]["images"].toArray())
        foundSelf |= image["code_file"].toString().endsWith("/crash_tests");
    EXPECT_TRUE(foundSelf);
}

} // namespace
