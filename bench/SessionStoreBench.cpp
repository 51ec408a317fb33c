// Load and save of a full session file: 2,000 sessions, 65 days of heavy use.
// Goal: each under 20 ms.
#include "store/SessionPersistenceManager.h"

#include "FakeClock.h"
#include "MemorySecretStore.h"
#include "TestEnvironment.h"

#include "platform/Locations.h"
#include "platform/Uuid.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

using namespace tamlo;

namespace {

constexpr int kSessions = 2000;
const QString kUser = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

FocusSession heavySession(const QDateTime &start, int index)
{
    FocusSession s;
    s.id = newUuid();
    s.startTime = start;
    s.endTime = start.addSecs(2400);
    s.activeDuration = 2100.5;
    s.timeToDeep1 = 610.25;
    s.maxLevel = FocusLevel(index % 5);
    s.primaryCategory = AppCategory::coding;
    s.primaryApp = QStringLiteral("Code Editor");
    QMap<QString, double> usage;
    for (const char *app : {"Code Editor", "Terminal", "Browser", "github.com", "docs.example.org", "Chat",
                            "Mail", "Notes"})
        usage.insert(QString::fromLatin1(app), 100.0 + index % 300);
    s.appUsageBreakdown = usage;
    s.location = QStringLiteral("Home");
    s.breakTime = 120;
    s.breakCount = index % 3;
    s.finalPlaceName = QStringLiteral("Home");
    s.finalCategory = QStringLiteral("home");
    s.lastSyncedAt = s.endTime;
    return s;
}

// A store whose active user holds kSessions sessions within the window.
struct Fixture
{
    Fixture()
        : clock(test::localTime(2026, 3, 10, 9, 0))
    {
        store = std::make_unique<SessionPersistenceManager>(secrets, clock, env.defaults(),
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

// Open, decode and window the whole file.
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
// atomically (what marking an uploaded session as synced costs).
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

// The parts: JSON decoding and encoding of the records, and sealing.
void BM_DecodeOnly(benchmark::State &state)
{
    Fixture f;
    QJsonArray array;
    for (int i = 0; i < kSessions; ++i)
        array.append(f.sample.toJson());
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Compact);
    state.counters["bytes"] = double(bytes.size());
    for (auto _ : state) {
        const QJsonArray parsed = QJsonDocument::fromJson(bytes).array();
        std::vector<FocusSession> sessions;
        for (const QJsonValue &v : parsed)
            sessions.push_back(FocusSession::fromJson(v.toObject()));
        benchmark::DoNotOptimize(sessions.data());
    }
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

void BM_EncodeAndSealOnly(benchmark::State &state)
{
    Fixture f;
    const QByteArray key(32, 'k');
    for (auto _ : state) {
        QJsonArray array;
        for (int i = 0; i < kSessions; ++i)
            array.append(f.sample.toJson());
        const QByteArray blob = SessionCrypto::seal(QJsonDocument(array).toJson(QJsonDocument::Compact), key);
        benchmark::DoNotOptimize(blob.data());
    }
}
BENCHMARK(BM_EncodeAndSealOnly)->Unit(benchmark::kMillisecond);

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
