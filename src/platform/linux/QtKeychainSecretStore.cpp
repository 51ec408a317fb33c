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
#include <QDBusServiceWatcher>
#include <QDBusVariant>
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
#include <vector>

#include <dlfcn.h>

namespace tamlo {

namespace {

const QString kSecretsService = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kSecretsInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Our own calls to the Secret Service (a search, a lock state): a keyring that does not
// answer them in this time is left to qtkeychain, whose job then says what is wrong.
constexpr int kSecretsCallTimeoutMs = 5000;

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
    bool gaveUp = false; // the caller stopped waiting: a job that has not started yet never does
    JobOutcome outcome;

    void finish(JobOutcome answer)
    {
        std::lock_guard lock(mutex);
        if (done)
            return;
        outcome = std::move(answer);
        done = true;
        finished.notify_all();
    }
    bool waitedFor()
    {
        std::lock_guard lock(mutex);
        return !gaveUp;
    }
};

QDBusMessage callSecrets(const QDBusConnection &bus, const QString &path, const QString &interface,
                         const QString &method, const QVariantList &arguments, int timeoutMs = kSecretsCallTimeoutMs)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kSecretsService, path, interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, timeoutMs);
}

// What a job needs unlocked before it may start: the locked collections, none when it
// can start at once. Asked on the keyring thread.
using LockedNow = std::function<QList<QDBusObjectPath>()>;

// The unlock prompt of this process, on the keyring thread. qtkeychain runs one job at
// a time, and a job whose collection is locked waits on libsecret's unlock prompt for
// as long as that stays open: every later job waits behind it, and so every later
// call, also once the collection has been unlocked another way (the desktop's own
// unlock, another program), which does not end the prompt. So such a job waits here
// instead, outside qtkeychain's queue, on a prompt of our own: it starts once the
// collection is unlocked, whichever way (the collection's "Locked" property is
// watched, and every later call looks again), and is refused when the person dismisses
// the prompt. The prompt is never dismissed from here (gnome-keyring 42 aborts when an
// unlock prompt it shows is dismissed): it stays for the person, and serves every job
// that waits while it is open.
class KeyringUnlocker final : public QObject
{
    Q_OBJECT
public:
    struct Job
    {
        std::shared_ptr<JobState> state;
        LockedNow lockedNow;
        std::function<void()> start;
    };

