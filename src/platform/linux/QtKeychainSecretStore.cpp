#include "platform/linux/QtKeychainSecretStore.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QMap>
#include <QScopeGuard>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include <dlfcn.h>

namespace tamlo {

namespace {

const QString kSecretsService = QStringLiteral("org.freedesktop.secrets");

// The one thread on which qtkeychain runs in this process (see the header).
class KeyringThread
{
public:
    KeyringThread()
    {
        m_thread.setObjectName(QStringLiteral("tamlo-keyring"));
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }

    ~KeyringThread()
    {
        m_thread.quit();
        m_thread.wait();
    }

    QThread &thread() { return m_thread; }
    QObject &context() { return m_context; }

private:
    QThread m_thread;
    QObject m_context;
};

KeyringThread &keyringThread()
{
    static KeyringThread thread;
    return thread;
}

struct JobOutcome
{
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QByteArray data;
};

// What the caller waits on; shared with the job, which may outlive a timed-out call.
struct JobState
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    JobOutcome outcome;
};

// Calls still waiting, so that quitting can stop the waits; and whether it has.
struct Waits
{
    std::mutex mutex;
    std::set<std::shared_ptr<JobState>> waiting;
    std::atomic<bool> abandoned = false;
};

Waits &waits()
{
    static Waits instance;
    return instance;
}

using JobFactory = std::function<QKeychain::Job *()>;

std::optional<JobOutcome> runJob(const JobFactory &makeJob, std::chrono::milliseconds timeout)
{
    auto state = std::make_shared<JobState>();
    {
        std::lock_guard lock(waits().mutex);
        if (waits().abandoned)
            return std::nullopt;
        waits().waiting.insert(state);
    }
    const auto forget = qScopeGuard([state] {
        std::lock_guard lock(waits().mutex);
        waits().waiting.erase(state);
    });
    QMetaObject::invokeMethod(
        &keyringThread().context(),
        [state, makeJob] {
            QKeychain::Job *job = makeJob();
            job->setAutoDelete(true);
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [state](QKeychain::Job *finishedJob) {
                JobOutcome outcome;
                outcome.error = finishedJob->error();
                outcome.errorText = finishedJob->errorString();
                if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finishedJob))
                    outcome.data = read->binaryData();
                std::lock_guard lock(state->mutex);
                state->outcome = std::move(outcome);
                state->done = true;
                state->finished.notify_all();
            });
            job->start();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(state->mutex);
    if (!state->finished.wait_for(lock, timeout, [&] { return state->done || waits().abandoned; }) || !state->done)
        return std::nullopt;
    return state->outcome;
}

bool sessionBusConnected()
{
    return QDBusConnection::sessionBus().isConnected();
}

bool secretServiceReachable()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    if (bus->isServiceRegistered(kSecretsService).value())
        return true;
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kSecretsService);
}

