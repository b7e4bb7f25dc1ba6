#pragma once

#include "TovrikCore/net/NetworkError.h"
#include "TovrikCore/runtime/CancelToken.h"

#include "TovrikCore/net/ExpectedTask.h"
#include <QByteArray>
#include <QList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// Looks a header up by name, ignoring case; the first one when there are several.
std::optional<QByteArray> findHeader(const HttpHeaders &headers, QByteArrayView name);

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers; // sent in this order
    QByteArray body;
    double timeout = 20.0; // seconds the transfer may stay idle before it fails with `timedOut`

    std::optional<QByteArray> header(QByteArrayView name) const { return findHeader(headers, name); }
    // Replaces the value of a header in place, or appends the header.
    void setHeader(const QByteArray &name, const QByteArray &value);
};

// A reply read whole.
struct HttpResponse
{
    qint64 status = 0; // 0 when the reply is not an HTTP reply
    HttpHeaders headers;
    QByteArray body;

    std::optional<QByteArray> header(QByteArrayView name) const { return findHeader(headers, name); }
};

// The body of a reply that is read as it arrives, one line at a time. Destroying it before the
// end stops the transfer quietly.
class HttpLines
{
public:
    virtual ~HttpLines() = default;
    // The next line without its line end ("\n" or "\r\n"); none once the body has ended.
    virtual QCoro::Task<std::expected<std::optional<QByteArray>, NetworkError>> next() = 0;
};

// A reply whose headers have arrived and whose body is still coming.
struct HttpStream
{
    qint64 status = 0;
    HttpHeaders headers;
    std::unique_ptr<HttpLines> lines;
};

// The program's one HTTP session: the text model, the account and the metrics all send through
// it, so that they share connections. It keeps no cookies and sends none, caches nothing, follows
// no redirect (a redirect is returned as the reply it is), and gives every request an idle
// time-out and the user's "Accept-Language". Everything runs on the main thread's event loop.
class HttpSession
{
public:
    // The most a reply read whole may hold, and the longest line a streamed reply may send.
    static constexpr qint64 maxBodySize = qint64(1) << 20;
    static constexpr qint64 maxLineLength = qint64(1) << 20;

    // Where "Accept-Language" comes from when a request does not set it itself.
    using LanguageSource = std::function<QStringList()>;

    explicit HttpSession(LanguageSource languages = {});
    ~HttpSession();
    HttpSession(const HttpSession &) = delete;
    HttpSession &operator=(const HttpSession &) = delete;

    // The program's session, made on first use and kept for the life of the process.
    static HttpSession &shared();

    // Sends a request and reads the whole reply, at most `maxBody` bytes of it (more fails with
    // `replyTooLarge`). A non-2xx status is a reply like any other, not a failure.
    QCoro::Task<std::expected<HttpResponse, NetworkError>> send(HttpRequest request, CancelToken cancel = {},
                                                                qint64 maxBody = maxBodySize);

    // Sends a request and returns once the reply's headers have arrived; the body follows line by
    // line. Cancelling aborts the transfer, whether the caller is waiting for headers or lines.
    QCoro::Task<std::expected<HttpStream, NetworkError>> open(HttpRequest request, CancelToken cancel = {});

    // Returns once every request sent so far has been handed to the network in whole (the
    // transfer takes a request's body from this thread's event loop), or after `atMost` seconds.
    QCoro::Task<> untilSent(double atMost);

    QNetworkAccessManager &manager();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
