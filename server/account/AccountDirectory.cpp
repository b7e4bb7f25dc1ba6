/*
 * Decides who may sign in and hands out the codes, sessions and access tokens that follow. A
 * password sign-in yields a short-lived code and a browser session; exchange() turns the code into
 * a program session, and issueAccessToken() turns that into a signed token that
 * acceptsAccessToken() checks later. Accounts, sessions, codes, failure counts and the signing key
 * are kept in the AccountStore, which is given only hashes of codes and session tokens. Times are
 * in seconds and come from now(), so one clock rules all lifetimes.
 */
#include "server/account/AccountDirectory.h"
#include "server/RequestAuth.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using RequestAuth::sameSecret;

namespace {

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // Codes and session tokens are made from these bytes, so the process ends rather than hand out
    // guessable ones.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1) {
        std::fprintf(stderr, "tovrik-server: no secure random bytes\n");
        std::abort();
    }
    return bytes;
}

std::string base64URL(const QByteArray &bytes)
{
    // Without padding 32 bytes give 43 characters, all of them usable in a URL as they are.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

std::string randomToken()
{
    return base64URL(randomBytes(32));
}

bool isBase64URL(const std::string &text)
{
    for (char c : text) {
        // isalnum() is undefined for negative values, hence the cast. An empty text passes, so the
        // caller has to check the length.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    }
    return true;
}

// The SHA-256 of a text in base64url, always 43 characters. It serves twice: as the key under
// which codes and session tokens are stored, and as the PKCE "S256" transform in exchange().
// Changing it would orphan the stored sessions and break the clients' challenges.
std::string s256(const std::string &verifier)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
    return base64URL(QByteArray(reinterpret_cast<const char *>(digest), int(length)));
}

bool isAccessLevel(const QString &access)
{
    return access == "waitlist" || access == "tester" || access == "admin" || access == "user";
}

} // namespace

std::expected<std::vector<AccountDirectory::User>, std::string>
AccountDirectory::parseUsers(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Invalid JSON gives a null document, which is no array either, so both get this message.
    if (!document.isArray())
        return std::unexpected(std::string("the users file must hold a JSON array"));
    std::vector<User> users;
    for (const QJsonValue &entry : document.array()) {
        // An entry that is no object reads as an empty one and fails the check below. One bad
        // entry refuses the whole list.
        const QJsonObject object = entry.toObject();
        const QString email = object.value("email").toString();
        const QString password = object.value("password").toString();
        const QString access = object.value("access").toString();
        if (email.isEmpty() || password.isEmpty() || !isAccessLevel(access))
            return std::unexpected(std::string("each user needs \"email\", \"password\" and an \"access\" of "
                                               "waitlist, tester, admin or user"));
        users.push_back({email.toStdString(), password.toStdString(), access.toStdString()});
    }
    return users;
}

AccountDirectory::AccountDirectory(std::shared_ptr<AccountStore> store, Settings settings)
    : store(std::move(store)), settings(std::move(settings))
{
}

void AccountDirectory::seed(const std::vector<User> &users)
{
    for (const User &user : users) {
        const auto stored = store->account(user.email);
        // A user whose password and access are unchanged is not written again, so seeding the same
        // list twice keeps the stored hashes. Accounts missing from the list are left as they are.
        if (stored && stored->access == user.access &&
            PasswordHash::matches(user.password, stored->passwordHash))
            continue;
        store->putAccount(
            {user.email, PasswordHash::make(user.password, settings.passwordIterations), user.access});
    }
}

void AccountDirectory::sweep()
{
    const double at = now();
    // The second value is the start of the failure window, the same cut-off that checkPassword()
    // counts from, so failures that still matter are not given up for dropping.
    store->sweep(at, at - settings.limits.window);
}

