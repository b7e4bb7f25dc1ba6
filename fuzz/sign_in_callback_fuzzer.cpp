// Feeds arbitrary text as the browser's sign-in callback URL, which any program of the user (or
// any web page, through the desktop's URL handler) can make the program receive. None may crash,
// and the one-time code goes to the server only from a callback to the sign-in's own address
// that carries the sign-in's state.
#include "TovrikCore/account/Account.h"
#include "TovrikCore/account/MemoryCredentialStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <cstdint>
#include <cstdlib>

namespace {

const SignInAttempt attempt{QUrl(QStringLiteral("https://tovrik.test/login")), QStringLiteral("St4te-_x"),
                            QStringLiteral("v3rifier-v3rifier-v3rifier-v3rifier-v3rifier"),
                            QStringLiteral("tovrik://auth/callback")};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString callback = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    bool exchanged = false;
    QJsonObject sent;
    Account account(
        QUrl(QStringLiteral("https://tovrik.test/")), std::make_shared<MemoryCredentialStore>(),
        [&](HttpRequest request) -> QCoro::Task<std::expected<HttpResponse, NetworkError>> {
            exchanged = true;
            sent = QJsonDocument::fromJson(request.body).object();
            co_return std::unexpected(NetworkError{NetworkError::Kind::offline, {}});
        },
        [] { return 1'700'000'000.0; }, [](const QByteArray &bytes) { return bytes; });
    // The transport answers at once, so the whole sign-in runs before this call returns.
    (void)account.completeSignIn(callback, attempt);
    if (exchanged) {
        const QStringList states =
            QUrlQuery(QUrl(callback).query()).allQueryItemValues(QStringLiteral("state"), QUrl::FullyDecoded);
        if (!callback.startsWith(attempt.redirectURI) || sent.value("state").toString() != attempt.state ||
            sent.value("token").toString().isEmpty() || !states.contains(attempt.state))
            std::abort();
    }
    return 0;
}
