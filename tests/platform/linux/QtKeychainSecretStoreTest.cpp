#include "platform/linux/QtKeychainSecretStore.h"

#include "PrivateKeyring.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>

#include <optional>
#include <thread>

#include <dlfcn.h>

using namespace tamlo;
using Status = SecretStore::Status;

namespace {

const QString kService = QStringLiteral("com.tamlo.test");

QDBusMessage callSecretService(const QString &path, const QString &interface, const QString &method,
                               const QVariantList &arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

// Locks the default collection, as a person does with "Lock keyring".
bool lockDefaultCollection()
{
    const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
    const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
    const QDBusMessage alias =
        callSecretService(servicePath, serviceInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty())
        return false;
    const auto collection = qdbus_cast<QDBusObjectPath>(alias.arguments().at(0));
    const QList<QDBusObjectPath> collections = {collection};
    const QDBusMessage locked = callSecretService(servicePath, serviceInterface, QStringLiteral("Lock"),
                                                  QVariantList{QVariant::fromValue(collections)});
    return locked.type() == QDBusMessage::ReplyMessage;
}

class QtKeychainSecretStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::optional<QString> refused = test::PrivateKeyring::start())
            GTEST_SKIP() << "Secret Service integration test skipped: " << refused->toStdString();
    }

    QtKeychainSecretStore m_store;
};

} // namespace

TEST_F(QtKeychainSecretStoreTest, BinarySecretRoundTripsAndMissingItemIsNotFound)
{
    QByteArray key(32, '\0');
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(i * 37 + 200);

    const auto before = m_store.read(kService, QStringLiteral("key"));
    EXPECT_EQ(before.status, Status::NotFound) << before.errorText.toStdString();
    const auto written = m_store.write(kService, QStringLiteral("key"), key);
    ASSERT_EQ(written.status, Status::Ok) << written.errorText.toStdString();
    const auto read = m_store.read(kService, QStringLiteral("key"));
    ASSERT_EQ(read.status, Status::Ok) << read.errorText.toStdString();
    EXPECT_EQ(read.secret, key);
    for (const auto &[service, account] : {std::pair{kService, QStringLiteral("other")},
                                           std::pair{QStringLiteral("com.tamlo.elsewhere"), QStringLiteral("key")}}) {
        const auto missing = m_store.read(service, account);
        EXPECT_EQ(missing.status, Status::NotFound) << account.toStdString() << ": " << missing.errorText.toStdString();
    }
}

TEST_F(QtKeychainSecretStoreTest, WorksFromAThreadWithoutAnEventLoop)
{
    SecretStore::WriteResult written;
    SecretStore::ReadResult read;
    std::thread worker([&] {
        written = m_store.write(kService, QStringLiteral("worker"), QByteArrayLiteral("secret"));
        read = m_store.read(kService, QStringLiteral("worker"));
    });
    worker.join();
    EXPECT_EQ(written.status, Status::Ok);
    EXPECT_EQ(read.status, Status::Ok);
    EXPECT_EQ(read.secret, QByteArrayLiteral("secret"));
}

TEST_F(QtKeychainSecretStoreTest, RemoveReportsWhetherTheItemExisted)
{
    ASSERT_EQ(m_store.write(kService, QStringLiteral("old"), QByteArrayLiteral("v")).status, Status::Ok);
    EXPECT_EQ(m_store.remove(kService, QStringLiteral("old")).status, Status::Ok);
    EXPECT_EQ(m_store.read(kService, QStringLiteral("old")).status, Status::NotFound);
    EXPECT_EQ(m_store.remove(kService, QStringLiteral("old")).status, Status::NotFound);
}

// libsecret answers "not found" for an item in a locked collection; taking that at
// its word would make the caller create a new key and lose every sealed file. Last of
// the keyring cases: the keyring stays locked for the rest of the process.
TEST_F(QtKeychainSecretStoreTest, ItemInALockedKeyringIsLockedNotMissing)
{
    ASSERT_EQ(m_store.write(kService, QStringLiteral("key"), QByteArrayLiteral("v")).status, Status::Ok);
    ASSERT_TRUE(lockDefaultCollection());

    const auto read = m_store.read(kService, QStringLiteral("key"));
    EXPECT_EQ(read.status, Status::Locked) << read.errorText.toStdString();
    EXPECT_NE(m_store.write(kService, QStringLiteral("new"), QByteArrayLiteral("v")).status, Status::Ok);
}

// Without a session bus at all. Runs in a child process, because a process keeps the
// first session bus it connects to.
TEST(QtKeychainSecretStoreNoBus, ChildProcessWithoutSessionBus)
{
    if (qEnvironmentVariable("TAMLO_KEYRING_CHILD") != QStringLiteral("1"))
        GTEST_SKIP() << "runs only inside NoSessionBusIsUnavailable";
    QtKeychainSecretStore store;
    EXPECT_EQ(store.read(kService, QStringLiteral("key")).status, Status::Unavailable);
    EXPECT_EQ(store.write(kService, QStringLiteral("key"), QByteArrayLiteral("v")).status, Status::Unavailable);
}

TEST(QtKeychainSecretStoreNoBus, NoSessionBusIsUnavailable)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAMLO_KEYRING_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/tamlo-bus"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=QtKeychainSecretStoreNoBus.ChildProcessWithoutSessionBus")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// GIO's D-Bus types are registered when the store is made, on the thread that makes
// it, before the keyring thread's first call could race another thread setting them
// up (GLib can deadlock on that). Each test runs in a process of its own under ctest,
// so nothing before this one has loaded GIO.
TEST(QtKeychainSecretStoreGio, TheSharedDBusTypesAreRegisteredWhenTheStoreIsMade)
{
    const QtKeychainSecretStore store;
    using FromName = unsigned long (*)(const char *);
    const auto fromName = reinterpret_cast<FromName>(::dlsym(RTLD_DEFAULT, "g_type_from_name"));
    ASSERT_NE(fromName, nullptr) << "GObject is not loaded";
    EXPECT_NE(fromName("GDBusConnection"), 0u);
    EXPECT_NE(fromName("GDBusProxy"), 0u);
}
