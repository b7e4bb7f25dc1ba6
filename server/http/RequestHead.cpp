/*
 * Decides from the bytes received so far whether to wait for more, refuse the request or go on to
 * its body. `read` keeps nothing between calls: while the blank line is missing it returns the
 * default, incomplete result, and a later call scans the longer buffer from its beginning. Once
 * the head is in, its lines are checked in order and copied to `forwardedHead`, and the first
 * broken rule ends the work through `refusal`.
 */
#include "server/http/RequestHead.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <strings.h>

namespace {

RequestHead refusal(int status, const char *code, const char *message)
{
    RequestHead head;
    head.verdict = RequestHead::Verdict::refused;
    head.status = status;
    head.code = code;
    head.message = message;
    return head;
}

bool sameName(std::string_view a, const char *b)
{
    // The view has no terminating zero, so the lengths are compared first; this also keeps a
    // prefix such as "Content" from matching "Content-Length".
    return a.size() == std::char_traits<char>::length(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

bool isTokenChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f)
        return false;
    return std::string_view("\"(),/:;<=>?@[\\]{}").find(c) == std::string_view::npos;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::size_t> decimal(std::string_view text)
{
    // Eighteen digits fit a 64-bit value, so from_chars cannot overflow there and its result goes
    // unchecked. Signs, inner spaces and lists such as "5, 5" give nullopt.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::size_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

RequestHead RequestHead::read(std::string_view buffer, const HttpLimits &limits)
{
    // Empty lines before a request are allowed and skipped.
    std::size_t start = 0;
    while (start < buffer.size() && (buffer[start] == '\r' || buffer[start] == '\n') && start < 8)
        ++start;
    const std::size_t end = buffer.find("\r\n\r\n", start);
    // With a limit of 32,768, a buffer that long without its blank line could only end past the
    // limit, so it is refused now instead of waiting for more. Skipped empty lines do not count.
    if (end == std::string_view::npos || end + 4 - start > limits.maxHeadBytes) {
        if (buffer.size() - start >= limits.maxHeadBytes || (end != std::string_view::npos))
            return refusal(431, "headers_too_large", "the request head is too large");
        return {};
    }

    RequestHead head;
    // Measured from the buffer's first byte, so that skipped empty lines are included;
    // `forwardedHead` leaves them out and may be shorter.
    head.headLength = end + 4;
    std::string_view rest = buffer.substr(start, end + 2 - start); // every line with its CRLF
    const std::size_t lineEnd = rest.find("\r\n");
    const std::string_view requestLine = rest.substr(0, lineEnd);
    rest.remove_prefix(lineEnd + 2);
    // The explicit length 3 keeps the zero byte in the search set. Lines are split at CRLF pairs,
    // so a lone CR or LF would still be inside the line here.
    if (requestLine.empty() || std::count(requestLine.begin(), requestLine.end(), ' ') != 2 ||
        requestLine.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos)
        return refusal(400, "bad_request", "the request line is malformed");
    head.forwardedHead.reserve(head.headLength);
    head.forwardedHead.append(requestLine).append("\r\n");

    std::size_t count = 0;
    std::optional<std::size_t> contentLength;
    while (!rest.empty()) {
        const std::size_t next = rest.find("\r\n");
        const std::string_view line = rest.substr(0, next);
        rest.remove_prefix(next + 2);
        if (++count > limits.maxHeaderCount)
            return refusal(431, "headers_too_large", "the request has too many headers");
        const std::size_t colon = line.find(':');
        // No folded lines and no stray bytes: one header per line, a token before its colon.
        if (colon == std::string_view::npos || colon == 0 ||
            !std::all_of(line.begin(), line.begin() + colon, isTokenChar) ||
            line.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos)
            return refusal(400, "bad_request", "a request header is malformed");
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameName(name, "Transfer-Encoding"))
            return refusal(411, "length_required", "send the body with a Content-Length");
        if (sameName(name, "Content-Length")) {
            const std::optional<std::size_t> length = decimal(value);
            // A repeated header passes when its value agrees: 10 and 10 go on, 10 and 12 are
            // refused, since the body would have two possible ends.
            if (!length || (contentLength && *contentLength != *length))
                return refusal(400, "bad_request", "the Content-Length is not valid");
            contentLength = length;
        }
        if (sameName(name, "Expect") && value.size() == 12 &&
            strncasecmp(value.data(), "100-continue", 12) == 0) {
            head.expectsContinue = true;
            continue;
        }
        head.forwardedHead.append(line).append("\r\n");
    }
    head.forwardedHead.append("\r\n");
    head.contentLength = contentLength.value_or(0);
    if (head.contentLength > limits.maxBodyBytes)
        return refusal(413, "too_large", "the request body is too large");
    head.verdict = Verdict::complete;
    return head;
}