    // Starts the job at once when nothing it needs is locked, otherwise once it is
    // unlocked.
    void run(Job job)
    {
        std::erase_if(m_waiting, [](Job &waiting) { return !waiting.state->waitedFor(); });
        const QList<QDBusObjectPath> locked = job.lockedNow();
        if (locked.isEmpty()) {
            job.start();
            return;
        }
        m_waiting.push_back(std::move(job));
        watch(locked);
        if (m_prompt.isEmpty())
            prompt(locked);
    }

private slots:
    void promptCompleted(const QDBusMessage &message)
    {
        if (message.path() != m_prompt)
            return;
        const bool dismissed = message.arguments().value(0).toBool();
        forgetPrompt();
        review(dismissed ? QStringLiteral("The keyring's unlock prompt was dismissed") : QString());
    }
    void collectionChanged(const QDBusMessage &) { review(); }
    // A prompt of a keyring that went away never completes.
    void serviceChanged()
    {
        forgetPrompt();
        review(QStringLiteral("The keyring went away while it was being unlocked"));
    }

private:
    // A connection of its own: the prompt answers the connection that asked for it, and
    // the default one hands over no signal before the GUI thread's event loop has run,
    // which a quit that waits for the keyring does not.
    QDBusConnection &bus()
    {
        if (!m_bus) {
            m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tamlo-keyring-unlock"));
            m_serviceWatcher =
                new QDBusServiceWatcher(kSecretsService, *m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
            connect(m_serviceWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                    &KeyringUnlocker::serviceChanged);
        }
        return *m_bus;
    }

    void prompt(const QList<QDBusObjectPath> &collections)
    {
        const QDBusMessage unlock = callSecrets(bus(), kSecretsPath, kSecretsInterface, QStringLiteral("Unlock"),
                                                {QVariant::fromValue(collections)});
        if (unlock.type() != QDBusMessage::ReplyMessage || unlock.arguments().size() != 2)
            return review(QStringLiteral("The keyring could not be unlocked: ") + unlock.errorMessage());
        const QString path = qdbus_cast<QDBusObjectPath>(unlock.arguments().at(1)).path();
        if (path == QStringLiteral("/"))
            return review(); // unlocked without asking anyone
        m_prompt = path;
        bus().connect(kSecretsService, m_prompt, kPromptInterface, QStringLiteral("Completed"), this,
                      SLOT(promptCompleted(QDBusMessage)));
        const QDBusMessage shown =
            callSecrets(bus(), m_prompt, kPromptInterface, QStringLiteral("Prompt"), {QString()});
        if (shown.type() != QDBusMessage::ReplyMessage) {
            forgetPrompt();
            review(QStringLiteral("The keyring's unlock prompt could not be shown: ") + shown.errorMessage());
        }
    }

    void forgetPrompt()
    {
        if (m_prompt.isEmpty())
            return;
        bus().disconnect(kSecretsService, m_prompt, kPromptInterface, QStringLiteral("Completed"), this,
                         SLOT(promptCompleted(QDBusMessage)));
        m_prompt.clear();
    }

    void watch(const QList<QDBusObjectPath> &collections)
    {
        for (const QDBusObjectPath &collection : collections) {
            if (m_watched.contains(collection))
                continue;
            m_watched << collection;
            bus().connect(kSecretsService, collection.path(), kPropertiesInterface, QStringLiteral("PropertiesChanged"),
                          this, SLOT(collectionChanged(QDBusMessage)));
        }
    }

    // Starts the jobs that wait for a collection unlocked now. Without a prompt the
    // others are refused (with why, or as still locked): nothing would unlock them.
    void review(const QString &refusal = {})
    {
        std::vector<Job> waiting = std::exchange(m_waiting, {});
        for (Job &job : waiting) {
            if (!job.state->waitedFor())
                continue; // the next call looks again
            if (job.lockedNow().isEmpty())
                job.start();
            else
                m_waiting.push_back(std::move(job));
        }
        if (!m_prompt.isEmpty())
            return;
        for (Job &job : std::exchange(m_waiting, {}))
            job.state->finish({QKeychain::AccessDenied,
                               refusal.isEmpty() ? QStringLiteral("The keyring stayed locked") : refusal,
                               {}});
        for (const QDBusObjectPath &collection : std::exchange(m_watched, {}))
            bus().disconnect(kSecretsService, collection.path(), kPropertiesInterface,
                             QStringLiteral("PropertiesChanged"), this, SLOT(collectionChanged(QDBusMessage)));
    }

    std::optional<QDBusConnection> m_bus;
    QDBusServiceWatcher *m_serviceWatcher = nullptr;
    QString m_prompt; // the unlock prompt that is open; empty when none
    QList<QDBusObjectPath> m_watched;
    std::vector<Job> m_waiting;
};

// The one thread on which qtkeychain runs in this process (see the header).
class KeyringThread
{
public:
    KeyringThread()
    {
        m_thread.setObjectName(QStringLiteral("tamlo-keyring"));
        m_unlocker->moveToThread(&m_thread);
        m_thread.start();
    }

    ~KeyringThread()
    {
        m_thread.quit();
        m_thread.wait();
    }

    QThread &thread() { return m_thread; }
    // Where every job starts.
    KeyringUnlocker &unlocker() { return *m_unlocker; }

private:
    QThread m_thread;
    // Left to the end of the process: its D-Bus connections must not be undone after
    // the application object and the bus connection have gone.
    KeyringUnlocker *m_unlocker = new KeyringUnlocker;
};

KeyringThread &keyringThread()
{
    static KeyringThread thread;
    return thread;
}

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

// lockedNow: what the job needs unlocked first (KeyringUnlocker).
std::optional<JobOutcome> runJob(const JobFactory &makeJob, LockedNow lockedNow, std::chrono::milliseconds timeout)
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
    const auto start = [state, makeJob] {
        QKeychain::Job *job = makeJob();
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, job, [state](QKeychain::Job *finishedJob) {
            JobOutcome outcome;
            outcome.error = finishedJob->error();
            outcome.errorText = finishedJob->errorString();
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finishedJob))
                outcome.data = read->binaryData();
            state->finish(std::move(outcome));
        });
        job->start();
    };
    KeyringUnlocker &unlocker = keyringThread().unlocker();
    QMetaObject::invokeMethod(
        &unlocker, [&unlocker, job = KeyringUnlocker::Job{state, std::move(lockedNow), start}] { unlocker.run(job); },
        Qt::QueuedConnection);

    std::unique_lock lock(state->mutex);
    if (!state->finished.wait_for(lock, timeout, [&] { return state->done || waits().abandoned; }) || !state->done) {
        state->gaveUp = true;
        return std::nullopt;
    }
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

