#include "server/account/AccountDirectory.h"
#include "server/RequestAuth.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>

using RequestAuth::sameSecret;

namespace {

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1) {
        std::fprintf(stderr, "tovrik-server: no secure random bytes\n");
        std::abort();
    }
    return bytes;
}

std::string base64URL(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

std::string randomToken()
{
    return base64URL(randomBytes(32));
}

bool isBase64URL(const std::string &text)
{
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    }
    return true;
}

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
    if (!document.isArray())
        return std::unexpected(std::string("the users file must hold a JSON array"));
    std::vector<User> users;
    for (const QJsonValue &entry : document.array()) {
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

AccountDirectory::AccountDirectory(std::vector<User> users, Settings settings)
    : settings(std::move(settings)), users(std::move(users)), signingKey(randomBytes(32))
{
}

double AccountDirectory::now() const
{
    if (settings.now)
        return settings.now();
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

const AccountDirectory::User *AccountDirectory::findUser(const std::string &email) const
{
    for (const User &user : users) {
        if (user.email == email)
            return &user;
    }
    return nullptr;
}

bool AccountDirectory::isCodeChallenge(const std::string &text)
{
    return text.size() == 43 && isBase64URL(text);
}

namespace {

// Drops the times that left the window, and keys with none left.
void forgetOld(std::map<std::string, std::vector<double>> &failures, double since)
{
    for (auto entry = failures.begin(); entry != failures.end();) {
        std::erase_if(entry->second, [since](double at) { return at <= since; });
        entry = entry->second.empty() ? failures.erase(entry) : std::next(entry);
    }
}

std::size_t failuresOf(const std::map<std::string, std::vector<double>> &failures, const std::string &key)
{
    const auto found = failures.find(key);
    return found == failures.end() ? 0 : found->second.size();
}

} // namespace

std::expected<const AccountDirectory::User *, AccountDirectory::PasswordRefusal>
AccountDirectory::checkPassword(const std::string &email, const std::string &password,
                                const std::string &address)
{
    std::lock_guard lock(mutex);
    const double at = now();
    forgetOld(accountFailures, at - settings.attemptWindow);
    forgetOld(addressFailures, at - settings.attemptWindow);
    // Refused before the password is looked at: a guesser learns nothing while held back.
    if (failuresOf(accountFailures, email) >= std::size_t(settings.failuresPerAccount) ||
        failuresOf(addressFailures, address) >= std::size_t(settings.failuresPerAddress))
        return std::unexpected(PasswordRefusal::tooManyAttempts);
    const User *user = findUser(email);
    if (!user || !sameSecret(user->password, password)) {
        accountFailures[email].push_back(at);
        addressFailures[address].push_back(at);
        return std::unexpected(PasswordRefusal::wrong);
    }
    accountFailures.erase(email);
    return user;
}

std::expected<AccountDirectory::SignedIn, AccountDirectory::PasswordRefusal>
AccountDirectory::signInWithPassword(const std::string &email, const std::string &password,
                                     const std::string &state, const std::string &codeChallenge,
                                     const std::string &address)
{
    if (state.empty() || !isCodeChallenge(codeChallenge))
        return std::unexpected(PasswordRefusal::wrong);
    const auto user = checkPassword(email, password, address);
    if (!user)
        return std::unexpected(user.error());
    SignedIn signedIn{randomToken(), randomToken()};
    std::lock_guard lock(mutex);
    // Expired codes and sessions are dropped as new ones are made, so no table grows without end.
    const double at = now();
    std::erase_if(codes, [at](const auto &entry) { return entry.second.expiry <= at; });
    std::erase_if(browserSessions, [at](const auto &entry) { return entry.second.expiry <= at; });
    codes[signedIn.code] = PendingCode{(*user)->email, state, codeChallenge, at + settings.codeLifetime};
    browserSessions[signedIn.browserToken] = Session{(*user)->email, at + settings.browserSessionLifetime};
    return signedIn;
}

std::expected<AccountDirectory::Exchanged, AccountDirectory::Refusal>
AccountDirectory::exchange(const std::string &code, const std::string &state, const std::string &codeVerifier)
{
    std::lock_guard lock(mutex);
    const auto found = codes.find(code);
    if (found == codes.end())
        return std::unexpected(Refusal{404, "INVALID_CODE"});
    const PendingCode pending = found->second;
    codes.erase(found);
    if (pending.expiry <= now())
        return std::unexpected(Refusal{404, "INVALID_CODE"});
    if (!sameSecret(pending.state, state))
        return std::unexpected(Refusal{400, "STATE_MISMATCH"});
    if (codeVerifier.size() < 43 || codeVerifier.size() > 128 ||
        !sameSecret(s256(codeVerifier), pending.codeChallenge))
        return std::unexpected(Refusal{400, "INVALID_CODE_VERIFIER"});
    const std::string session = randomToken();
    const double at = now();
    std::erase_if(sessions, [at](const auto &entry) { return entry.second.expiry <= at; });
    sessions[session] = Session{pending.email, at + settings.sessionLifetime};
    return Exchanged{session, pending.email};
}

std::optional<AccountDirectory::User> AccountDirectory::liveUser(const std::map<std::string, Session> &table,
                                                                 const std::string &token) const
{
    const auto found = table.find(token);
    if (found == table.end() || found->second.expiry <= now())
        return std::nullopt;
    const User *user = findUser(found->second.email);
    return user ? std::optional<User>(*user) : std::nullopt;
}

std::optional<AccountDirectory::User> AccountDirectory::sessionUser(const std::string &sessionToken) const
{
    std::lock_guard lock(mutex);
    return liveUser(sessions, sessionToken);
}

void AccountDirectory::signOut(const std::string &sessionToken)
{
    std::lock_guard lock(mutex);
    sessions.erase(sessionToken);
}

std::string AccountDirectory::sign(const std::string &signingInput) const
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), signingKey.constData(), signingKey.size(),
         reinterpret_cast<const unsigned char *>(signingInput.data()), signingInput.size(), mac, &length);
    return base64URL(QByteArray(reinterpret_cast<const char *>(mac), int(length)));
}

