/*
 * Checks what AccountController shows and does around a sign-in: the text for each failure, the
 * modes without an account, and whole sign-ins against a live test server. In the latter, signIn()
 * makes the session open a page, whose URL lands in `opened`; the test submits the login form
 * there in the browser's place and emits the resulting callback on the channel. The session's
 * clock is virtual and moves only when a test advances it, while network replies are awaited in
 * real time.
 */
#include "LiveServer.h"
#include "RowName.h"

#include "Tovrik/account/AccountController.h"
#include "Tovrik/account/CallbackChannel.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

using State = Account::State;
using Mode = AccountController::Mode;

struct MessageCase
{
    const char *name;
    AccountController::SignInFailure failure;
    const char *text;
};

using Rows::PrintTo;

class FailureMessageTest : public ::testing::TestWithParam<MessageCase>
{
};

TEST_P(FailureMessageTest, MapsEachFailureToItsText)
{
    EXPECT_EQ(AccountController::failureMessage(GetParam().failure), QString::fromUtf8(GetParam().text));
}

// The general text, expected wherever the user can do no better than try again: server down,
// timeout, state mismatch, a locked credential store.
const char *const retry = "Sign-in didn't finish. Try again.";
const char *const expired = "The sign-in link expired or was already used. Try again.";

// The server's code decides, not the HTTP status, and its case matters: 400 with RATE_LIMITED
// gives the rate-limit text, while 429 with rate_limited falls back to `retry`. A refused exchange
// gives `expired` with or without a code.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureMessageTest,
    ::testing::Values(
        MessageCase{"offline", NetworkError{NetworkError::Kind::offline, {}},
                    "You're offline. Try again when you're connected."},
        MessageCase{"connectionLost", NetworkError{NetworkError::Kind::connectionLost, {}},
                    "You're offline. Try again when you're connected."},
        MessageCase{"serverDown", NetworkError{NetworkError::Kind::refused, {}}, retry},
        MessageCase{"nameDoesNotResolve", NetworkError{NetworkError::Kind::hostNotFound, {}}, retry},
        MessageCase{"timedOut", NetworkError{NetworkError::Kind::timedOut, {}}, retry},
        MessageCase{"rateLimitedAnyStatus", AccountError::http(400, QStringLiteral("RATE_LIMITED")),
                    "Too many attempts. Try again in a minute."},
        MessageCase{"rateLimitedOtherCase", AccountError::http(429, QStringLiteral("rate_limited")), retry},
        MessageCase{"accountsUnavailable", AccountError::http(503, QStringLiteral("ACCOUNTS_UNAVAILABLE")),
                    "Sign-in isn't available right now. Try again later."},
        MessageCase{"exchangeRefused", AccountError::exchangeRefused(std::nullopt), expired},
        MessageCase{"exchangeRefusedWithCode", AccountError::exchangeRefused(QStringLiteral("INVALID_CODE")),
                    expired},
        MessageCase{"stateMismatch", AccountError::stateMismatch(), retry},
        MessageCase{"callbackRefused", AccountError::callbackRefused(), retry},
        MessageCase{"signedOut", AccountError::signedOut(), retry},
        MessageCase{"storeFailure", CredentialStoreFailure{5, QStringLiteral("locked")}, retry},
        MessageCase{"browserRefused", SignInSessionError{SignInSessionError::presentationContextInvalid},
                    retry}),
    RowName());

