#pragma once

#include "TovrikCore/runtime/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class CallbackChannel;
class Scheduler;

// Why the browser step ended without a callback. The codes keep the meaning the sign-in
// controller gives them: 1 is the user's cancel (no failure text), 3 a browser that could not
// be started.
struct SignInSessionError
{
    enum Code { canceledLogin = 1, presentationContextInvalid = 3 };
    int code = canceledLogin;

    bool operator==(const SignInSessionError &) const = default;
};

// The browser step of the sign-in: opens the login page in the user's default browser and waits
// for the page's redirect to the tovrik: scheme, which the desktop hands to a second Tovrik
// process and that one forwards over the callback channel. An outside browser never says that
// its tab was closed, so a sign-in still waiting after `timeLimit` ends as cancelled; a new run
// ends the one waiting before it the same way.
class SignInSession : public QObject
{
    Q_OBJECT

public:
    using Opener = std::function<bool(const QUrl &)>;

    static constexpr double timeLimit = 600; // seconds

    // `opener` opens a URL in the default browser (QDesktopServices::openUrl in the program).
    SignInSession(CallbackChannel &channel, Opener opener, Scheduler &scheduler, QObject *parent = nullptr);

    ~SignInSession() override;

    using Outcome = std::expected<QString, SignInSessionError>;

    // Returns the callback URL of the given scheme exactly as the browser wrote it (it is
    // compared character by character later, so it is never re-encoded here), or why there is
    // none. One run at a time.
    QCoro::Task<Outcome> run(QUrl url, QString callbackScheme);

    bool isWaiting() const { return m_pending.has_value(); }
    // Ends the waiting run as cancelled; nothing when none waits.
    void cancel();

Q_SIGNALS:
    void finished();

private:
    struct Pending
    {
        quint64 run;
        QString scheme;
        CancelToken timer;
        std::shared_ptr<std::optional<Outcome>> outcome; // shared with the waiting run
    };

    void deliver(const QString &url);
    void finish(Outcome outcome);
    QCoro::Task<void> expireAfterTimeLimit(quint64 run, CancelToken token);

    Opener m_opener;
    Scheduler &m_scheduler;
    quint64 m_runs = 0;
    std::optional<Pending> m_pending;
};
