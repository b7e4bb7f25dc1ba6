/*
 * Reads credentials out of request headers and compares secrets; a missing credential and an empty
 * one both come back as an empty string.
 */
#include "server/RequestAuth.h"

#include <openssl/crypto.h>

namespace RequestAuth {

std::string bearerOf(const httplib::Request &request)
{
    const std::string value = request.get_header_value("Authorization");
    static const std::string prefix = "Bearer ";
    // The scheme must be spelled exactly "Bearer ", and at least one character must follow it.
    if (value.size() <= prefix.size() || value.compare(0, prefix.size(), prefix) != 0)
        return {};
    return value.substr(prefix.size());
}

std::string cookieValue(const std::string &header, const std::string &name)
{
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find(';', at);
        if (end == std::string::npos)
            end = header.size();
        std::string pair = header.substr(at, end - at);
        while (!pair.empty() && pair.front() == ' ')
            pair.erase(0, 1);
        // Including the "=" keeps a search for "a" from matching "ab=1".
        if (pair.compare(0, name.size() + 1, name + "=") == 0)
            return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

bool sameSecret(const std::string &a, const std::string &b)
{
    // Lengths are compared first because CRYPTO_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace RequestAuth
