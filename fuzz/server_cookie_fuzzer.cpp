// Feeds arbitrary text as a Cookie header. None may crash; a value found is part of the header
// and came after the cookie's name.
// fuzz-links: TovrikServerLib
#include "server/RequestAuth.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string header(reinterpret_cast<const char *>(data), size);
    const std::string value = RequestAuth::cookieValue(header, "tovrik_browser");
    if (!value.empty() && header.find("tovrik_browser=" + value) == std::string::npos)
        std::abort();
    return 0;
}
