// Load and save of a full session file: 2,000 sessions, 65 days of heavy use.
// Goal: each under 20 ms.
#include "store/SessionPersistenceManager.h"

#include "BenchSessions.h"
#include "FakeClock.h"
#include "MemorySecretStore.h"
#include "TestEnvironment.h"

#include "platform/Locations.h"
#include "platform/Uuid.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tamlo;
using tamlo::bench::heavySession;

namespace {

constexpr int kSessions = 2000;
const QString kUser = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// Gives the file a new modification time, as another writer would.
void touch(const QString &path)
{
    static long tick = 0;
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000 + ++tick, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// A store whose active user holds kSessions sessions within the window.
struct Fixture
{
    Fixture()
        : clock(test::localTime(2026, 3, 10, 9, 0))
    {
        store = std::make_unique<SessionPersistenceManager>(
            SessionPersistenceManager::Services{secrets, clock, env.defaults()},
            Locations::current().productFolderPath());
        store->setActiveUser(kUser);
        std::vector<FocusSession> sessions;
        for (int i = 0; i < kSessions; ++i)
            sessions.push_back(heavySession(clock.now().addSecs(-qint64(i) * 64 * 86400 / kSessions - 60), i));
        // Written once through a merge; the window keeps all of them.
        store->mergeSessions(sessions, MergePolicy::localWins, store->authEpoch());
        sample = sessions.front();
    }

    test::TestEnvironment env;
    test::MemorySecretStore secrets;
    test::FakeClock clock;
    std::unique_ptr<SessionPersistenceManager> store;
    FocusSession sample;
};

// Open, decode and window the whole file, as the store does it while it knows the
// file (every load after the first: the worker keeps the last file it read or wrote).
void BM_LoadSessions(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state) {
        const auto sessions = f.store->loadSessions();
        if (sessions.size() != kSessions)
            state.SkipWithError("unexpected session count");
        benchmark::DoNotOptimize(sessions.data());
    }
}
BENCHMARK(BM_LoadSessions)->Unit(benchmark::kMillisecond);

// One change of the file: load it, replace a session, then encode, seal and write
// atomically with fsync (what saving or marking an uploaded session costs).
void BM_ReplaceAndSave(benchmark::State &state)
{
    Fixture f;
    FocusSession changed = f.sample;
    for (auto _ : state) {
        changed.lastSyncedAt = changed.lastSyncedAt->addSecs(1);
        f.store->replaceSession(changed);
        f.store->flush();
    }
}
BENCHMARK(BM_ReplaceAndSave)->Unit(benchmark::kMillisecond);

// The same after something else changed the file (the first load after launch):
// read, open, parse and decode everything.
void BM_LoadSessionsCold(benchmark::State &state)
{
    Fixture f;
    const QString path = f.store->ownerFolderPath(kUser) + QStringLiteral("/sessions.json");
    for (auto _ : state) {
        state.PauseTiming();
        touch(path);
        state.ResumeTiming();
        const auto sessions = f.store->loadSessions();
        if (sessions.size() != kSessions)
            state.SkipWithError("unexpected session count");
    }
}
BENCHMARK(BM_LoadSessionsCold)->Unit(benchmark::kMillisecond);

// Replace and save when the file is not known yet: full decode and full encode.
void BM_ReplaceAndSaveCold(benchmark::State &state)
{
    Fixture f;
    const QString path = f.store->ownerFolderPath(kUser) + QStringLiteral("/sessions.json");
    FocusSession changed = f.sample;
    for (auto _ : state) {
        state.PauseTiming();
        touch(path);
        state.ResumeTiming();
        changed.lastSyncedAt = changed.lastSyncedAt->addSecs(1);
        f.store->replaceSession(changed);
        f.store->flush();
    }
}
BENCHMARK(BM_ReplaceAndSaveCold)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
