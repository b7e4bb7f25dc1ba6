#pragma once

#include <httplib.h>

#include <string>

// What every endpoint needs to read a caller's credentials safely.
namespace RequestAuth {

// The token of an "Authorization: Bearer <token>" header; empty without one.
std::string bearerOf(const httplib::Request &request);

// The value of cookie `name` in a "Cookie" header ("a=1; b=2"); empty when it is not there.
std::string cookieValue(const std::string &header, const std::string &name);

// Compares in time that does not depend on where the texts differ.
bool sameSecret(const std::string &a, const std::string &b);

} // namespace RequestAuth
