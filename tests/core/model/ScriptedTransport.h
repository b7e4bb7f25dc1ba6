#pragma once

#include "TovrikCore/model/AccountCredentials.h"
#include "TovrikCore/model/TovrikServerModel.h"

#include <QList>

// Answers the model's requests from a script, one reply per request, and keeps the requests.
class ScriptedTransport
{
public:
    struct Reply
    {
        Reply(qint64 status = 200, QList<QByteArray> lines = {}, std::optional<NetworkError> sendFailure = {},
              std::optional<NetworkError> bodyFailure = {})
            : status(status), lines(std::move(lines)), sendFailure(std::move(sendFailure)),
              bodyFailure(std::move(bodyFailure))
        {
        }

        qint64 status = 200;
        QList<QByteArray> lines;
        std::optional<NetworkError> sendFailure; // the transport fails before any reply
        std::optional<NetworkError> bodyFailure; // reading fails after the lines
    };

    QList<Reply> replies;
    QList<HttpRequest> requests;
    int linesRead = 0;
    int replyBodiesDropped = 0; // replies whose lines were dropped before their end

    TovrikServerModel::Transport transport();
};

// The body lines of one event, its "event" line first.
QList<QByteArray> event(const QByteArray &name, const QByteArray &data);

// An account that hands out the given tokens one after the other, caching the current one.
class FakeAccount : public AccessTokenSource
{
public:
    QStringList tokens;
    std::optional<AccessTokenError> failure;
    QString cached;
    int tokenRequests = 0;
    int forgets = 0;
    int prefetches = 0;

    QCoro::Task<std::expected<QString, AccessTokenError>> accessToken(double minimumValidity) override;
    void forgetAccessToken() override;
    void prefetchAccessToken() override { ++prefetches; }
};
