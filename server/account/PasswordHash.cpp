#include "server/account/PasswordHash.h"
#include "server/RequestAuth.h"

#include <QByteArray>
#include <QList>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

constexpr const char *scheme = "pbkdf2-sha256";
constexpr int saltBytes = 16;
constexpr int hashBytes = 32;
// Past this a stored hash is refused rather than spending minutes on one check.
constexpr int mostIterations = 10'000'000;

QByteArray derive(const std::string &password, const QByteArray &salt, int iterations)
{
    // May start uninitialized because the derivation either fills all 32 bytes or the function
    // throws.
    QByteArray out(hashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), hashBytes,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

QByteArray encode(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

std::string PasswordHash::make(const std::string &password, int iterations)
{
    QByteArray salt(saltBytes, Qt::Uninitialized);
    // A fresh salt for each call gives two accounts with the same password different stored texts.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), saltBytes) != 1)
        throw std::runtime_error("no secure random bytes");
    return std::string(scheme) + "$" + std::to_string(iterations) + "$" + encode(salt).toStdString() + "$" +
           encode(derive(password, salt, iterations)).toStdString();
}

bool PasswordHash::matches(const std::string &password, const std::string &stored)
{
    // Base64url never contains '$', so well-formed text splits into exactly four parts: scheme,
    // iterations, salt, hash.
    const QList<QByteArray> parts = QByteArray::fromStdString(stored).split('$');
    if (parts.size() != 4 || parts[0] != scheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // Checked before deriving, since this number sets how long the derivation runs; text that is
    // not a number fails here too.
    if (!ok || iterations < 1 || iterations > mostIterations)
        return false;
    // With this flag a stray character makes the decoding fail; without it, it would be skipped
    // and another salt used.
    const auto salt = QByteArray::fromBase64Encoding(parts[2], QByteArray::Base64UrlEncoding |
                                                                   QByteArray::AbortOnBase64DecodingErrors);
    if (!salt)
        return false;
    // The stored hash is compared in its encoded form and never decoded, so a damaged one simply
    // does not match.
    return RequestAuth::sameSecret(encode(derive(password, *salt, iterations)).toStdString(),
                                   parts[3].toStdString());
}

void PasswordHash::spendOneCheck(int iterations)
{
    // The time depends on the iteration count, so it resembles a real check when the stored hashes
    // use the same count.
    derive("", QByteArray(saltBytes, '\0'), iterations);
}
