#pragma once

#include "platform/SecretStore.h"

#include <QHash>
#include <QMutex>

#include <optional>

namespace tamlo::test {

// An in-memory secret store. failWith() makes every call answer with that status
// (a locked or missing keyring) until cleared, without touching what is stored.
class MemorySecretStore final : public SecretStore
{
public:
    ReadResult read(const QString &service, const QString &account) override;
    WriteResult write(const QString &service, const QString &account, const QByteArray &secret) override;
    WriteResult remove(const QString &service, const QString &account) override;

    void failWith(std::optional<Status> status);
    bool contains(const QString &service, const QString &account) const;
    int writeCount() const;
    // Calls of read(), answered or not.
    int readCount() const;
    // Calls of remove(), answered or not.
    int removeCount() const;

private:
    static QString key(const QString &service, const QString &account) { return service + u'\x1f' + account; }

    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_items;
    std::optional<Status> m_failure;
    int m_reads = 0;
    int m_writes = 0;
    int m_removes = 0;
};

} // namespace tamlo::test
