/*
 * Sends HTTP requests through one network access manager and hands the replies to coroutines.
 * send() and open() both go through Private::start(), which fills in the language header, issues
 * the request, wraps the reply in a ReplyReader and waits for the headers. send() then drains the
 * body, while open() passes the reader on as the stream's line source. Reply signals and
 * cancellation lead to ReplyReader::wake(), which resumes the waiting coroutine to look at the
 * reply's state again. A separate count of unfinished uploads serves untilSent().
 */
#include "TovrikCore/net/HttpSession.h"

#include "TovrikCore/lang/PreferredLanguages.h"
#include "TovrikCore/net/AcceptLanguage.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <functional>
#include <vector>

namespace {

// A jar that keeps nothing and offers nothing: no cookie of any server ever travels back.
class NoCookies : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// The reply errors that only restate a 4xx or 5xx status: the status and body say it all.
bool restatesStatus(QNetworkReply::NetworkError error)
{
    // These are Qt's own error numbers, not HTTP statuses: a 404 arrives as ContentNotFoundError,
    // 203, and a 500 as InternalServerError, 401.
    const int code = int(error);
    return code == QNetworkReply::AuthenticationRequiredError || (code >= 201 && code <= 299) ||
           code == QNetworkReply::ProtocolInvalidOperationError || (code >= 401 && code <= 499);
}

// The caller passes bodyStarted as true once a status has arrived, even with no body byte read
// yet.
NetworkError::Kind classify(QNetworkReply::NetworkError error, bool bodyStarted)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return NetworkError::Kind::hostNotFound;
    case QNetworkReply::ConnectionRefusedError:
        return NetworkError::Kind::refused;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return NetworkError::Kind::offline;
    case QNetworkReply::UnknownNetworkError:
        return bodyStarted ? NetworkError::Kind::connectionLost : NetworkError::Kind::offline;
    // The transfer time-out ends the reply either way, depending on the Qt version.
    case QNetworkReply::TimeoutError:
    // An abort from stop() also ends the reply with this error, but failureOf() returns the
    // recorded m_failure first, so a cancellation is not taken for a time-out.
    case QNetworkReply::OperationCanceledError:
        return NetworkError::Kind::timedOut;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure:
        return NetworkError::Kind::connectionLost;
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
        return NetworkError::Kind::secureConnectionFailed;
    default:
        return NetworkError::Kind::other;
    }
}

