/*
 * Plays back prepared replies in place of a server and hands out prepared tokens in place of an
 * account. Each request is recorded and takes the next reply, whose lines are then read one at a
 * time. Bodies report back to the transport that made them, so it must outlive them.
 */
#include "ScriptedTransport.h"

namespace {

class ScriptedLines : public HttpLines
{
public:
    ScriptedLines(ScriptedTransport &owner, ScriptedTransport::Reply reply)
        : owner(owner), reply(std::move(reply))
    {
    }
    // Counts a body given up early: lines were left, or the scripted failure was never delivered.
    // Reading every line without asking for the end is not counted.
    ~ScriptedLines() override
    {
        if (next_ < reply.lines.size() || (reply.bodyFailure && !failed))
            ++owner.replyBodiesDropped;
    }

    QCoro::Task<std::expected<std::optional<QByteArray>, NetworkError>> next() override
    {
        if (next_ < reply.lines.size()) {
            ++owner.linesRead;
            co_return std::optional<QByteArray>(reply.lines[next_++]);
        }
        if (reply.bodyFailure) {
            failed = true;
            co_return std::unexpected(*reply.bodyFailure);
        }
        co_return std::optional<QByteArray>();
    }

private:
    ScriptedTransport &owner;
    ScriptedTransport::Reply reply;
    qsizetype next_ = 0;
    bool failed = false;
};

} // namespace

TovrikServerModel::Transport ScriptedTransport::transport()
{
    return [this](HttpRequest request,
                  CancelToken) -> QCoro::Task<std::expected<TovrikServerModel::Response, NetworkError>> {
        requests.append(request);
        if (replies.isEmpty())
            co_return std::unexpected(NetworkError{NetworkError::Kind::other, "no scripted reply left"});
        Reply reply = replies.takeFirst();
        if (reply.sendFailure)
            co_return std::unexpected(*reply.sendFailure);
        const qint64 status = reply.status;
        co_return TovrikServerModel::Response{status,
                                              std::make_unique<ScriptedLines>(*this, std::move(reply))};
    };
}

QList<QByteArray> event(const QByteArray &name, const QByteArray &data)
{
    return {"event: " + name, "data: " + data, ""};
}

QCoro::Task<std::expected<QString, AccessTokenError>> FakeAccount::accessToken(double)
{
    ++tokenRequests;
    if (failure)
        co_return std::unexpected(*failure);
    // A new token is taken only when the cache is empty, so forgetAccessToken() moves on to the
    // next one. With none left, the result is an empty string.
    if (cached.isEmpty() && !tokens.isEmpty())
        cached = tokens.takeFirst();
    co_return cached;
}

void FakeAccount::forgetAccessToken()
{
    ++forgets;
    cached.clear();
}
