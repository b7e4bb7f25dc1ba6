#pragma once

#include <string>

// Passwords as the account store keeps them: PBKDF2-HMAC-SHA256 with a random salt, written as
// "pbkdf2-sha256$<iterations>$<salt>$<hash>" (base64url), so a stored hash carries its own cost and
// an old one still checks after the cost is raised.
namespace PasswordHash {

// The cost for new hashes: high enough that a stolen database is slow to guess from.
constexpr int defaultIterations = 600'000;

std::string make(const std::string &password, int iterations = defaultIterations);

// Whether `password` is the one `stored` was made from; false for anything malformed.
bool matches(const std::string &password, const std::string &stored);

// Spends the time of one check, for a sign-in whose account does not exist, so the answer's timing
// does not tell which addresses have an account.
void spendOneCheck(int iterations = defaultIterations);

} // namespace PasswordHash
