#pragma once

#include "Tovrik/account/SignInSession.h"
#include "TovrikCore/account/Account.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>
#include <variant>

// The user interface's view of the account: an observable copy of what the menu, the settings
// window and the tour show, and the actions they offer (sign in through the browser, sign out,
// the account page). Main thread only. Each setter notifies only when the value changes.
class AccountController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSigningIn READ isSigningIn NOTIFY isSigningInChanged)
    Q_PROPERTY(bool canCancelSignIn READ canCancelSignIn NOTIFY isSigningInChanged)
    Q_PROPERTY(bool credentialsLeftInStore READ credentialsLeftInStore NOTIFY credentialsLeftInStoreChanged)

public:
    enum class Mode { unconfigured, developerToken, account };

    // Every way a browser sign-in can fail.
    using SignInFailure =
        std::variant<AccountError, NetworkError, CredentialStoreFailure, SignInSessionError>;

    static constexpr const char *redirectURI = "tovrik://auth/callback";
    static constexpr const char *callbackScheme = "tovrik";

    // `account` and `session` only in account mode; `serverURL` whenever a server is configured.
    // `openURL` opens a page in the default browser.
    AccountController(Mode mode, Account *account, SignInSession *session, std::optional<QUrl> serverURL,
                      SignInSession::Opener openURL, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    Account *account() const { return m_account; }
    const std::optional<QUrl> &serverURL() const { return m_serverURL; }

    const Account::State &state() const { return m_state; }
    bool isSigningIn() const { return m_isSigningIn; }
    // A sign-in waits for the browser: every place that offers "Sign In…" offers "Cancel Sign-In"
    // instead, as the browser never says that its tab was closed. Changes with isSigningInChanged.
    bool canCancelSignIn() const { return m_isSigningIn && m_waitingForBrowser; }
    const std::optional<QString> &failure() const { return m_failure; }
    bool credentialsLeftInStore() const { return m_credentialsLeftInStore; }

    // Subscribes to the account's changes and checks the stored session once.
    QCoro::Task<void> start();
    // Copies the account's state and credentials flag.
    void refresh();
    // Starts a browser sign-in and returns at once. While one waits for the browser, a new one
    // replaces it (a closed browser tab never reports itself); while its code is being exchanged,
    // nothing happens.
    void signIn();
    // Ends a sign-in that waits for the browser at once, as a cancelled one: no failure text.
    // Nothing while none waits (a code being exchanged finishes).
    void cancelSignIn();
    QCoro::Task<void> signOut(Account *account);
    void openAccountPage();
    // The settings window clears the failure text when the user signs out there.
    void clearFailure() { setFailure(std::nullopt); }

    static QString failureMessage(const SignInFailure &failure);

    // Opens a page in the user's default browser; the opener the program gives the controller
    // and the sign-in session.
    static bool openInDefaultBrowser(const QUrl &url);

Q_SIGNALS:
    void stateChanged();
    void isSigningInChanged();
    void failureChanged();
    void credentialsLeftInStoreChanged();

private:
    QCoro::Task<void> runSignIn(quint64 run);
    void setState(const Account::State &state);
    void setIsSigningIn(bool value);
    void setWaitingForBrowser(bool value);
    void setFailure(const std::optional<QString> &failure);
    void setCredentialsLeftInStore(bool value);

    const Mode m_mode;
    QPointer<Account> m_account;
    QPointer<SignInSession> m_session;
    const std::optional<QUrl> m_serverURL;
    const SignInSession::Opener m_openURL;

    Account::State m_state = Account::State::signedOut();
    bool m_isSigningIn = false;
    bool m_waitingForBrowser = false;
    std::optional<QString> m_failure;
    bool m_credentialsLeftInStore = false;
    quint64 m_signInRuns = 0;
};
