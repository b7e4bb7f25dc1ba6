// Feeds arbitrary bytes as the body of "POST v1/rewrite". None may crash; a refused body says
// why, with the code of its error body.
// fuzz-links: TovrikServerLib
#include "server/RewriteRequest.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string body(reinterpret_cast<const char *>(data), size);
    const auto parsed = parseRewriteRequest(body);
    if (!parsed && parsed.error().code.empty())
        std::abort();
    return 0;
}
