/*
 * Copies printable ASCII as it is and escapes the rest; maxLength counts input bytes, so the
 * result can be over four times as long.
 */
#include "server/LogText.h"

std::string logText(std::string_view text, std::size_t maxLength)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::min(text.size(), maxLength) + 8);
    for (const char c : text.substr(0, maxLength)) {
        // Where char is signed, a byte such as 0xe9 would be negative and index outside the
        // digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xf];
        }
    }
    if (text.size() > maxLength)
        out += "...";
    return out;
}
