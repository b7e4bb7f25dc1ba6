// Saves a session token through the secret store and says whether that worked (exit 0) or
// failed (exit 1); with "keep" the token stays stored. Used to see what the store does where no Secret
// Service runs.
#include "Tovrik/account/KeychainCredentialStore.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    KeychainCredentialStore store(QStringLiteral("app.tovrik.Tovrik"), QStringLiteral("http://127.0.0.1:1"));
    const auto saved = QCoro::waitFor(store.save(QStringLiteral("probe-session")));
    if (!saved) {
        std::printf("failed: %s\n", qPrintable(saved.error().text));
        return 1;
    }
    if (!QCoreApplication::arguments().contains(QStringLiteral("keep")))
        QCoro::waitFor(store.remove());
    return 0;
}
