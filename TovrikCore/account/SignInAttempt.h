#pragma once

#include <QString>
#include <QUrl>

// One browser sign-in between its two steps: the caller keeps it, the account keeps nothing.
struct SignInAttempt
{
    QUrl url; // the login page to open
    QString state;
    QString codeVerifier;
    QString redirectURI;

    bool operator==(const SignInAttempt &) const = default;
};