// The items of qtkeychain's Secret Service schema ("org.qt.keychain") for this service
// and account: those that can be read, and those in a locked collection.
struct FoundItems
{
    QList<QDBusObjectPath> unlocked;
    QList<QDBusObjectPath> locked;
};
std::optional<FoundItems> searchItems(const QString &service, const QString &account, int timeoutMs)
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    // The attributes that schema writes.
    QMap<QString, QString> attributes;
    attributes.insert(QStringLiteral("server"), service);
    attributes.insert(QStringLiteral("user"), account);
    const QDBusMessage reply = callSecrets(QDBusConnection::sessionBus(), kSecretsPath, kSecretsInterface,
                                           QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)}, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return std::nullopt;
    return FoundItems{qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0)),
                      qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1))};
}

// Whether the Secret Service holds an item of qtkeychain's schema for this service and
// account in a locked collection. libsecret reports such an item as "not found" when
// it cannot unlock the collection (no prompt can be shown, or the person dismissed it).
bool lockedItemExists(const QString &service, const QString &account)
{
    if (!sessionBusConnected() || !secretServiceReachable())
        return false;
    const std::optional<FoundItems> found = searchItems(service, account, 10000);
    return found && !found->locked.isEmpty();
}

// Whether qtkeychain keeps its items in the Secret Service that runs on the session bus
// (it is not started for a look at it): on Plasma qtkeychain prefers KWallet while that
// runs.
bool secretServiceInUse()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus || !bus->isServiceRegistered(kSecretsService).value())
        return false;
    if (!qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QStringLiteral("KDE"), Qt::CaseInsensitive))
        return true;
    return !bus->isServiceRegistered(QStringLiteral("org.kde.kwalletd5")).value() &&
           !bus->isServiceRegistered(QStringLiteral("org.kde.kwalletd")).value();
}

// What a read needs unlocked: the collections of the item when no copy of it can be
// read.
QList<QDBusObjectPath> lockedCollectionsOf(const QString &service, const QString &account)
{
    if (!secretServiceInUse())
        return {};
    const std::optional<FoundItems> found = searchItems(service, account, kSecretsCallTimeoutMs);
    if (!found || !found->unlocked.isEmpty())
        return {};
    QList<QDBusObjectPath> collections;
    for (const QDBusObjectPath &item : found->locked) {
        const QDBusObjectPath collection(item.path().section(u'/', 0, -2));
        if (!collections.contains(collection))
            collections << collection;
    }
    return collections;
}

// What a write needs unlocked: the default collection, where qtkeychain stores.
QList<QDBusObjectPath> lockedDefaultCollection()
{
    if (!secretServiceInUse())
        return {};
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage alias =
        callSecrets(bus, kSecretsPath, kSecretsInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty())
        return {};
    const auto collection = qdbus_cast<QDBusObjectPath>(alias.arguments().at(0));
    if (collection.path() == QStringLiteral("/"))
        return {};
    const QDBusMessage locked = callSecrets(bus, collection.path(), kPropertiesInterface, QStringLiteral("Get"),
                                            {kCollectionInterface, QStringLiteral("Locked")});
    if (locked.type() != QDBusMessage::ReplyMessage || locked.arguments().isEmpty() ||
        !qdbus_cast<QDBusVariant>(locked.arguments().at(0)).variant().toBool())
        return {};
    return {collection};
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
        [service, account] { return lockedCollectionsOf(service, account); }, m_timeout);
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
        lockedDefaultCollection, m_timeout);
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
        [service, account] { return lockedCollectionsOf(service, account); }, m_timeout);
    if (!outcome)
        return {Status::Locked, unansweredText()};
    const Mapped mapped = mapError(*outcome, service, account);
    if (mapped.status != Status::Ok && mapped.status != Status::NotFound)
        TAMLO_DEBUG(QStringLiteral("[Keyring] Delete failed: ") + mapped.text);
    return {mapped.status, mapped.text};
}

} // namespace tamlo

#include "QtKeychainSecretStore.moc"
