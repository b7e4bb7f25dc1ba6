// Feeds arbitrary text to the readers of an access token: its payload, its expiry and its access
// claim. A token is outside input (a server or anyone in between may hand over anything); none
// may crash, and a token without a payload has no expiry to serve from.
#include "TovrikCore/account/Account.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString token = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QByteArray> payload = Account::jwtPayload(token);
    const double expiry = Account::tokenExpiry(token);
    (void)Account::accessClaim(token);
    if (std::isnan(expiry))
        std::abort();
    if (!payload && expiry > 0)
        std::abort();
    return 0;
}