// One reply in flight, watched so a coroutine can wait for its next change (headers, data,
// the end). Owns the reply; destroying it aborts a transfer still running, quietly.
class ReplyReader : public HttpLines
{
public:
    ReplyReader(QNetworkReply *reply, const CancelToken &cancel) : m_reply(reply), m_context(new QObject)
    {
        const auto changed = [this] { wake(); };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, m_context.get(), changed);
        QObject::connect(reply, &QNetworkReply::readyRead, m_context.get(), changed);
        QObject::connect(reply, &QNetworkReply::finished, m_context.get(), changed);
        m_cancel = cancel.onCancel([this] { stop(NetworkError::Kind::cancelled); });
    }

    ~ReplyReader() override
    {
        // Must come before abort(), which emits finished at once: still connected, that signal
        // would resume a coroutine through a reader that is being destroyed.
        m_context.reset(); // no signal reaches this object from here on
        if (m_reply) {
            if (m_reply->isFinished()) {
                m_reply->deleteLater();
            } else if (m_reply->error() == QNetworkReply::NoError) {
                m_reply->abort();
                m_reply->deleteLater();
            } else {
                // A reply that restates an error status (a 401, say) already reported its error;
                // aborting or deleting it now would report a second one. It ends by itself.
                QObject::connect(m_reply, &QNetworkReply::finished, m_reply, &QObject::deleteLater);
            }
        }
    }

    // Waits for the headers (or the end of a reply that failed before them).
    QCoro::Task<std::expected<void, NetworkError>> waitForHeaders()
    {
        // The state is tested before each suspension, so a change that came earlier is not missed,
        // and a wake-up for anything else just goes round again.
        while (!m_failure && !m_reply->isFinished() && !hasStatus())
            co_await Changed{this};
        if (auto failure = failureOf())
            co_return std::unexpected(*failure);
        co_return {};
    }

    qint64 status() const
    {
        return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toLongLong();
    }

    HttpHeaders headers() const
    {
        HttpHeaders result;
        for (const auto &[name, value] : m_reply->rawHeaderPairs())
            result.append({name, value});
        return result;
    }

    QCoro::Task<std::expected<std::optional<QByteArray>, NetworkError>> next() override
    {
        // The order of the steps matters: lines already buffered go out before more is read, and
        // the end counts only once nothing is left to read. A body of "a\r\nb" gives "a", then "b"
        // when the reply finishes, then the empty optional.
        for (;;) {
            if (auto failure = failureOf())
                co_return std::unexpected(*failure);
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                // A line end at index 0 gives an empty line, which is still a value and so differs
                // from the empty optional that marks the end; the test on end keeps the look-back
                // inside the buffer.
                QByteArray line = m_buffer.left(end > 0 && m_buffer[end - 1] == '\r' ? end - 1 : end);
                m_buffer.remove(0, end + 1);
                co_return std::optional<QByteArray>(std::move(line));
            }
            // Only a buffer with no line end in it gets here, so many short lines read at once do
            // not count against the limit. After stop(), the next round returns the failure.
            if (m_buffer.size() > HttpSession::maxLineLength) {
                stop(NetworkError::Kind::replyTooLarge);
                continue;
            }
            if (m_reply->bytesAvailable() > 0) {
                m_buffer += m_reply->read(HttpSession::maxLineLength);
                m_bodyStarted = true;
                continue;
            }
            if (m_reply->isFinished()) {
                if (m_buffer.isEmpty())
                    co_return std::optional<QByteArray>();
                // A last line without a line end is handed out only if the reply ended cleanly or
                // its error restates the status; after a broken connection failureOf() has already
                // returned the failure.
                co_return std::optional<QByteArray>(std::exchange(m_buffer, {}));
            }
            co_await Changed{this};
        }
    }

    QCoro::Task<std::expected<QByteArray, NetworkError>> readAll(qint64 maxBody)
    {
        QByteArray body;
        for (;;) {
            if (auto failure = failureOf())
                co_return std::unexpected(*failure);
            if (m_reply->bytesAvailable() > 0) {
                // Asks for one byte more than may be kept, which tells a full body from one too
                // large: with maxBody 10 and 4 bytes held it reads up to 7, and an 11th byte means
                // failure.
                body += m_reply->read(maxBody + 1 - body.size());
                m_bodyStarted = true;
                if (body.size() > maxBody)
                    stop(NetworkError::Kind::replyTooLarge);
                continue;
            }
            if (m_reply->isFinished())
                co_return body;
            co_await Changed{this};
        }
    }