double AccountDirectory::now() const
{
    // A clock given in the settings replaces the system's for expiry, holds and token times alike.
    if (settings.now)
        return settings.now();
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

bool AccountDirectory::isCodeChallenge(const std::string &text)
{
    // 43 is the length of an unpadded base64url SHA-256, the form s256() gives, so a challenge of
    // another length could never match a verifier.
    return text.size() == 43 && isBase64URL(text);
}

// The one password check behind both kinds of sign-in, so failures in either count towards the
// same holds. The order matters: count the attempt, apply the hold, look up the account, compare
// the password, and clear the failures only on success.
std::expected<AccountStore::Account, AccountDirectory::PasswordRefusal>
AccountDirectory::checkPassword(const std::string &email, const std::string &password,
                                const std::string &address)
{
    const double at = now();
    const SignInLimits &limits = settings.limits;
    // Held back before the password is looked at: a guesser learns nothing while held.
    const double hold = store->countAttempt(
        email, address, at - limits.window, at,
        [&](SignInLimits::Failures forAccount, SignInLimits::Failures fromAddress) {
            // The account and the address have separate allowances of free failures, and the
            // longer hold wins: 12 s for one and 30 s for the other hold the attempt for 30 s.
            return std::max(limits.holdLeft(forAccount, limits.freeFailuresPerAccount, at),
                            limits.holdLeft(fromAddress, limits.freeFailuresPerAddress, at));
        });
    // Rounded up, so 0.2 s left is reported as 1 and a caller is never told to wait 0 seconds.
    if (hold > 0)
        return std::unexpected(
            PasswordRefusal{PasswordRefusal::Reason::tooManyAttempts, int(std::ceil(hold))});
    const auto account = store->account(email);
    if (!account) {
        // An unknown email spends a password check as well and gets the same refusal as a wrong
        // password, so neither the answer nor its timing should tell which emails have accounts.
        PasswordHash::spendOneCheck(settings.passwordIterations);
        return std::unexpected(PasswordRefusal{});
    }
    if (!PasswordHash::matches(password, account->passwordHash))
        return std::unexpected(PasswordRefusal{});
    // The attempt was counted as a failure before the check; the right password takes it back,
    // with the earlier ones from this address. Those of the address over all accounts stay.
    store->clearFailures(email, address);
    return *account;
}

std::string AccountDirectory::startSession(AccountStore::SessionKind kind, const std::string &email,
                                           double lifetime)
{
    // The caller gets the only copy of the token. The store receives its hash, from which the
    // token cannot be recovered.
    const std::string token = randomToken();
    store->addSession(kind, s256(token), email, now() + lifetime);
    return token;
}

std::expected<AccountDirectory::SignedIn, AccountDirectory::PasswordRefusal>
AccountDirectory::signInWithPassword(const std::string &email, const std::string &password,
                                     const std::string &state, const std::string &codeChallenge,
                                     const std::string &address)
{
    // Tested before checkPassword(), so a malformed request neither counts as a failed attempt nor
    // costs a password hash.
    if (state.empty() || !isCodeChallenge(codeChallenge))
        return std::unexpected(PasswordRefusal{});
    const auto account = checkPassword(email, password, address);
    if (!account)
        return std::unexpected(account.error());
    // Ended codes and sessions are dropped as new ones are made, so no table grows without end.
    sweep();
    const std::string code = randomToken();
    // The state and the challenge are stored with the code, because exchange() has to compare them
    // with what the program presents later.
    store->addCode(s256(code), {account->email, state, codeChallenge, now() + settings.codeLifetime});
    return SignedIn{code, startSession(AccountStore::SessionKind::browser, account->email,
                                       settings.browserSessionLifetime)};
}

std::expected<AccountDirectory::Exchanged, AccountDirectory::Refusal>
AccountDirectory::exchange(const std::string &code, const std::string &state, const std::string &codeVerifier)
{
    const auto pending = store->takeCode(s256(code));
    // Unknown and expired codes get the same answer. A code whose expiry equals the current time
    // has already ended.
    if (!pending || pending->expiry <= now())
        return std::unexpected(Refusal{404, "INVALID_CODE"});
    if (!sameSecret(pending->state, state))
        return std::unexpected(Refusal{400, "STATE_MISMATCH"});
    // 43 to 128 characters is the length PKCE allows for a verifier. Its hash must equal the
    // challenge given at sign-in, so a code alone, without the verifier behind it, opens no
    // session.
    if (codeVerifier.size() < 43 || codeVerifier.size() > 128 ||
        !sameSecret(s256(codeVerifier), pending->codeChallenge))
        return std::unexpected(Refusal{400, "INVALID_CODE_VERIFIER"});
    return Exchanged{
        startSession(AccountStore::SessionKind::program, pending->email, settings.sessionLifetime),
        pending->email};
}

// Looks a session up by its token's hash within one kind. sessionUser() and browserUser() differ
// only in the kind they pass, which keeps a browser token from being asked for as a program
// session.
std::optional<AccountDirectory::Member> AccountDirectory::liveMember(AccountStore::SessionKind kind,
                                                                     const std::string &token) const
{
    if (token.empty())
        return std::nullopt;
    const auto account = store->sessionAccount(kind, s256(token), now());
    return account ? std::optional<Member>(Member{account->email, account->access}) : std::nullopt;
}

std::optional<AccountDirectory::Member> AccountDirectory::sessionUser(const std::string &sessionToken) const
{
    return liveMember(AccountStore::SessionKind::program, sessionToken);
}

void AccountDirectory::signOut(const std::string &sessionToken)
{
    if (!sessionToken.empty())
        store->removeSession(AccountStore::SessionKind::program, s256(sessionToken));
}

// HMAC-SHA256 over the text with the store's key. The same input and key give the same result,
// which is how acceptsAccessToken() verifies a token; if the store returned another key, the
// tokens issued before would fail.
std::string AccountDirectory::sign(const std::string &signingInput) const
{
    const QByteArray key = store->signingKey();
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()),
         reinterpret_cast<const unsigned char *>(signingInput.data()), signingInput.size(), mac, &length);
    return base64URL(QByteArray(reinterpret_cast<const char *>(mac), int(length)));
}

