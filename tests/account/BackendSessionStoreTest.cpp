#include "account/BackendSessionStore.h"

#include "AsyncWait.h"
#include "MemorySecretStore.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace tamlo;
using namespace tamlo::test;

namespace {

BackendSession sampleSession()
{
    BackendSession session;
    session.accessToken = QStringLiteral("access");
    session.refreshToken = QStringLiteral("refresh");
    session.expiresAt = QDateTime(QDate(2026, 3, 10), QTime(10, 0), QTimeZone::utc());
    session.user.id = QUuid::fromString(QStringLiteral("6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14"));
    session.user.email = QStringLiteral("jane.doe@example.com");
    return session;
}

std::optional<BackendSession> load(BackendSessionStore &store)
{
    std::optional<std::optional<BackendSession>> result;
    QObject context;
    store.load(&context, [&result](const std::optional<BackendSession> &session) { result = session; });
    EXPECT_TRUE(spinUntil([&] { return result.has_value(); }));
    return result.value_or(std::nullopt);
}

const QUrl kBackend(QStringLiteral("https://abc.backend.example:8443/"));

} // namespace

TEST(BackendSessionStore, OneItemPerBackend)
{
    EXPECT_EQ(BackendSessionStore::accountFor(kBackend), QStringLiteral("abc.backend.example:8443"));
    EXPECT_EQ(BackendSessionStore::accountFor(QUrl(QStringLiteral("https://ABC.example"))),
              QStringLiteral("abc.example"));
}

TEST(BackendSessionStore, SavesLoadsAndRemovesInRequestOrder)
{
    MemorySecretStore secrets;
    BackendSessionStore store(secrets, kBackend);
    EXPECT_EQ(load(store), std::nullopt);

    store.save(sampleSession());
    EXPECT_EQ(load(store), sampleSession()); // sees the save requested before it
    EXPECT_TRUE(secrets.contains(BackendSessionStore::kService, QStringLiteral("abc.backend.example:8443")));

    store.save(std::nullopt);
    store.flush();
    EXPECT_FALSE(secrets.contains(BackendSessionStore::kService, QStringLiteral("abc.backend.example:8443")));
    EXPECT_EQ(load(store), std::nullopt);
}

TEST(BackendSessionStore, AnUnreadableOrDamagedItemLoadsAsNone)
{
    MemorySecretStore secrets;
    BackendSessionStore store(secrets, kBackend);
    secrets.write(BackendSessionStore::kService, BackendSessionStore::accountFor(kBackend), "{not json");
    EXPECT_EQ(load(store), std::nullopt);

    store.save(sampleSession());
    store.flush();
    secrets.failWith(SecretStore::Status::Locked);
    EXPECT_EQ(load(store), std::nullopt);
    secrets.failWith(std::nullopt);
    EXPECT_EQ(load(store), sampleSession()) << "left as it was";
}
