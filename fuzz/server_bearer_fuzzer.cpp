// Feeds arbitrary text as a bearer token: the Authorization header's reading, the claims of an
// access token and the directory's check. None may crash, and no token the directory did not sign is
// accepted.
// fuzz-links: TovrikServerLib
#include "server/RequestAuth.h"
#include "server/account/AccountDirectory.h"
#include "tests/support/TemporaryAccounts.h"

#include <httplib.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TemporaryAccounts accounts({{"ana@example.com", "right", "tester"}});
    AccountDirectory &directory = *accounts.directory;
    const std::string text(reinterpret_cast<const char *>(data), size);
    httplib::Request request;
    request.set_header("Authorization", text);
    const std::string token = RequestAuth::bearerOf(request);
    // The header's value ends at a NUL byte as cpp-httplib reads it (the gate refuses such heads).
    if (!token.empty() && !text.starts_with("Bearer " + token))
        std::abort();
    (void)AccountDirectory::claimsOf(text);
    if (directory.acceptsAccessToken(text) || directory.acceptsAccessToken(token))
        std::abort();
    return 0;
}