private:
    // Suspends the coroutine until the next wake(). There is room for one handle, so a second wait
    // on the same reader would overwrite the first; callers must check the state in a loop around
    // it.
    struct Changed
    {
        ReplyReader *reader;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { reader->m_waiter = handle; }
        void await_resume() const noexcept {}
    };

    bool hasStatus() const { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); }

    void wake()
    {
        // The handle is cleared before the resume because the coroutine may wait again and store a
        // new one, which clearing afterwards would lose. It may also destroy this reader, so
        // nothing here touches a member after the resume.
        if (m_waiter)
            std::exchange(m_waiter, {}).resume();
    }

    // Ends the transfer for a reason of our own (cancelled, too large), which then is the failure.
    void stop(NetworkError::Kind kind)
    {
        // The first reason stands: a cancellation after replyTooLarge changes nothing.
        if (m_failure)
            return;
        // Set before abort(), since the coroutine that abort() wakes reads it straight away.
        m_failure = NetworkError{kind, {}};
        if (m_reply && m_reply->isRunning())
            m_reply->abort(); // finishes the reply and wakes the waiter
        else
            wake();
    }

    // A failure of our own comes first. A reply's error counts only once the reply has finished,
    // and not when it merely restates a status, so a 404 passes as an ordinary reply.
    std::optional<NetworkError> failureOf() const
    {
        if (m_failure)
            return m_failure;
        if (!m_reply->isFinished() || m_reply->error() == QNetworkReply::NoError)
            return std::nullopt;
        if (hasStatus() && restatesStatus(m_reply->error()))
            return std::nullopt;
        // Unread data still counts: a reply that failed after its last line was read ends there.
        if (m_reply->bytesAvailable() > 0 || m_buffer.contains('\n'))
            return std::nullopt;
        return NetworkError{classify(m_reply->error(), m_bodyStarted || hasStatus()), m_reply->errorString()};
    }

    // Becomes null if the reply is deleted elsewhere, for instance along with the manager that is
    // its parent.
    QPointer<QNetworkReply> m_reply;
    // The receiver of the reply's signals; deleting it cuts all three connections at once.
    std::unique_ptr<QObject> m_context;
    CancelToken::Registration m_cancel;
    std::coroutine_handle<> m_waiter;
    std::optional<NetworkError> m_failure;
    // Bytes that next() has taken from the reply but not yet returned; readAll() leaves it empty.
    QByteArray m_buffer;
    bool m_bodyStarted = false;
};

} // namespace

std::optional<QByteArray> findHeader(const HttpHeaders &headers, QByteArrayView name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // With several headers of the same name only the first is changed.
    for (auto &[key, current] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            current = value;
            return;
        }
    }
    headers.append({name, value});
}

struct HttpSession::Private
{
    QNetworkAccessManager manager;
    LanguageSource languages;
    // Requests whose body the transfer has not yet written, and who waits for them.
    int unsent = 0;
    std::vector<std::function<void()>> sentWaiters;

    void watchUpload(QNetworkReply *reply)
    {
        ++unsent;
        // Up to three signals can report the same request, so the shared flag lets just the first
        // one lower the count.
        const auto sent = [this, done = std::make_shared<bool>(false)] {
            if (std::exchange(*done, true))
                return;
            // The list is emptied before the calls, since a resumed coroutine may call untilSent()
            // again and add to it during the loop.
            if (--unsent == 0)
                for (const auto &wake : std::exchange(sentWaiters, {}))
                    wake();
        };
        QObject::connect(reply, &QNetworkReply::uploadProgress, &manager, [sent](qint64 done, qint64 total) {
            // Qt reports a total of -1 when the size is unknown, and without the first test 0 >=
            // -1 would pass as sent.
            if (total >= 0 && done >= total)
                sent();
        });
        // A request that fails before its body is written must still lower the count, or
        // untilSent() would always run to its time limit.
        QObject::connect(reply, &QNetworkReply::finished, &manager, sent);
        QObject::connect(reply, &QObject::destroyed, &manager, sent);
    }

    QCoro::Task<std::expected<std::unique_ptr<ReplyReader>, NetworkError>> start(HttpRequest request,
                                                                                 CancelToken cancel)
    {
        if (cancel.isCancelled())
            co_return std::unexpected(NetworkError{NetworkError::Kind::cancelled, {}});
        // The source is asked anew for each request that lacks the header, so a changed preference
        // takes effect without a new session.
        if (!request.header("Accept-Language"))
            request.setHeader("Accept-Language", acceptLanguageHeader(languages()));

        QNetworkRequest outgoing(request.url);
        outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::ManualRedirectPolicy);
        outgoing.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        outgoing.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        outgoing.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        outgoing.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // Seconds become milliseconds, 20.0 giving 20000. The floor of 1 matters because Qt takes
        // 0 as no time-out at all.
        outgoing.setTransferTimeout(std::max(1, int(request.timeout * 1000)));
        for (const auto &[name, value] : request.headers)
            outgoing.setRawHeader(name, value);