// The developer-token controller is handed a real account and session, yet must report no account
// and open no sign-in page. Its account page is the base URL with a segment added: /base becomes
// /base/account. Without a base URL nothing opens, so the count stays at 1.
TEST(AccountControllerModeTest, WithoutAnAccountSignInDoesNothing)
{
    VirtualScheduler time;
    CallbackChannel channel;
    QList<QUrl> opened;
    const auto open = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    SignInSession session(channel, open, time);
    Account account(QUrl(QStringLiteral("https://tovrik.example/base")),
                    std::make_shared<MemoryCredentialStore>(),
                    [](HttpRequest) -> QCoro::Task<std::expected<HttpResponse, NetworkError>> {
                        co_return HttpResponse{};
                    });

    AccountController developer(Mode::developerToken, &account, &session,
                                QUrl(QStringLiteral("https://tovrik.example/base")), open);
    EXPECT_EQ(developer.account(), nullptr);
    developer.signIn();
    EXPECT_FALSE(developer.isSigningIn());
    EXPECT_TRUE(opened.isEmpty());
    developer.openAccountPage();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://tovrik.example/base/account")));

    AccountController unconfigured(Mode::unconfigured, nullptr, nullptr, std::nullopt, open);
    unconfigured.signIn();
    unconfigured.openAccountPage();
    EXPECT_EQ(opened.size(), 1);
}

// Members are built in this order and destroyed in reverse. The session refers to the channel and
// the clock, the account to `http`, and the controller to the account and session, so each must
// stay below what it uses.
class AccountControllerTest : public ::testing::Test
{
protected:
    PrivateRuntimeDir runtime;
    LiveServer live;
    VirtualScheduler time;
    QNetworkAccessManager nam; // the browser's
    HttpSession http;          // the program's
    CallbackChannel channel;
    QList<QUrl> opened;
    SignInSession session{channel,
                          [this](const QUrl &url) {
                              opened << url;
                              return true;
                          },
                          time};
    Account account{live.url(), std::make_shared<MemoryCredentialStore>(), sessionTransport(&http)};
    // This opener records nothing, so in these tests `opened` holds sign-in pages only and its
    // size counts the sign-ins that reached the browser.
    AccountController controller{Mode::account, &account, &session, live.url(),
                                 [](const QUrl &) { return true; }};

    // Runs the event loop until the sign-in is over and returns false after 20 real seconds. It
    // returns at once when none is under way, so call it after signIn().
    bool settle()
    {
        return QTest::qWaitFor([this] { return !controller.isSigningIn(); }, 20000);
    }
};

TEST_F(AccountControllerTest, ABrowserLeftAloneEndsWithoutAFailureText)
{
    // The spy catches a text that was set and cleared again, which a look at failure() at the end
    // would miss.
    QSignalSpy failures(&controller, &AccountController::failureChanged);
    controller.signIn();
    EXPECT_TRUE(controller.isSigningIn());
    // Jumps the virtual clock to the session's limit, so that the timeout is tested without
    // waiting for it.
    time.advance(SignInSession::timeLimit);
    ASSERT_TRUE(settle());
    EXPECT_EQ(controller.failure(), std::nullopt);
    EXPECT_EQ(failures.count(), 0);
    EXPECT_EQ(controller.state(), State::signedOut());
}

// While the browser is still awaited, a second signIn() takes over instead of being ignored. Only
// the second page is completed, and its callback must match the newer attempt.
TEST_F(AccountControllerTest, AnotherSignInReplacesTheOneWaitingForTheBrowser)
{
    controller.signIn();
    controller.signIn();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_NE(opened[0], opened[1]); // a fresh state and challenge
    const QString callback = QCoro::waitFor(
        submitLoginForm(nam, opened[1], QStringLiteral("ana@example.com"), QStringLiteral("correct horse")));
    emit channel.callbackReceived(callback);
    ASSERT_TRUE(settle());
    EXPECT_EQ(controller.failure(), std::nullopt);
    EXPECT_EQ(controller.state(), State::signedIn(QStringLiteral("ana@example.com"), Access::tester));
}

