/*
 * Runs the account's sign-in, token and sign-out calls against a real server on a thread of this
 * process. beginSignIn gives an attempt whose url the test logs in at as a browser would; the
 * redirect it gets back is the callback that completeSignIn exchanges for a session. The full run
 * adds the controller, the callback socket and a second process that delivers the callback. The
 * remaining sign-in tests pass the callback on directly, so they can alter it first. The browser
 * and the program use separate HTTP clients, as they would on a desktop.
 */
#include "LiveServer.h"
#include "RowName.h"

#include "Tovrik/account/AccountController.h"
#include "Tovrik/account/CallbackChannel.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

using State = Account::State;

// Every log line of the program, and whatever the in-process server writes to stderr.
class LogCapture
{
public:
    LogCapture()
    {
        // The list is static because the message handler is a plain function pointer and cannot
        // capture this object. It therefore outlives each capture and has to be emptied here, and
        // two captures must not overlap.
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("app.tovrik.*=true"));
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            // Qt calls the handler on whichever thread logs, so the list is touched only under the
            // mutex.
            QMutexLocker locker(&mutex());
            lines() << message;
        });
        // Text buffered before the switch belongs to the old stderr, so it is flushed before
        // descriptor 2 changes.
        std::fflush(stderr);
        savedStderr = dup(2);
        std::FILE *file = std::tmpfile();
        // The duplicate keeps the temporary file's data alive after fclose below, which closes
        // only the stream's own descriptor.
        capturedFd = dup(fileno(file));
        dup2(capturedFd, 2);
        std::fclose(file);
    }
    ~LogCapture() { stop(); }

    // Ends the capture and returns all lines so far. savedStderr doubles as the mark of a running
    // capture: the first call restores stderr and the handler and adds the server's output, and a
    // later one, such as the destructor's, only returns the lines again.
    QString stop()
    {
        if (savedStderr >= 0) {
            std::fflush(stderr);
            dup2(savedStderr, 2);
            close(savedStderr);
            savedStderr = -1;
            qInstallMessageHandler(previous);
            QByteArray server(1 << 16, '\0');
            // Duplicated descriptors share one file offset, which the writes left at the end, so
            // it goes back to the start before reading.
            lseek(capturedFd, 0, SEEK_SET);
            const ssize_t n = read(capturedFd, server.data(), server.size());
            server.resize(n > 0 ? n : 0);
            close(capturedFd);
            // This lock ends with the block; the mutex is not recursive, so the one below could
            // not be taken while it is held.
            QMutexLocker locker(&mutex());
            lines() << QString::fromUtf8(server);
        }
        QMutexLocker locker(&mutex());
        return lines().join(QLatin1Char('\n'));
    }

private:
    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    QtMessageHandler previous = nullptr;
    int savedStderr = -1;
    int capturedFd = -1;
};

// The transport the program uses, recording what went over it so the test knows every secret.
AccountTransport recording(AccountTransport inner, std::vector<HttpRequest> &sent,
                           std::vector<QByteArray> &replies)
{
    // The vectors are held by reference and must outlive the transport. The coroutine reads its
    // captures from this closure, so the closure must also live until a request in flight has
    // ended.
    return [inner, &sent,
            &replies](HttpRequest request) -> QCoro::Task<std::expected<HttpResponse, NetworkError>> {
        // Recorded before the wait, so a request that fails is kept too; replies gets a body only
        // when one arrived.
        sent.push_back(request);
        auto reply = co_await inner(request);
        if (reply)
            replies.push_back(reply->body);
        co_return reply;
    };
}

// Runs the event loop until `done`, giving up after a while so a broken flow fails, not hangs.
bool waitUntil(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 20000);
}

class LiveSignInTest : public ::testing::Test
{
protected:
    PrivateRuntimeDir runtime;
    LiveServer live;
    QNetworkAccessManager nam; // the browser's
    HttpSession http;          // the program's
    std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
    std::vector<HttpRequest> sent;
    std::vector<QByteArray> replies;
    // Declared last because makeAccount reads the server's url, the store, the HTTP session and
    // both vectors, which must exist by then. Members are destroyed in reverse, so the account
    // also goes before what it uses.
    std::unique_ptr<Account> account = makeAccount();

    // Each account made here shares the store and the HTTP session, so a second one can stand for
    // the program after a restart.
    std::unique_ptr<Account> makeAccount()
    {
        return std::make_unique<Account>(live.url(), store,
                                         recording(sessionTransport(&http), sent, replies));
    }

    QString browse(const SignInAttempt &attempt, const QString &password = QStringLiteral("correct horse"))
    {
        return QCoro::waitFor(submitLoginForm(nam, attempt.url, QStringLiteral("ana@example.com"), password));
    }
};