// Whether the Secret Service holds an item of qtkeychain's schema for this service and
// account in a locked collection. libsecret reports such an item as "not found" when
// it cannot unlock the collection (no prompt can be shown, or the person dismissed it).
bool lockedItemExists(const QString &service, const QString &account)
{
    if (!sessionBusConnected() || !secretServiceReachable())
        return false;
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage call =
        QDBusMessage::createMethodCall(kSecretsService, QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // The attributes qtkeychain's Secret Service schema ("org.qt.keychain") writes.
    QMap<QString, QString> attributes;
    attributes.insert(QStringLiteral("server"), service);
    attributes.insert(QStringLiteral("user"), account);
    call << QVariant::fromValue(attributes);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return false;
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    return !locked.isEmpty();
}

struct Mapped
{
    SecretStore::Status status;
    QString text;
};

Mapped mapError(const JobOutcome &outcome, const QString &service, const QString &account)
{
    using Status = SecretStore::Status;
    switch (outcome.error) {
    case QKeychain::NoError:
        return {Status::Ok, {}};
    case QKeychain::EntryNotFound:
        if (lockedItemExists(service, account))
            return {Status::Locked, QStringLiteral("The keyring that holds the item is locked")};
        return {Status::NotFound, {}};
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return {Status::Locked, outcome.errorText};
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return {Status::Unavailable, outcome.errorText};
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    // libsecret reports a vanished service as a plain error.
    if (!sessionBusConnected() || !secretServiceReachable())
        return {Status::Unavailable, outcome.errorText};
    return {Status::Failed, outcome.errorText};
}

// Nothing when the call can go ahead; the answer to give otherwise.
std::optional<Mapped> precondition()
{
    using Status = SecretStore::Status;
    if (!QCoreApplication::instance())
        return Mapped{Status::Unavailable, QStringLiteral("No application object: the keyring cannot be reached")};
    if (QThread::currentThread() == &keyringThread().thread())
        return Mapped{Status::Failed, QStringLiteral("Keyring call made on the keyring thread")};
    if (!sessionBusConnected())
        return Mapped{Status::Unavailable, QStringLiteral("No D-Bus session bus")};
    return std::nullopt;
}

// Why a call got no answer: the wait ran out, or the program stopped waiting as it ends.
QString unansweredText()
{
    return waits().abandoned ? QStringLiteral("The program ended before the keyring answered")
                             : QStringLiteral("The keyring did not answer in time");
}

// GLib (2.74 on Debian 12) can deadlock when one thread registers a GIO D-Bus type while
// another builds a class that needs it: the keyring thread's first Secret Service call
// (libsecret's service is a D-Bus proxy) against the network monitor's GLib backend
// starting on the GUI thread, each waiting for the other's lock for good. Registering
// the two shared types once, on the thread that makes the store and before either
// starts, leaves nothing to race. GIO stays loaded; the keyring loads it anyway.
void prepareGioTypes()
{
    static const bool prepared = [] {
        void *gio = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
        if (!gio)
            return false;
        using GetType = unsigned long (*)();
        for (const char *name : {"g_dbus_connection_get_type", "g_dbus_proxy_get_type"}) {
            if (const auto getType = reinterpret_cast<GetType>(::dlsym(gio, name)))
                getType();
        }
        return true;
    }();
    Q_UNUSED(prepared);
}

} // namespace

void QtKeychainSecretStore::abandonWaits()
{
    waits().abandoned = true;
    std::lock_guard lock(waits().mutex);
    for (const std::shared_ptr<JobState> &state : waits().waiting) {
        std::lock_guard stateLock(state->mutex);
        state->finished.notify_all();
    }
}

QtKeychainSecretStore::QtKeychainSecretStore(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
{
    prepareGioTypes();
}

SecretStore::ReadResult QtKeychainSecretStore::read(const QString &service, const QString &account)
{
    if (const auto refused = precondition())
        return {refused->status, {}, refused->text};
    const auto outcome = runJob(
        [service, account] {
            auto *job = new QKeychain::ReadPasswordJob(service);
            job->setKey(account);
            return job;
        },
        m_timeout);
    if (!outcome)
        return {Status::Locked, {}, unansweredText()};
    const Mapped mapped = mapError(*outcome, service, account);
    if (mapped.status != Status::Ok && mapped.status != Status::NotFound)
        TAMLO_DEBUG(QStringLiteral("[Keyring] Read failed: ") + mapped.text);
    return {mapped.status, mapped.status == Status::Ok ? outcome->data : QByteArray(), mapped.text};
}

SecretStore::WriteResult QtKeychainSecretStore::write(const QString &service, const QString &account,
                                                      const QByteArray &secret)
{
    if (const auto refused = precondition())
        return {refused->status, refused->text};
    const auto outcome = runJob(
        [service, account, secret] {
            auto *job = new QKeychain::WritePasswordJob(service);
            job->setKey(account);
            job->setBinaryData(secret);
            return job;
        },
        m_timeout);
    if (!outcome)
        return {Status::Locked, unansweredText()};
    Mapped mapped = mapError(*outcome, service, account);
    // A write never answers "not found"; if it does, it did not store anything.
    if (mapped.status == Status::NotFound)
        mapped.status = Status::Failed;
    if (mapped.status != Status::Ok)
        TAMLO_DEBUG(QStringLiteral("[Keyring] Write failed: ") + mapped.text);
    return {mapped.status, mapped.text};
}

SecretStore::WriteResult QtKeychainSecretStore::remove(const QString &service, const QString &account)
{
    // The Secret Service does not say whether a deletion found anything, so look first.
    const ReadResult existing = read(service, account);
    if (existing.status != Status::Ok)
        return {existing.status, existing.errorText};
    const auto outcome = runJob(
        [service, account] {
            auto *job = new QKeychain::DeletePasswordJob(service);
            job->setKey(account);
            return job;
        },
        m_timeout);
    if (!outcome)
        return {Status::Locked, unansweredText()};
    const Mapped mapped = mapError(*outcome, service, account);
    if (mapped.status != Status::Ok && mapped.status != Status::NotFound)
        TAMLO_DEBUG(QStringLiteral("[Keyring] Delete failed: ") + mapped.text);
    return {mapped.status, mapped.text};
}

} // namespace tamlo
