/*
 * Keeps the backend client's sign-in session as one secret-store item and loads it back. Every
 * secret-store call goes through m_queue, a SerialQueue, so reads, writes and removals run one at
 * a time in request order. load posts its result back to the given context with a queued call,
 * save returns without waiting, and flush blocks the caller until the queue has drained.
 */
#include "account/BackendSessionStore.h"

#include "platform/Log.h"
#include "platform/SecretStore.h"
#include "store/SerialQueue.h"

#include <QMetaObject>

namespace tamlo {

const QString BackendSessionStore::kService = QStringLiteral("com.tamlo.auth.session");

namespace {

QString statusText(SecretStore::Status status)
{
    switch (status) {
    case SecretStore::Status::Ok:
        return QStringLiteral("ok");
    case SecretStore::Status::NotFound:
        return QStringLiteral("not found");
    case SecretStore::Status::Locked:
        return QStringLiteral("locked");
    case SecretStore::Status::Unavailable:
        return QStringLiteral("unavailable");
    case SecretStore::Status::Failed:
        return QStringLiteral("failed");
    }
    // A status outside the listed ones reads as "failed".
    return QStringLiteral("failed");
}

} // namespace

BackendSessionStore::BackendSessionStore(SecretStore &secrets, const QUrl &backend)
    : m_secrets(secrets)
    , m_account(accountFor(backend))
    , m_queue(std::make_unique<SerialQueue>())
{}

BackendSessionStore::~BackendSessionStore() = default;

QString BackendSessionStore::accountFor(const QUrl &backend)
{
    const QString host = backend.host(QUrl::FullyEncoded).toLower();
    // The host is lower-cased, and the port is added only when the URL names one: Api.Host with
    // port 8443 gives "api.host:8443", and without a port just "api.host".
    return backend.port() >= 0 ? host + u':' + QString::number(backend.port()) : host;
}

void BackendSessionStore::load(QObject *context, std::function<void(std::optional<BackendSession>)> completion)
{
    m_queue->async([this, context, completion = std::move(completion)]() {
        const SecretStore::ReadResult read = m_secrets.read(kService, m_account);
        std::optional<BackendSession> session;
        if (read.status == SecretStore::Status::Ok) {
            session = BackendSession::decode(read.secret);
            if (!session)
                TAMLO_DEBUG(QStringLiteral("[Auth] The stored sign-in session does not decode; ignored"));
        } else if (read.status != SecretStore::Status::NotFound) {
            TAMLO_DEBUG(QStringLiteral("[Auth] The stored sign-in session cannot be read: ") + statusText(read.status));
        }
        QMetaObject::invokeMethod(
            context, [completion, session]() { completion(session); }, Qt::QueuedConnection);
    });
}

void BackendSessionStore::save(const std::optional<BackendSession> &session)
{
    // The session is encoded on the caller's thread. The queued call holds only the bytes, or
    // nothing when the item is to be removed.
    const std::optional<QByteArray> bytes = session ? std::optional(session->encode()) : std::nullopt;
    m_queue->async([this, bytes]() {
        const SecretStore::WriteResult result =
            bytes ? m_secrets.write(kService, m_account, *bytes) : m_secrets.remove(kService, m_account);
        // Removing an item that is not there is not reported, since the outcome is the same.
        if (result.status != SecretStore::Status::Ok && !(result.status == SecretStore::Status::NotFound && !bytes))
            TAMLO_DEBUG(QStringLiteral("[Auth] The sign-in session could not be stored: ") + statusText(result.status));
    });
}

void BackendSessionStore::flush()
{
    m_queue->sync([] {});
}

} // namespace tamlo