TEST_F(LiveSignInTest, FullSignInThroughTheBrowserAndASecondProcess)
{
    LogCapture logs;
    CallbackChannel channel;
    ASSERT_TRUE(channel.listen());
    QStringList callbacks;
    // Set once the second process has exited: the sign-in can end before it does.
    std::optional<ForwardResult> forwarded;
    // The opener must return at once, so the browser's part runs on as a coroutine from the event
    // loop. Its inputs are parameters, not captures: the inner lambda is a temporary that is gone
    // after this statement, while parameters live in the coroutine's frame. The references point
    // at locals of the test, which waits for forwarded before it goes on.
    const auto browser = [&](const QUrl &login) {
        // The browser: the login form, its redirect, and the desktop starting a second process.
        [](QNetworkAccessManager &nam, QUrl login, QStringList &callbacks,
           std::optional<ForwardResult> &forwarded) -> QCoro::Task<void> {
            const QString location = co_await submitLoginForm(nam, login, QStringLiteral("ana@example.com"),
                                                              QStringLiteral("correct horse"));
            callbacks << location;
            forwarded = co_await forwardInSecondProcess(location);
        }(nam, login, callbacks, forwarded);
        return true;
    };
    SignInSession session(channel, browser, Scheduler::system());
    AccountController controller(AccountController::Mode::account, account.get(), &session, live.url(),
                                 [](const QUrl &) { return true; });
    QCoro::waitFor(controller.start());
    EXPECT_EQ(controller.state(), State::signedOut());

    controller.signIn();
    EXPECT_TRUE(controller.isSigningIn());
    ASSERT_TRUE(waitUntil([&] { return !controller.isSigningIn(); }));
    // The program took the callback from the second process, which exits only after handing it
    // over: its exit code is there to read once it has exited, not when the sign-in ended.
    ASSERT_TRUE(waitUntil([&] { return forwarded.has_value(); }));

    EXPECT_EQ(forwarded->exitCode, 0) << forwarded->output.toStdString();
    EXPECT_EQ(controller.failure(), std::nullopt);
    EXPECT_EQ(controller.state(), State::signedIn(QStringLiteral("ana@example.com"), Access::tester));
    ASSERT_EQ(callbacks.size(), 1);
    EXPECT_TRUE(callbacks[0].startsWith(QStringLiteral("tovrik://auth/callback?state=")));

    const auto token = QCoro::waitFor(account->accessToken());
    ASSERT_TRUE(token);
    EXPECT_EQ(Account::accessClaim(*token), Access::tester);
    EXPECT_TRUE(live.directory->acceptsAccessToken(token->toStdString()));

    // Every secret of the sign-in: the code and state of the callback, the verifier and the
    // session token of the exchange, the access token.
    QStringList secrets{*token, QCoro::waitFor(store->load())->value_or(QString())};
    const QUrlQuery callback(QUrl(callbacks[0]).query());
    secrets << callback.queryItemValue(QStringLiteral("code"))
            << callback.queryItemValue(QStringLiteral("state"));
    for (const HttpRequest &request : sent) {
        // For a body holding "code_verifier":"abc","x":1 the first section leaves abc","x":1 and
        // the second cuts at the next quote, giving abc.
        if (request.url.path().endsWith(QStringLiteral("electron/token")))
            secrets << QString::fromUtf8(request.body)
                           .section(QStringLiteral("\"code_verifier\":\""), 1)
                           .section('"', 0, 0);
    }
    // The second process writes to its own pipe, not to the captured stderr, so its output is
    // added here.
    const QString logged = logs.stop() + QString::fromUtf8(forwarded->output);
    EXPECT_TRUE(logged.contains(QStringLiteral("Signed in"))); // the capture did see the program's lines
    EXPECT_TRUE(logged.contains(QStringLiteral("/api/auth/electron/token"))); // and the server's
    for (const QString &secret : secrets) {
        // A secret that was not found above is an empty string, and this stops the test there with
        // a clear reason. It also keeps out values so short that they could turn up in a log by
        // chance.
        ASSERT_GE(secret.size(), 16);
        EXPECT_FALSE(logged.contains(secret)) << "a secret was logged";
    }
}

// What is changed between a genuine login and the exchange of its callback.
enum class Tamper { stateOfTheCallback, codeUsedTwice, verifier };

struct RefusalCase
{
    const char *name;
    Tamper tamper;
    AccountError failure;
};

using Rows::PrintTo;

class LiveRefusalTest : public LiveSignInTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(LiveRefusalTest, IsRefusedAndLeavesTheAccountSignedOut)
{
    SignInAttempt attempt = account->beginSignIn(QStringLiteral("tovrik://auth/callback"));
    QString callback = browse(attempt);
    ASSERT_FALSE(callback.isEmpty());
    switch (GetParam().tamper) {
    case Tamper::stateOfTheCallback:
        // Only the callback changes; the attempt keeps the real state to compare it with. Were the
        // text not found, nothing would be replaced and the sign-in would succeed, failing the
        // test.
        callback.replace(QStringLiteral("state=") + attempt.state, QStringLiteral("state=forged"));
        break;
    case Tamper::codeUsedTwice: {
        // Another account spends the code first, and that must work, or the refusal below would
        // prove nothing about reuse.
        auto other = makeAccount();
        ASSERT_TRUE(QCoro::waitFor(other->completeSignIn(callback, attempt)));
        break;
    }
    case Tamper::verifier:
        // The login already ran with the url made for the first verifier, so only the exchange
        // sees the new one.
        attempt.codeVerifier = Account::randomURLSafeToken(32);
        break;
    }
    const auto result = QCoro::waitFor(account->completeSignIn(callback, attempt));
    ASSERT_FALSE(result);
    // std::get throws if the error is of another type, such as a network error, so that fails the
    // test as well.
    EXPECT_EQ(std::get<AccountError>(result.error()), GetParam().failure);
    EXPECT_EQ(account->state(), State::signedOut());
}

