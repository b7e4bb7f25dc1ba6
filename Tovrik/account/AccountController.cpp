/*
 * Runs the browser sign-in and the sign-out, and mirrors the account's state for the interface to
 * observe. Account changes queue a refresh, which copies the state through setters that emit
 * signals. A sign-in passes from signIn to runSignIn, which waits for the browser and then for the
 * code exchange, while m_signInRuns tells an overtaken run to stay silent. This object can be
 * destroyed during a co_await, so the coroutines test a QPointer to it before they touch members
 * again.
 */
#include "Tovrik/account/AccountController.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcSignIn)

namespace {

// Copies whichever alternative is held into the wider variant; it stops compiling if
// AccountFailure gains a type that SignInFailure cannot hold.
AccountController::SignInFailure widen(const AccountFailure &failure)
{
    return std::visit([](const auto &f) -> AccountController::SignInFailure { return f; }, failure);
}

bool isCancel(const AccountController::SignInFailure &failure)
{
    const auto *session = std::get_if<SignInSessionError>(&failure);
    return session && session->code == SignInSessionError::canceledLogin;
}

// What "offline" looks like to the network layer: no network to reach anything over, or a
// connection that went away mid-request. A server that is down or a name that does not resolve
// is not the user's connection: that sign-in just didn't finish.
bool isOffline(const NetworkError &failure)
{
    return failure.kind == NetworkError::Kind::offline || failure.kind == NetworkError::Kind::connectionLost;
}

} // namespace

// Outside account mode both pointers stay null whatever the caller passes, which turns start,
// refresh and signIn into no-ops. The server URL is kept in developerToken mode, so
// openAccountPage still works there.
AccountController::AccountController(Mode mode, Account *account, SignInSession *session,
                                     std::optional<QUrl> serverURL, SignInSession::Opener openURL,
                                     QObject *parent)
    : QObject(parent), m_mode(mode), m_account(mode == Mode::account ? account : nullptr),
      m_session(mode == Mode::account ? session : nullptr),
      m_serverURL(mode == Mode::unconfigured ? std::nullopt : std::move(serverURL)),
      m_openURL(std::move(openURL))
{
}

QCoro::Task<void> AccountController::start()
{
    if (!m_account)
        co_return;
    QPointer<AccountController> self(this);
    m_account->setOnChange([self](const Account::State &) {
        // Only schedules a re-read: the account may be in the middle of an operation.
        QTimer::singleShot(0, self.data(), [self] {
            if (self)
                self->refresh();
        });
    });
    co_await m_account->refreshSession();
    if (self)
        refresh();
}

void AccountController::refresh()
{
    if (!m_account)
        return;
    setState(m_account->state());
    setCredentialsLeftInStore(m_account->credentialsLeftInStore());
}

void AccountController::signIn()
{
    if (!m_account || !m_session)
        return;
    if (m_isSigningIn && !m_session->isWaiting())
        return;                         // the code is being exchanged: let it finish
    // With run 1 waiting, the counter becomes 2 before the cancel ends that wait; run 1 then finds
    // 1 != 2 and leaves the flags and failure text to run 2.
    const quint64 run = ++m_signInRuns; // first, so the replaced run knows it was replaced
    if (m_session->isWaiting())
        m_session->cancel();
    // Set before isSigningIn, so a fresh sign-in emits isSigningInChanged once, with
    // canCancelSignIn already true. The other order would emit twice.
    setWaitingForBrowser(true);
    setIsSigningIn(true);
    setFailure(std::nullopt);
    // The task is dropped on purpose: a QCoro coroutine starts at once and goes on without its
    // handle.
    runSignIn(run);
}

void AccountController::cancelSignIn()
{
    if (m_session && m_session->isWaiting())
        m_session->cancel();
}

QCoro::Task<void> AccountController::runSignIn(quint64 run)
{
    QPointer<AccountController> self(this);
    QPointer<Account> account = m_account;
    const SignInAttempt attempt = account->beginSignIn(QString::fromLatin1(redirectURI));
    std::optional<SignInFailure> failure;
    const auto callback = co_await m_session->run(attempt.url, QString::fromLatin1(callbackScheme));
    if (!self || !account)
        co_return;
    // A replaced run must not clear this flag, because the newer run is waiting for the browser by
    // now.
    if (run == m_signInRuns)
        setWaitingForBrowser(false);
    if (!callback) {
        failure = callback.error();
    } else {
        const auto done = co_await account->completeSignIn(*callback, attempt);
        if (!self)
            co_return;
        if (!done)
            failure = widen(done.error());
    }
    if (run != m_signInRuns)
        co_return; // replaced by a newer sign-in, which reports for itself
    if (failure && !isCancel(*failure))
        setFailure(failureMessage(*failure));
    // Comes before the flag is cleared, so whoever reacts to the end of the sign-in already reads
    // the new state; the account's own callback is only queued and may come later.
    refresh();
    setIsSigningIn(false);
}

QCoro::Task<void> AccountController::signOut(Account *account)
{
    if (!account)
        co_return;
    QPointer<AccountController> self(this);
    co_await account->signOut();
    if (self)
        refresh();
}

void AccountController::openAccountPage()
{
    if (!m_serverURL)
        return;
    m_openURL(Account::appendingPath(*m_serverURL, QStringLiteral("account")));
}

// Server codes count only for http errors. What matches no case, such as a credential store
// failure or an unresolved host, gets the general text at the end.
QString AccountController::failureMessage(const SignInFailure &failure)
{
    if (const auto *network = std::get_if<NetworkError>(&failure); network && isOffline(*network)) {
        //: A sign-in failure
        return QCoreApplication::translate("Tovrik", "You're offline. Try again when you're connected.");
    }
    if (const auto *error = std::get_if<AccountError>(&failure)) {
        if (error->kind() == AccountError::Kind::http && error->code() == QStringLiteral("RATE_LIMITED")) {
            //: A sign-in failure, when the server rate limits sign-ins
            return QCoreApplication::translate("Tovrik", "Too many attempts. Try again in a minute.");
        }
        if (error->kind() == AccountError::Kind::http &&
            error->code() == QStringLiteral("ACCOUNTS_UNAVAILABLE")) {
            //: A sign-in failure, when accounts are off on the server
            return QCoreApplication::translate("Tovrik",
                                               "Sign-in isn't available right now. Try again later.");
        }
        if (error->kind() == AccountError::Kind::exchangeRefused) {
            //: A sign-in failure
            return QCoreApplication::translate("Tovrik",
                                               "The sign-in link expired or was already used. Try again.");
        }
    }
    //: A sign-in failure
    return QCoreApplication::translate("Tovrik", "Sign-in didn't finish. Try again.");
}

bool AccountController::openInDefaultBrowser(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

void AccountController::setState(const Account::State &state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void AccountController::setIsSigningIn(bool value)
{
    if (value == m_isSigningIn)
        return;
    m_isSigningIn = value;
    emit isSigningInChanged();
}

void AccountController::setWaitingForBrowser(bool value)
{
    // canCancelSignIn depends on two flags, so it is compared before and after. When the browser
    // answers, it drops to false and the signal fires although isSigningIn stays true.
    const bool couldCancel = canCancelSignIn();
    m_waitingForBrowser = value;
    if (canCancelSignIn() != couldCancel)
        emit isSigningInChanged();
}

void AccountController::setFailure(const std::optional<QString> &failure)
{
    if (failure == m_failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

void AccountController::setCredentialsLeftInStore(bool value)
{
    if (value == m_credentialsLeftInStore)
        return;
    m_credentialsLeftInStore = value;
    emit credentialsLeftInStoreChanged();
}
