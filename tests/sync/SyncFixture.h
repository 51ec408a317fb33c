#pragma once

#include "SyncTestSupport.h"
#include "account/AccountFixture.h"

#include "platform/Locations.h"
#include "sync/SupabaseSyncManager.h"
#include "sync/SyncStorage.h"

#include <QJsonArray>

#include <memory>

namespace tamlo::test {

// The personal-data tables as the hosted backend declares them: the columns of the
// rows, each row readable and writable by its owner only.
inline void declareSyncTables(BackendDouble &backend)
{
    const std::pair<QString, QStringList> tables[] = {
        {FocusSessionDTO::kTable, FocusSessionDTO::codingKeys()},
        {AppPreferenceDTO::kTable, AppPreferenceDTO::codingKeys()},
        {SavedLocationDTO::kTable, SavedLocationDTO::codingKeys()},
        {FocusScoreDTO::kTable, FocusScoreDTO::codingKeys()},
        {AIInsightDTO::kTable, AIInsightDTO::codingKeys()},
        {WebsitePreferenceDTO::kTable, WebsitePreferenceDTO::codingKeys()},
    };
    for (const auto &[name, columns] : tables) {
        BackendDouble::TableSpec spec;
        spec.columns = columns;
        backend.addTable(name, spec);
        backend.setOwnerScoped(name);
    }
}

// The sync manager with the real auth manager, session store and client against the
// backend double; the network monitor, clock and scheduler are the test's.
class SyncFixture : public AccountFixture
{
protected:
    SyncFixture() { declareSyncTables(backend); }

    ~SyncFixture() override
    {
        if (auth)
            auth->setSyncService(nullptr);
        if (store)
            store->setSyncService(nullptr);
        manager.reset();
    }

    void makeSync()
    {
        manager = std::make_unique<SupabaseSyncManager>(
            SupabaseSyncManager::Services{clock, scheduler, env.defaults(), Locations::current().productFolderPath(),
                                          auth.get(), store.get(), &network});
        if (auth)
            auth->setSyncService(manager.get());
        store->setSyncService(manager.get());
        settle(); // the first network report
    }

    // Jane signed in at launch from her stored session, with the manager made.
    void launchSignedIn(int lifetime = 3600)
    {
        storeSession(jane, lifetime);
        makeManager();
        ASSERT_TRUE(auth->isAuthenticated());
        makeSync();
    }

    bool upload(const FocusSession &session)
    {
        const auto result = awaitResult<bool>([&](QObject *, auto done) {
            manager->syncFocusSession(session, [done](bool uploaded) { done(uploaded); });
        });
        EXPECT_TRUE(result.has_value()) << "the upload never completed";
        return result.value_or(false);
    }

    QList<FocusSession> fetch(const QDateTime &since, int limit = 1000)
    {
        const auto result = awaitResult<QList<FocusSession>>(
            [&](QObject *context, auto done) { manager->fetchFocusSessions(since, limit, context, done); });
        EXPECT_TRUE(result.has_value()) << "the fetch never completed";
        return result.value_or(QList<FocusSession>());
    }

    // One pass, waited for.
    void drain()
    {
        manager->processQueue();
        EXPECT_TRUE(spinUntil([&] { return !manager->isSyncing(); })) << "the pass never ended";
        settle();
    }

    QJsonArray sessionRows() const { return backend.rows(FocusSessionDTO::kTable); }

    QString queuePath() const { return manager->storage().queueFilePath(); }
    QList<SyncOperation> queueFile() const
    {
        QFile file(queuePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return SyncOperation::decodeQueue(file.readAll());
    }

    std::optional<FocusSession> localSession(const QUuid &id)
    {
        for (const FocusSession &session : store->loadSessions()) {
            if (session.id == id)
                return session;
        }
        return std::nullopt;
    }

    std::unique_ptr<SupabaseSyncManager> manager;
};

} // namespace tamlo::test
