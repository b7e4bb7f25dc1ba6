#pragma once

#include "TovrikCore/account/CredentialStore.h"

#include <QUrl>

// The session token in the desktop's secret store (the Secret Service), one item per
// (service, account): service is the application id, account the server's origin, so each
// server has its own item. There is never a plaintext fallback: without a running Secret
// Service every operation fails and nothing is written anywhere.
class KeychainCredentialStore final : public CredentialStore
{
public:
    KeychainCredentialStore(QString service, QString account);

    // The account attribute for a server: scheme, host and port only ("https://host:8443").
    static QString accountFor(const QUrl &serverURL);

    const QString &service() const { return m_service; }
    const QString &account() const { return m_account; }

    QCoro::Task<std::expected<std::optional<QString>, CredentialStoreFailure>> load() override;
    QCoro::Task<std::expected<void, CredentialStoreFailure>> save(QString token) override;
    QCoro::Task<std::expected<void, CredentialStoreFailure>> remove() override;

private:
    QString m_service;
    QString m_account;
};