// A JSON Web Token signed with this run's own key; "sid" ties it to the session that asked for
// it, so a sign-out also ends its access tokens.
std::optional<std::string> AccountDirectory::issueAccessToken(const std::string &sessionToken)
{
    const auto user = sessionUser(sessionToken);
    if (!user)
        return std::nullopt;
    const std::string header = base64URL(R"({"alg":"HS256","typ":"JWT"})");
    const double issued = now();
    const QJsonObject claims{{"sub", QString::fromStdString(user->email)},
                             {"access", QString::fromStdString(user->access)},
                             {"iat", qint64(issued)},
                             {"exp", qint64(issued + settings.accessTokenLifetime)},
                             {"sid", QString::fromStdString(s256(sessionToken))}};
    const std::string payload = base64URL(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const std::string input = header + "." + payload;
    return input + "." + sign(input);
}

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
    if (!sameSecret(sign(token.substr(0, last)), token.substr(last + 1)))
        return false;
    const QJsonObject claims = claimsOf(token);
    const double at = now();
    if (claims.value("exp").toDouble() <= at)
        return false;
    const std::string sid = claims.value("sid").toString().toStdString();
    std::lock_guard lock(mutex);
    for (const auto &[session, entry] : sessions) {
        if (entry.expiry > at && sameSecret(s256(session), sid))
            return true;
    }
    return false;
}

std::expected<std::string, AccountDirectory::PasswordRefusal>
AccountDirectory::startBrowserSession(const std::string &email, const std::string &password,
                                      const std::string &address)
{
    const auto user = checkPassword(email, password, address);
    if (!user)
        return std::unexpected(user.error());
    const std::string token = randomToken();
    std::lock_guard lock(mutex);
    const double at = now();
    std::erase_if(browserSessions, [at](const auto &entry) { return entry.second.expiry <= at; });
    browserSessions[token] = Session{(*user)->email, at + settings.browserSessionLifetime};
    return token;
}

std::optional<AccountDirectory::User> AccountDirectory::browserUser(const std::string &browserToken) const
{
    std::lock_guard lock(mutex);
    return liveUser(browserSessions, browserToken);
}
