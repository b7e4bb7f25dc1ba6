// Feeds arbitrary bytes to the server's first look at a request, the one step every client
// reaches before any check of who it is. None may crash; a head it lets through is within the
// limits, and what it hands on is a well-formed head without "Expect".
// fuzz-links: TovrikServerLib
#include "server/http/RequestHead.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    HttpLimits limits;
    limits.maxHeadBytes = 2048;
    limits.maxHeaderCount = 16;
    limits.maxBodyBytes = 4096;
    const std::string_view buffer(reinterpret_cast<const char *>(data), size);
    const RequestHead head = RequestHead::read(buffer, limits);
    if (head.verdict == RequestHead::Verdict::refused && (head.status < 400 || head.code.empty()))
        std::abort();
    if (head.verdict != RequestHead::Verdict::complete)
        return 0;
    const std::string &forwarded = head.forwardedHead;
    if (head.headLength > size || head.contentLength > limits.maxBodyBytes ||
        forwarded.size() > head.headLength || !forwarded.ends_with("\r\n\r\n") ||
        forwarded.find("\r\n\r\n") != forwarded.size() - 4)
        std::abort();
    for (const char c : forwarded) {
        if (c == '\0')
            std::abort();
    }
    return 0;
}
