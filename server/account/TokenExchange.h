#pragma once

#include <optional>
#include <string>

// The body of "POST api/auth/electron/token": the one-time code, the sign-in's state and the
// PKCE verifier, each a JSON string.
struct TokenExchange
{
    std::string token;
    std::string state;
    std::string codeVerifier;

    // None unless the body is a JSON object with all three as strings.
    static std::optional<TokenExchange> parse(const std::string &body);
};
