/*
 * Keeps secrets in a hash keyed by service and account joined with a unit separator, all under one
 * mutex so every thread sees one state. A status set by failWith() answers read, write and remove
 * before the hash is touched; the counters let tests check how often each call was made.
 */
#include "MemorySecretStore.h"

namespace tamlo::test {

SecretStore::ReadResult MemorySecretStore::read(const QString &service, const QString &account)
{
    QMutexLocker locker(&m_mutex);
    // Counted before the failure check, so failed reads count too.
    ++m_reads;
    if (m_failure)
        return {*m_failure, {}, QStringLiteral("scripted failure")};
    const auto it = m_items.constFind(key(service, account));
    if (it == m_items.constEnd())
        return {Status::NotFound, {}, {}};
    return {Status::Ok, *it, {}};
}

SecretStore::WriteResult MemorySecretStore::write(const QString &service, const QString &account,
                                                  const QByteArray &secret)
{
    QMutexLocker locker(&m_mutex);
    if (m_failure)
        return {*m_failure, QStringLiteral("scripted failure")};
    m_items.insert(key(service, account), secret);
    // Counted only after the secret is stored, unlike reads and removes.
    ++m_writes;
    return {Status::Ok, {}};
}

SecretStore::WriteResult MemorySecretStore::remove(const QString &service, const QString &account)
{
    QMutexLocker locker(&m_mutex);
    ++m_removes;
    if (m_failure)
        return {*m_failure, QStringLiteral("scripted failure")};
    // An absent key gives NotFound rather than Ok.
    if (m_items.remove(key(service, account)) == 0)
        return {Status::NotFound, {}};
    return {Status::Ok, {}};
}

void MemorySecretStore::failWith(std::optional<Status> status)
{
    QMutexLocker locker(&m_mutex);
    // nullopt clears the scripted failure; stored items are unchanged either way.
    m_failure = status;
}

bool MemorySecretStore::contains(const QString &service, const QString &account) const
{
    QMutexLocker locker(&m_mutex);
    return m_items.contains(key(service, account));
}

int MemorySecretStore::writeCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_writes;
}

int MemorySecretStore::readCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_reads;
}

int MemorySecretStore::removeCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_removes;
}

} // namespace tamlo::test
