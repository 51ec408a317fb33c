#pragma once

#include <QByteArray>
#include <QString>

namespace tamlo {

// The desktop's secret store (the Secret Service on Linux): small secrets
// kept under a service name and an account name. Calls block until the store
// answers, so call them off the main thread where a prompt may appear.
//
// Callers must tell "there is no such secret" (NotFound) apart from "the store
// could not answer" (Locked, Unavailable, Failed): only the first may lead to a new
// secret being made, otherwise data sealed with the old one would be lost.
class SecretStore
{
public:
    enum class Status {
        Ok,
        NotFound,    // the store answered and holds no such item
        Locked,      // the store is locked, or the person refused access
        Unavailable, // no store is running or reachable
        Failed,      // any other error
    };

    struct ReadResult
    {
        Status status = Status::Failed;
        QByteArray secret;
        QString errorText;
    };

    struct WriteResult
    {
        Status status = Status::Failed;
        QString errorText;
    };

    virtual ~SecretStore() = default;

    virtual ReadResult read(const QString &service, const QString &account) = 0;
    virtual WriteResult write(const QString &service, const QString &account, const QByteArray &secret) = 0;
    // Removing an item that does not exist reports NotFound.
    virtual WriteResult remove(const QString &service, const QString &account) = 0;
};

} // namespace tamlo
