#pragma once

#include "server/http/HttpLimits.h"

#include <cstddef>
#include <string>
#include <string_view>

// The first look at a request, before any handler and before any credential is checked: is its
// head complete, and may its body be read? Only bodies with a Content-Length within the limit
// are read; a chunked or otherwise framed body is refused unread, since its size is unknown
// until it has been taken in.
struct RequestHead
{
    enum class Verdict {
        incomplete, // more bytes are needed
        complete,   // the head is in: read `contentLength` more bytes, then serve
        refused,    // answer `status` with `code` and close the connection
    };

    Verdict verdict = Verdict::incomplete;
    std::size_t headLength = 0;    // bytes of the head in the buffer, blank line included
    std::size_t contentLength = 0; // bytes of body after the head
    bool expectsContinue = false;  // "Expect: 100-continue": the client waits before its body
    // The head as the HTTP layer gets it: the request line and the headers, without "Expect"
    // (answered here), ending in the blank line.
    std::string forwardedHead;

    int status = 0;
    std::string code;
    std::string message;

    static RequestHead read(std::string_view buffer, const HttpLimits &limits);
};
