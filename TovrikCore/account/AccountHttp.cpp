#include "TovrikCore/account/AccountHttp.h"

namespace {

// The account's replies are small JSON records; anything larger is not one of them.
constexpr qint64 maxAccountReply = qint64(64) << 10;

} // namespace

AccountTransport sessionTransport(HttpSession *session)
{
    return [session](HttpRequest request) -> QCoro::Task<std::expected<HttpResponse, NetworkError>> {
        HttpSession &through = session ? *session : HttpSession::shared();
        co_return co_await through.send(std::move(request), CancelToken(), maxAccountReply);
    };
}
