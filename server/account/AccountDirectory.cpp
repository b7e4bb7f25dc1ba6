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

std::optional<std::string> AccountDirectory::signInWithPassword(const std::string &email,
                                                                const std::string &password,
                                                                const std::string &state,
                                                                const std::string &codeChallenge)
{
    const User *user = findUser(email);
    if (!user || !sameSecret(user->password, password) || state.empty() || !isCodeChallenge(codeChallenge))
        return std::nullopt;
    const std::string code = randomToken();
    std::lock_guard lock(mutex);
    // Expired codes are dropped as new ones are made, so the table cannot grow without end.
    const double at = now();
    std::erase_if(codes, [at](const auto &entry) { return entry.second.expiry <= at; });
    codes[code] = PendingCode{user->email, state, codeChallenge, at + settings.codeLifetime};
    return code;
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
    sessions[session] = pending.email;
    return Exchanged{session, pending.email};
}

std::optional<AccountDirectory::User> AccountDirectory::sessionUser(const std::string &sessionToken) const
{
    std::lock_guard lock(mutex);
    const auto found = sessions.find(sessionToken);
    if (found == sessions.end())
        return std::nullopt;
    const User *user = findUser(found->second);
    return user ? std::optional<User>(*user) : std::nullopt;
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

bool AccountDirectory::acceptsAccessToken(const std::string &token) const
{
    const size_t first = token.find('.');
    const size_t last = token.rfind('.');
    if (first == std::string::npos || first == last)
        return false;
    if (!sameSecret(sign(token.substr(0, last)), token.substr(last + 1)))
        return false;
    const QJsonObject claims =
        QJsonDocument::fromJson(
            QByteArray::fromBase64(QByteArray::fromStdString(token.substr(first + 1, last - first - 1)),
                                   QByteArray::Base64UrlEncoding))
            .object();
    if (claims.value("exp").toDouble() <= now())
        return false;
    const std::string sid = claims.value("sid").toString().toStdString();
    std::lock_guard lock(mutex);
    for (const auto &[session, email] : sessions) {
        if (sameSecret(s256(session), sid))
            return true;
    }
    return false;
}

std::optional<std::string> AccountDirectory::startBrowserSession(const std::string &email,
                                                                 const std::string &password)
{
    const User *user = findUser(email);
    if (!user || !sameSecret(user->password, password))
        return std::nullopt;
    const std::string token = randomToken();
    std::lock_guard lock(mutex);
    browserSessions[token] = user->email;
    return token;
}

std::optional<AccountDirectory::User> AccountDirectory::browserUser(const std::string &browserToken) const
{
    std::lock_guard lock(mutex);
    const auto found = browserSessions.find(browserToken);
    if (found == browserSessions.end())
        return std::nullopt;
    const User *user = findUser(found->second);
    return user ? std::optional<User>(*user) : std::nullopt;
}
