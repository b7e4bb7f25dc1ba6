/*
 * Turns a browser login into one awaited result. A run records itself as pending, starts its timer
 * and opens the URL, then waits until a callback, the time limit, a cancel or a newer run reaches
 * finish(). That fills the outcome the coroutine shares and emits the signal that wakes it.
 */
#include "Tovrik/account/SignInSession.h"

#include "Tovrik/account/CallbackChannel.h"
#include "TovrikCore/runtime/Scheduler.h"
#include "TovrikCore/runtime/SignalWait.h"

#include <QLoggingCategory>
#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcSignIn)

SignInSession::SignInSession(CallbackChannel &channel, Opener opener, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_opener(std::move(opener)), m_scheduler(scheduler)
{
    connect(&channel, &CallbackChannel::callbackReceived, this, &SignInSession::deliver);
}

SignInSession::~SignInSession()
{
    cancel();
}

QCoro::Task<SignInSession::Outcome> SignInSession::run(QUrl url, QString callbackScheme)
{
    if (m_pending) {
        qCInfo(lcSignIn) << "A new sign-in replaces the one still waiting for the browser";
        cancel();
    }
    const quint64 run = ++m_runs;
    const auto outcome = std::make_shared<std::optional<Outcome>>();
    m_pending = Pending{run, callbackScheme, CancelToken(), outcome};
    expireAfterTimeLimit(run, m_pending->timer);
    if (!m_opener(url)) {
        qCWarning(lcSignIn) << "The browser could not be opened for the sign-in";
        finish(std::unexpected(SignInSessionError{SignInSessionError::presentationContextInvalid}));
    }
    // The session's end decides a waiting run (as cancelled) before it resumes it.
    // (The outcome is read into a variable first: gcc 12 miscompiles a co_await inside an if.)
    while (!*outcome) {
        // The signal serves all runs, so a wake-up counts only once this run's own outcome is
        // filled. The outcome is held locally because the session may be gone after the wait.
        const bool came = co_await nextSignal(this, &SignInSession::finished);
        if (!came)
            break;
    }
    if (!*outcome)
        co_return std::unexpected(SignInSessionError{SignInSessionError::canceledLogin});
    co_return Outcome(**outcome); // a copy
}

void SignInSession::cancel()
{
    if (m_pending)
        finish(std::unexpected(SignInSessionError{SignInSessionError::canceledLogin}));
}

void SignInSession::deliver(const QString &text)
{
    if (!m_pending) {
        qCInfo(lcSignIn) << "A sign-in callback arrived with no sign-in waiting; dropped";
        return;
    }
    // The colon makes the whole scheme match: tovrik accepts TOVRIK:x but not tovrikx:y. A
    // mismatch leaves the run waiting.
    if (!text.startsWith(m_pending->scheme + QLatin1Char(':'), Qt::CaseInsensitive)) {
        qCInfo(lcSignIn) << "A callback of another kind was dropped";
        return;
    }
    finish(text);
}

void SignInSession::finish(Outcome outcome)
{
    // Needs a pending run. Clearing it before the signal means listeners already see isWaiting()
    // as false and can start a new run.
    const Pending pending = std::move(*m_pending);
    m_pending.reset();
    pending.timer.cancel();
    *pending.outcome = std::move(outcome);
    emit finished();
}

QCoro::Task<void> SignInSession::expireAfterTimeLimit(quint64 run, CancelToken token)
{
    QPointer<SignInSession> self(this);
    const bool expired = co_await m_scheduler.sleep(timeLimit, token);
    // Run 1's timer may resume after run 2 has begun; comparing the numbers keeps it from ending
    // run 2.
    if (!expired || !self || !m_pending || m_pending->run != run)
        co_return;
    qCInfo(lcSignIn) << "The sign-in waited too long for the browser and ends";
    finish(std::unexpected(SignInSessionError{SignInSessionError::canceledLogin}));
}