        QNetworkReply *reply = nullptr;
        // The match is case-sensitive, and GET and HEAD go out without request.body.
        if (request.method == "GET")
            reply = manager.get(outgoing);
        else if (request.method == "HEAD")
            reply = manager.head(outgoing);
        else if (request.method == "POST")
            reply = manager.post(outgoing, request.body);
        else
            reply = manager.sendCustomRequest(outgoing, request.method, request.body);

        if (!request.body.isEmpty())
            watchUpload(reply);
        // The reader owns the reply from here on, so a failed return below also cleans it up.
        auto reader = std::make_unique<ReplyReader>(reply, cancel);
        // The reply starts its transfer from a call it queued for the event loop, behind whatever
        // the loop already holds (a chip's first paint, say). Its signals are connected now, so
        // that call is delivered at once: the request leaves while the caller's other work waits.
        QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
        const auto headers = co_await reader->waitForHeaders();
        if (!headers)
            co_return std::unexpected(headers.error());
        co_return reader;
    }
};

HttpSession::HttpSession(LanguageSource languages) : d(std::make_unique<Private>())
{
    d->languages = languages ? std::move(languages) : LanguageSource([] { return preferredLanguages(); });
    // Requests made directly on manager() do not pass through start(), so cookies, cache and
    // redirects are also settled here.
    d->manager.setCookieJar(new NoCookies(&d->manager));
    d->manager.setCache(nullptr);
    d->manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Defined here because destroying the unique_ptr needs Private to be a complete type.
HttpSession::~HttpSession() = default;

HttpSession &HttpSession::shared()
{
    static HttpSession *session = new HttpSession; // lives as long as the process
    return *session;
}

QNetworkAccessManager &HttpSession::manager()
{
    return d->manager;
}

QCoro::Task<> HttpSession::untilSent(double atMost)
{
    struct Sent
    {
        Private *d;
        double atMost;
        bool await_ready() const noexcept { return d->unsent == 0; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            // Both the waiter list and the timer hold a copy. Whichever runs second finds the flag
            // set and leaves the handle alone, as the coroutine may be gone by then.
            const auto resume = [handle, resumed = std::make_shared<bool>(false)] {
                if (!std::exchange(*resumed, true))
                    handle.resume();
            };
            // Runs when the count reaches 0, so an upload begun during the wait prolongs it too.
            d->sentWaiters.push_back(resume);
            // Rounds up to whole milliseconds, at least 1: 0.0125 s becomes 13.
            QTimer::singleShot(std::max(1, int(std::ceil(atMost * 1000))), Qt::PreciseTimer, &d->manager,
                               resume);
        }
        void await_resume() const noexcept {}
    };
    co_await Sent{d.get(), atMost};
}

QCoro::Task<std::expected<HttpResponse, NetworkError>> HttpSession::send(HttpRequest request,
                                                                         CancelToken cancel, qint64 maxBody)
{
    auto reader = co_await d->start(std::move(request), cancel);
    if (!reader)
        co_return std::unexpected(reader.error());
    auto body = co_await (*reader)->readAll(maxBody);
    if (!body)
        co_return std::unexpected(body.error());
    co_return HttpResponse{(*reader)->status(), (*reader)->headers(), std::move(*body)};
}

QCoro::Task<std::expected<HttpStream, NetworkError>> HttpSession::open(HttpRequest request,
                                                                       CancelToken cancel)
{
    auto reader = co_await d->start(std::move(request), cancel);
    if (!reader)
        co_return std::unexpected(reader.error());
    // Status and headers are read first, because moving the reader into the stream leaves this
    // pointer null.
    HttpStream stream{(*reader)->status(), (*reader)->headers(), nullptr};
    stream.lines = std::move(*reader);
    co_return stream;
}
