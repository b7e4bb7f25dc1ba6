// Feeds arbitrary bytes as the body of the sign-in code exchange, which needs no token, and
// hands what parses to the account directory. None may crash, and no made-up code is accepted.
// fuzz-links: TovrikServerLib
#include "server/account/AccountDirectory.h"
#include "server/account/TokenExchange.h"
#include "tests/support/TemporaryAccounts.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TemporaryAccounts accounts({{"ana@example.com", "right", "tester"}});
    AccountDirectory &directory = *accounts.directory;
    const auto exchange = TokenExchange::parse(std::string(reinterpret_cast<const char *>(data), size));
    if (exchange && directory.exchange(exchange->token, exchange->state, exchange->codeVerifier))
        std::abort();
    return 0;
}