// The browser never says that its tab was closed: "Cancel Sign-In" ends the wait at once, as a
// cancel (no failure text), and the page finished afterwards signs nobody in.
TEST_F(AccountControllerTest, CancellingASignInThatWaitsEndsItAtOnceAndSilently)
{
    EXPECT_FALSE(controller.canCancelSignIn());
    QSignalSpy failures(&controller, &AccountController::failureChanged);
    controller.signIn();
    ASSERT_TRUE(controller.canCancelSignIn());
    controller.cancelSignIn();
    ASSERT_TRUE(settle()); // no time passes: the ten-minute limit plays no part
    EXPECT_FALSE(controller.canCancelSignIn());
    EXPECT_EQ(controller.failure(), std::nullopt);
    EXPECT_EQ(failures.count(), 0);

    // The form of the cancelled attempt is still accepted by the server and yields a callback; it
    // is the program that has to ignore it. Processing events gives a wrong reaction the chance to
    // show before the state is checked.
    const QString late = QCoro::waitFor(
        submitLoginForm(nam, opened[0], QStringLiteral("ana@example.com"), QStringLiteral("correct horse")));
    emit channel.callbackReceived(late);
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller.isSigningIn());
    EXPECT_EQ(controller.state(), State::signedOut());

    // "Sign In…" works again at once.
    controller.signIn();
    ASSERT_EQ(opened.size(), 2);
    const QString callback = QCoro::waitFor(
        submitLoginForm(nam, opened[1], QStringLiteral("ana@example.com"), QStringLiteral("correct horse")));
    emit channel.callbackReceived(callback);
    // The browser has answered: too late to cancel, the code is exchanged all the same.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !controller.canCancelSignIn(); }, 20000));
    // Has to be without effect. The wait above also ends if the exchange has already finished, and
    // the expected result is the same in both cases: signed in.
    controller.cancelSignIn();
    ASSERT_TRUE(settle());
    EXPECT_EQ(controller.state(), State::signedIn(QStringLiteral("ana@example.com"), Access::tester));
}

TEST_F(AccountControllerTest, AnExpiredOrUsedCodeShowsItsText)
{
    controller.signIn();
    // The state is taken from the opened page so that the callback passes the state check and only
    // its code is wrong. A wrong state would give the `retry` text instead of `expired`.
    const QUrlQuery login(opened[0].query());
    emit channel.callbackReceived(QStringLiteral("tovrik://auth/callback?state=") +
                                  login.queryItemValue(QStringLiteral("state")) +
                                  QStringLiteral("&code=unknown"));
    // Lets the callback be taken in first. Otherwise the next signIn() would find a browser wait,
    // which it replaces by opening a second page.
    QCoreApplication::processEvents();
    controller.signIn(); // the code is being exchanged: nothing happens
    EXPECT_EQ(opened.size(), 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(controller.failure(), QString::fromUtf8(expired));
    EXPECT_EQ(controller.state(), State::signedOut());

    // A new sign-in clears the text.
    controller.signIn();
    EXPECT_EQ(controller.failure(), std::nullopt);
}

// The sign-in runs on the account itself, past the controller, which can learn of it only through
// the change callback. The attempt from beginSignIn is handed back to completeSignIn together with
// the callback it led to.
TEST_F(AccountControllerTest, FollowsTheAccountThroughItsChangeCallback)
{
    QCoro::waitFor(controller.start());
    QSignalSpy states(&controller, &AccountController::stateChanged);
    const SignInAttempt attempt = account.beginSignIn(QStringLiteral("tovrik://auth/callback"));
    const QString callback = QCoro::waitFor(submitLoginForm(
        nam, attempt.url, QStringLiteral("ben@example.com"), QStringLiteral("battery staple")));
    ASSERT_TRUE(QCoro::waitFor(account.completeSignIn(callback, attempt)));
    // The controller may learn of the change later than completeSignIn returns, so the test waits
    // until both states agree before it checks the value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state() == account.state(); }, 20000));
    EXPECT_EQ(controller.state(), State::signedIn(QStringLiteral("ben@example.com"), Access::waitlist));
    QCoro::waitFor(controller.signOut(&account));
    EXPECT_EQ(controller.state(), State::signedOut());
    // One change for signing in and one for signing out; more are allowed, since intermediate
    // states may be reported too.
    EXPECT_GE(states.count(), 2);
}

} // namespace
