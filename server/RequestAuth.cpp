#include "server/RequestAuth.h"

#include <openssl/crypto.h>

namespace RequestAuth {

std::string bearerOf(const httplib::Request &request)
{
    const std::string value = request.get_header_value("Authorization");
    static const std::string prefix = "Bearer ";
    if (value.size() <= prefix.size() || value.compare(0, prefix.size(), prefix) != 0)
        return {};
    return value.substr(prefix.size());
}

bool sameSecret(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace RequestAuth
