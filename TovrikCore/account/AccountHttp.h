#pragma once

#include "TovrikCore/account/AccountError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <expected>
#include <functional>

class QNetworkAccessManager;

// One request of the account, as built by `Account::request`; the transport sends it.
struct HttpRequest
{
    QUrl url;
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers; // in the order they were set
    QByteArray body;
    int timeoutMs = 20000;

    // The header's value, or a null array when it is not set. Names compare case-insensitively.
    QByteArray header(const QByteArray &name) const;
    void setHeader(const QByteArray &name, const QByteArray &value);
};

// Every status is a reply, 0 included (not an HTTP reply); what it means is the caller's choice.
struct HttpReply
{
    int status = 0;
    QByteArray body;
};

// Performs one request: a reply, or the network's failure when there is none.
using AccountTransport = std::function<QCoro::Task<std::expected<HttpReply, NetworkFailure>>(HttpRequest)>;

// The transport over the program's one HTTP session: no cookies, no disk cache, no redirects
// followed, the request's own transfer time-out. The session must outlive every request.
AccountTransport networkTransport(QNetworkAccessManager *session);
