// Feeds arbitrary bytes to the sign-in callback channel's reading, as any process of the user may
// send them, arriving in pieces as a socket delivers them. Reading them may not crash; what the
// program takes is one line, within the channel's bound, and only when a whole line came.
// fuzz-core-sources: Tovrik/account/CallbackChannel.cpp
#include "Tovrik/account/CallbackChannel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets how many bytes each arrival brings: 1, 2, 4, ... up to the whole bound.
    const qsizetype piece = qsizetype(1) << (data[0] % 14);
    const QByteArrayView bytes(data + 1, qsizetype(size - 1));
    using Kind = CallbackChannel::Message::Kind;
    CallbackChannel::Message message;
    qsizetype arrived = 0;
    // The channel reads again after each arrival, from everything that came so far.
    while (message.kind == Kind::incomplete && arrived < bytes.size()) {
        arrived = std::min(bytes.size(), arrived + piece);
        message = CallbackChannel::messageIn(bytes.first(arrived));
    }
    const QByteArrayView seen = bytes.first(arrived);
    const bool wholeLine = seen.indexOf('\n') >= 0;
    switch (message.kind) {
    case Kind::incomplete:
        if (wholeLine || seen.size() > CallbackChannel::maxCallbackBytes)
            std::abort();
        break;
    case Kind::oversized:
        if (seen.size() <= CallbackChannel::maxCallbackBytes)
            std::abort();
        break;
    case Kind::handOver:
        if (!wholeLine || seen.size() > CallbackChannel::maxCallbackBytes)
            std::abort();
        break;
    case Kind::callback:
        if (!wholeLine || seen.size() > CallbackChannel::maxCallbackBytes ||
            message.url.contains(QLatin1Char('\n')) ||
            message.url.size() >= CallbackChannel::maxCallbackBytes)
            std::abort();
        break;
    }
    return 0;
}
