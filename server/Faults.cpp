/*
 * Turns a fault's text form into a Fault: fixed names are matched whole, while "error-event=" and
 * "status=" carry a value after the sign. Matching is case-sensitive, and text that fits no form
 * gives nullopt.
 */
#include "server/Faults.h"

#include <charconv>

std::optional<Fault> Fault::parse(std::string_view text)
{
    if (text == "stall")
        return Fault{Kind::stall};
    if (text == "drop")
        return Fault{Kind::drop};
    if (text == "unauthorized-once")
        return Fault{Kind::unauthorizedOnce};
    if (text == "non-json-error")
        return Fault{Kind::nonJsonError};
    if (text == "error-event")
        return Fault{Kind::errorEvent, 0, "upstream"};
    // The prefix is 12 characters long, so a bare "error-event=" with no code is refused.
    if (text.starts_with("error-event=") && text.size() > 12)
        return Fault{Kind::errorEvent, 0, std::string(text.substr(12))};
    if (text == "set-cookie")
        return Fault{Kind::setCookie};
    if (text.starts_with("status=")) {
        // "status=503:upstream" leaves "503:upstream": the colon is at 3, the digits are "503" and
        // the code is "upstream". Without a colon, substr takes the whole rest as digits.
        std::string_view rest = text.substr(7);
        const size_t colon = rest.find(':');
        const std::string_view digits = rest.substr(0, colon);
        int status = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
        // from_chars stops at the first character it cannot use, so the end check is what refuses
        // "50x".
        if (error != std::errc() || end != digits.data() + digits.size() || status < 100 || status > 599 ||
            status == 200)
            return std::nullopt;
        std::optional<std::string> code;
        if (colon != std::string_view::npos)
            code = std::string(rest.substr(colon + 1));
        return Fault{Kind::status, status, std::move(code)};
    }
    return std::nullopt;
}
