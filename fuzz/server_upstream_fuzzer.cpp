// Feeds arbitrary bytes as the upstream model's reply to the reading the upstream engine does:
// the first byte picks the status, the second how the body is cut into arriving chunks, the rest
// is the body (an event stream for 200, an error body otherwise). None may crash; every failure
// becomes one of the codes and statuses the client knows; and how the body was cut changes
// nothing of what is read from it.
// fuzz-links: TovrikServerLib
#include "server/engines/UpstreamReply.h"

#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

class Collect : public RewriteOutput
{
public:
    bool delta(const QString &piece) override
    {
        text += piece;
        return true;
    }
    bool cancelled() const override { return false; }
    QString text;
};

struct Read
{
    QString text;
    std::optional<EngineError> failure;
    bool complete = false;
};

// Reads the body in chunks of `piece` bytes, as the engine does while it arrives.
Read readReply(int status, const char *body, size_t size, size_t piece)
{
    Collect output;
    UpstreamReply reply(output);
    reply.setStatus(status);
    bool whole = true;
    for (size_t at = 0; at < size && whole; at += piece)
        whole = reply.feed(body + at, std::min(piece, size - at));
    if (whole)
        reply.finish();
    Read read{output.text, reply.failure(), reply.complete()};
    if (!read.failure && status != 200)
        read.failure = reply.statusFailure();
    return read;
}

void checkKnown(const std::optional<EngineError> &failure)
{
    static const std::set<std::string> codes = {"upstream", "too_long", "rate_limited", "truncated"};
    static const std::set<int> statuses = {413, 429, 502};
    if (failure && (!codes.contains(failure->code) || !statuses.contains(failure->status)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int statuses[] = {200, 200, 200, 200, 400, 401, 413, 429, 500, 502, 503, 404};
    if (size < 2)
        return 0;
    const int status = statuses[data[0] % std::size(statuses)];
    const size_t piece = size_t(1) << (data[1] % 16);
    const char *body = reinterpret_cast<const char *>(data + 2);
    const size_t length = size - 2;

    const Read cut = readReply(status, body, length, piece);
    checkKnown(cut.failure);
    if (piece >= length || length > UpstreamReply::maxLine)
        return 0;
    const Read whole = readReply(status, body, length, length);
    if (whole.text != cut.text || whole.complete != cut.complete ||
        whole.failure.has_value() != cut.failure.has_value() ||
        (whole.failure &&
         (whole.failure->code != cut.failure->code || whole.failure->status != cut.failure->status)))
        std::abort();
    return 0;
}
