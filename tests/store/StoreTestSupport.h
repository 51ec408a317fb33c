#pragma once

#include "store/SessionPersistenceManager.h"
#include "store/SessionSyncInterface.h"

#include "FakeClock.h"
#include "MemorySecretStore.h"
#include "ScopedTimeZone.h"
#include "TestEnvironment.h"

#include "platform/Locations.h"
#include "platform/NotificationCenter.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <vector>

namespace tamlo::test {

inline const QString kUserA = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
inline const QString kUserB = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

inline FocusSession makeSession(const QDateTime &start, double activeSeconds = 1800)
{
    FocusSession session;
    session.id = newUuid();
    session.startTime = start;
    session.endTime = addSeconds(start, activeSeconds + 60);
    session.activeDuration = activeSeconds;
    session.maxLevel = FocusLevel::deep1;
    return session;
}

inline std::vector<QUuid> idsOf(const std::vector<FocusSession> &sessions)
{
    std::vector<QUuid> ids;
    ids.reserve(sessions.size());
    for (const FocusSession &session : sessions)
        ids.push_back(session.id);
    return ids;
}

// The sign-in state and uploads, answered by the test.
class FakeSessionSync final : public SessionSyncInterface
{
public:
    bool isAuthenticated() const override { return authenticated; }
    bool hasBackend() const override { return backend; }
    void syncFocusSession(const FocusSession &session, std::function<void(bool)> completion) override
    {
        uploaded.push_back(session);
        completions.push_back(std::move(completion));
    }
    // Answers the oldest upload still waiting.
    void finishNext(bool result)
    {
        ASSERT_FALSE(completions.empty());
        auto completion = std::move(completions.front());
        completions.erase(completions.begin());
        completion(result);
    }

    bool authenticated = false;
    bool backend = true; // false: local mode
    std::vector<FocusSession> uploaded;
    std::vector<std::function<void(bool)>> completions;
};

// A store in a private product folder, with the clock at 2026-03-10 09:00 Berlin.
class StoreTest : public ::testing::Test
{
protected:
    StoreTest()
        : clock(localTime(2026, 3, 10, 9, 0))
    {
        store = makeStore();
    }

    std::unique_ptr<SessionPersistenceManager> makeStore()
    {
        auto made = std::make_unique<SessionPersistenceManager>(
            SessionPersistenceManager::Services{secrets, clock, env.defaults(), notifications}, productFolder());
        made->setSyncService(&sync);
        return made;
    }

    static QString productFolder() { return Locations::current().productFolderPath(); }
    QString sessionFile(const QString &owner) const
    {
        return store->ownerFolderPath(owner) + QStringLiteral("/sessions.json");
    }
    QString checkpointFile(const QString &owner) const
    {
        return store->ownerFolderPath(owner) + QStringLiteral("/session_checkpoint.json");
    }

    // A home in use, for kUserA: the key in the keyring, the pair for sessions that
    // may wait for it, and a first session sealed with it.
    FocusSession establishedHome()
    {
        store->setActiveUser(kUserA);
        FocusSession first = makeSession(clock.now().addDays(-1));
        store->appendSession(first);
        EXPECT_TRUE(store->flush());
        return first;
    }

    // Lets queued writes land and the main-thread follow-ups run.
    void settle()
    {
        store->flush();
        QCoreApplication::processEvents();
        store->flush();
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    ScopedTimeZone berlin; // first: the clock is set in Berlin's time
    TestEnvironment env;
    LogCapture logs;
    MemorySecretStore secrets;
    FakeClock clock;
    FakeSessionSync sync;
    NotificationCenter notifications; // the store's, injected
    std::unique_ptr<SessionPersistenceManager> store;
};

} // namespace tamlo::test