INSTANTIATE_TEST_SUITE_P(
    Tampered, LiveRefusalTest,
    ::testing::Values(RefusalCase{"wrongState", Tamper::stateOfTheCallback, AccountError::stateMismatch()},
                      RefusalCase{"reusedCode", Tamper::codeUsedTwice,
                                  AccountError::exchangeRefused(QStringLiteral("INVALID_CODE"))},
                      RefusalCase{"wrongVerifier", Tamper::verifier,
                                  AccountError::exchangeRefused(QStringLiteral("INVALID_CODE_VERIFIER"))}),
    RowName());

// An empty result means the server sent no redirect, and so no callback.
TEST_F(LiveSignInTest, AWrongPasswordGetsNoCode)
{
    const SignInAttempt attempt = account->beginSignIn(QStringLiteral("tovrik://auth/callback"));
    EXPECT_TRUE(browse(attempt, QStringLiteral("wrong")).isEmpty());
}

class SignedInTest : public LiveSignInTest
{
protected:
    // A fatal failure here keeps the test body from running, so the tests below can rely on a
    // signed-in account.
    void SetUp() override
    {
        const SignInAttempt attempt = account->beginSignIn(QStringLiteral("tovrik://auth/callback"));
        ASSERT_TRUE(QCoro::waitFor(account->completeSignIn(browse(attempt), attempt)));
        ASSERT_EQ(account->state(), State::signedIn(QStringLiteral("ana@example.com"), Access::tester));
    }
};

TEST_F(SignedInTest, ConcurrentTokenRequestsMakeOneServerRequest)
{
    // Both tasks start before either is waited for, so the second request comes while the first is
    // under way. The count matches the whole path, so the sign-in's own electron/token request is
    // not in it.
    auto first = account->accessToken();
    auto second = account->accessToken();
    const auto a = QCoro::waitFor(std::move(first));
    const auto b = QCoro::waitFor(std::move(second));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(live.count("/api/auth/token"), 1);
}

TEST_F(SignedInTest, SignOutDuringASessionCheckEndsSignedOut)
{
    // The check is started but not waited for until the sign-out is done; waiting for it then
    // makes sure its late result has had its chance to change the state.
    auto check = account->refreshSession();
    QCoro::waitFor(account->signOut());
    QCoro::waitFor(std::move(check));
    EXPECT_EQ(account->state(), State::signedOut());
    EXPECT_EQ(QCoro::waitFor(store->load()).value(), std::nullopt);
    // The server ended the session too.
    EXPECT_EQ(live.count("/api/auth/sign-out"), 1);
}

TEST_F(SignedInTest, SignOutEndsTheAccessTokensOnTheServer)
{
    const auto token = QCoro::waitFor(account->accessToken());
    ASSERT_TRUE(token);
    QCoro::waitFor(account->signOut());
    EXPECT_FALSE(live.directory->acceptsAccessToken(token->toStdString()));
}

TEST_F(SignedInTest, TheSessionSurvivesARestartWithTheMemoryStore)
{
    // The first account is gone before the second is made, so the session can only come from what
    // the fixture still holds.
    account.reset();
    auto restarted = makeAccount();
    QCoro::waitFor(restarted->refreshSession());
    EXPECT_EQ(restarted->state(), State::signedIn(QStringLiteral("ana@example.com"), Access::tester));
}

TEST_F(LiveSignInTest, ACallbackWithNoSignInWaitingIsDropped)
{
    CallbackChannel channel;
    ASSERT_TRUE(channel.listen());
    bool opened = false;
    SignInSession session(
        channel, [&](const QUrl &) { return opened = true; }, Scheduler::system());
    int received = 0;
    QObject::connect(&channel, &CallbackChannel::callbackReceived, [&] { ++received; });
    const ForwardResult result =
        QCoro::waitFor(forwardInSecondProcess(QStringLiteral("tovrik://auth/callback?state=s&code=c")));
    // Delivery is what the exit code reports: the channel took the callback, though no run was
    // waiting for it.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(received, 1);
    EXPECT_FALSE(session.isWaiting());
    EXPECT_FALSE(opened);
}

TEST(CallbackForwardingTest, NoRunningProgramMeansNotDelivered)
{
    // A fresh directory holds no socket, so there is nothing to connect to. The expected 1 is the
    // process's own exit code, unlike the -1 for one that crashed or never ended.
    PrivateRuntimeDir runtime;
    const ForwardResult result =
        QCoro::waitFor(forwardInSecondProcess(QStringLiteral("tovrik://auth/callback?state=s&code=c")));
    EXPECT_EQ(result.exitCode, 1);
}

} // namespace
