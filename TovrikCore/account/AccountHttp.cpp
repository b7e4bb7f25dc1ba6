#include "TovrikCore/account/AccountHttp.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &[key, existing] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            existing = value;
            return;
        }
    }
    headers.append({name, value});
}

namespace {

QNetworkRequest toNetworkRequest(const HttpRequest &request)
{
    QNetworkRequest out(request.url);
    for (const auto &[name, value] : request.headers)
        out.setRawHeader(name, value);
    out.setTransferTimeout(request.timeoutMs);
    // A redirect could carry the bearer token to another host; the account never follows one.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return out;
}

} // namespace

AccountTransport networkTransport(QNetworkAccessManager *session)
{
    QPointer<QNetworkAccessManager> guarded(session);
    return [guarded](HttpRequest request) -> QCoro::Task<std::expected<HttpReply, NetworkFailure>> {
        if (!guarded)
            co_return std::unexpected(NetworkFailure{QNetworkReply::OperationCanceledError, QString()});
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
            guarded->sendCustomRequest(toNetworkRequest(request), request.method, request.body),
            [](QNetworkReply *r) { r->deleteLater(); });
        co_await reply.get();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            if (reply->error() != QNetworkReply::NoError)
                co_return std::unexpected(NetworkFailure{reply->error(), reply->errorString()});
            co_return HttpReply{0, reply->readAll()};
        }
        co_return HttpReply{status.toInt(), reply->readAll()};
    };
}
