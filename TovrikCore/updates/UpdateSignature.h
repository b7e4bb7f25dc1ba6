#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The Ed25519 check of a release archive against the public key the program was built with.
namespace UpdateSignature {

// The raw 32-byte key from its base64 text; none when the text is not one.
std::optional<QByteArray> publicKey(const QString &base64);

// Whether `signature` (64 bytes) signs exactly `data` under `publicKey` (32 raw bytes).
bool verify(const QByteArray &publicKey, const QByteArray &data, const QByteArray &signature);

} // namespace UpdateSignature
