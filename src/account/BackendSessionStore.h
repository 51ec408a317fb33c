#pragma once

#include "backend/BackendSession.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tamlo {

class SecretStore;
class SerialQueue;

// Keeps the backend client's sign-in session in the secret store (never in a plain
// file): one item per backend, under the service kService and the backend's host
// and port as account. Secret-store calls may block on a prompt, so they run on a
// worker thread of this object, one at a time in request order; a load therefore
// sees every save requested before it.
class BackendSessionStore
{
public:
    static const QString kService; // "com.tamlo.auth.session"

    BackendSessionStore(SecretStore &secrets, const QUrl &backend);
    // Finishes the saves still queued.
    ~BackendSessionStore();

    // The account name of a backend's item.
    static QString accountFor(const QUrl &backend);

    // The stored session, handed to completion on context's thread; nothing when
    // there is none, it cannot be read or it does not decode. context must outlive
    // this store (its owner), since the worker posts to it.
    void load(QObject *context, std::function<void(std::optional<BackendSession>)> completion);

    // Stores the session, or removes the item when there is none. Returns at once.
    void save(const std::optional<BackendSession> &session);

    // Waits until every queued call has run (for tests and termination).
    void flush();

private:
    SecretStore &m_secrets;
    const QString m_account;
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace tamlo
