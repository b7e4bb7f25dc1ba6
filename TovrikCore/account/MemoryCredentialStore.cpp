/*
 * Holds the token in one optional guarded by one mutex, so load, save and remove may run on
 * different threads; the token is lost when the object is destroyed.
 */
#include "TovrikCore/account/MemoryCredentialStore.h"

QCoro::Task<std::expected<std::optional<QString>, CredentialStoreFailure>> MemoryCredentialStore::load()
{
    QMutexLocker locker(&m_lock);
    co_return std::optional<QString>(m_value); // a copy: QCoro moves from a returned lvalue
}

QCoro::Task<std::expected<void, CredentialStoreFailure>> MemoryCredentialStore::save(QString token)
{
    QMutexLocker locker(&m_lock);
    m_value = std::move(token);
    co_return {};
}

QCoro::Task<std::expected<void, CredentialStoreFailure>> MemoryCredentialStore::remove()
{
    QMutexLocker locker(&m_lock);
    m_value.reset();
    co_return {};
}