// A JSON Web Token signed with the store's key; "sid", the session token's hash as the store
// keeps it, ties it to the session that asked for it, so a sign-out also ends its access tokens.
std::optional<std::string> AccountDirectory::issueAccessToken(const std::string &sessionToken)
{
    const auto user = sessionUser(sessionToken);
    if (!user)
        return std::nullopt;
    const std::string header = base64URL(R"({"alg":"HS256","typ":"JWT"})");
    const double issued = now();
    // The casts drop fractions: issued at 1000.7 with a lifetime of 900, "iat" is 1000 and "exp"
    // 1900, so a token can end up to a second early but not late.
    const QJsonObject claims{{"sub", QString::fromStdString(user->email)},
                             {"access", QString::fromStdString(user->access)},
                             {"iat", qint64(issued)},
                             {"exp", qint64(issued + settings.accessTokenLifetime)},
                             {"sid", QString::fromStdString(s256(sessionToken))}};
    const std::string payload = base64URL(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const std::string input = header + "." + payload;
    return input + "." + sign(input);
}

// Decodes the middle part without checking the signature, so the claims mean nothing until the
// caller has verified the token. Fewer than two dots or unreadable JSON give an empty object.
QJsonObject AccountDirectory::claimsOf(const std::string &token)
{
    const std::size_t first = token.find('.');
    const std::size_t last = token.rfind('.');
    if (first == std::string::npos || first == last)
        return {};
    return QJsonDocument::fromJson(
               QByteArray::fromBase64(QByteArray::fromStdString(token.substr(first + 1, last - first - 1)),
                                      QByteArray::Base64UrlEncoding))
        .object();
}

bool AccountDirectory::acceptsAccessToken(const std::string &token) const
{
    const std::size_t first = token.find('.');
    const std::size_t last = token.rfind('.');
    if (first == std::string::npos || first == last)
        return false;
    // Splits at the last dot: for "h.p.s" it signs "h.p" and compares the result with "s". The
    // header's "alg" is never consulted, so a token cannot choose how it is checked.
    if (!sameSecret(sign(token.substr(0, last)), token.substr(last + 1)))
        return false;
    const QJsonObject claims = claimsOf(token);
    const double at = now();
    // A missing or non-numeric "exp" reads as 0 and counts as expired.
    if (claims.value("exp").toDouble() <= at)
        return false;
    const std::string sid = claims.value("sid").toString().toStdString();
    // "sid" is already the hash, so it goes to the store without s256(). This lookup ends a token
    // before its "exp" once the session is gone.
    return !sid.empty() && store->sessionAccount(AccountStore::SessionKind::program, sid, at).has_value();
}

std::expected<std::string, AccountDirectory::PasswordRefusal>
AccountDirectory::startBrowserSession(const std::string &email, const std::string &password,
                                      const std::string &address)
{
    // Needs no state or challenge, unlike signInWithPassword(), as no code is made for a program
    // here.
    const auto account = checkPassword(email, password, address);
    if (!account)
        return std::unexpected(account.error());
    sweep();
    return startSession(AccountStore::SessionKind::browser, account->email, settings.browserSessionLifetime);
}

std::optional<AccountDirectory::Member> AccountDirectory::browserUser(const std::string &browserToken) const
{
    return liveMember(AccountStore::SessionKind::browser, browserToken);
}
