/*
 * Translates a failure kind in two ways, into an English sentence and into the closest Qt error
 * code. Both switches name every kind and have no default, so a compiler can warn when a new kind
 * is left out; only `other` breaks out to the fallback at the end.
 */
#include "TovrikCore/net/NetworkError.h"

QString NetworkError::description() const
{
    switch (kind) {
    case Kind::offline:
        return QStringLiteral("The server cannot be reached.");
    case Kind::refused:
        return QStringLiteral("The server refused the connection.");
    case Kind::hostNotFound:
        return QStringLiteral("The server's name was not found.");
    case Kind::timedOut:
        return QStringLiteral("The request timed out.");
    case Kind::connectionLost:
        return QStringLiteral("The connection was lost.");
    case Kind::secureConnectionFailed:
        return QStringLiteral("A secure connection to the server failed.");
    case Kind::replyTooLarge:
        return QStringLiteral("The server's reply was too large.");
    case Kind::cancelled:
        return QStringLiteral("The request was cancelled.");
    case Kind::other:
        break;
    }
    // The detail is used for `other` alone; the remaining kinds return a fixed sentence.
    return detail.isEmpty() ? QStringLiteral("The request failed.")
                            : QStringLiteral("The request failed: ") + detail;
}

QNetworkReply::NetworkError NetworkError::code() const
{
    switch (kind) {
    // Two kinds share this code, so the kind cannot be recovered from it; compare `kind` where the
    // difference matters.
    case Kind::offline:
    case Kind::refused:
        return QNetworkReply::ConnectionRefusedError;
    case Kind::hostNotFound:
        return QNetworkReply::HostNotFoundError;
    case Kind::timedOut:
        return QNetworkReply::TimeoutError;
    case Kind::connectionLost:
        return QNetworkReply::RemoteHostClosedError;
    case Kind::secureConnectionFailed:
        return QNetworkReply::SslHandshakeFailedError;
    case Kind::replyTooLarge:
        return QNetworkReply::ProtocolFailure;
    case Kind::cancelled:
        return QNetworkReply::OperationCanceledError;
    case Kind::other:
        break;
    }
    return QNetworkReply::UnknownNetworkError;
}
