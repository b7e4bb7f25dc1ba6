// Feeds arbitrary bytes to every decoder of the account's replies (the code exchange, the
// session check, the access token, the error body) and of an access token's claims. None may
// crash; a record that decodes has its required members.
#include "TovrikCore/account/AccountReplies.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto exchange = AccountExchangeReply::decode(json); exchange && exchange->token.isNull())
        std::abort();
    (void)AccountSession::decode(json);
    if (const auto token = AccountTokenReply::decode(json); token && token->token.isNull())
        std::abort();
    (void)AccountClaims::decode(json);
    (void)AccountAccessClaim::decode(json);
    (void)AccountErrorReply::decode(json);
    return 0;
}
