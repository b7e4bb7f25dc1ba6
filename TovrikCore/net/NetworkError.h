#pragma once

#include <QNetworkReply>
#include <QString>

// Why a request got no complete answer, in the cases the user is told apart: no network or no
// server, a server that went quiet, a connection that broke while the reply came in.
struct NetworkError
{
    enum class Kind {
        offline,                // no network to reach the server over (unreachable, no route)
        refused,                // the server's host refused the connection: nothing listens there
        hostNotFound,           // the server's name does not resolve
        timedOut,               // nothing arrived for longer than the request's idle time-out
        connectionLost,         // the connection broke before the reply was complete
        secureConnectionFailed, // the TLS handshake failed or the certificate was refused
        replyTooLarge,          // the reply is larger than the client is willing to hold
        cancelled,              // the caller cancelled the request
        other,                  // any other failure of the HTTP layer
    };

    Kind kind = Kind::other;
    QString detail; // the HTTP layer's own words, for log lines; never shown to the user

    // A short English description for log lines.
    QString description() const;

    // The nearest reply error of Qt's, for code that speaks in those: TimeoutError for a time-out
    // and OperationCanceledError only for a cancellation; ProtocolFailure for a reply too large.
    QNetworkReply::NetworkError code() const;

    friend bool operator==(const NetworkError &a, const NetworkError &b) { return a.kind == b.kind; }
};
