// Load and save of a full session file: 2,000 sessions, 65 days of heavy use.
// Goal: each under 20 ms. And a history far beyond that (100,001 sessions, a 31 MB
// file): the memory its load holds and takes at its peak, and how long loading,
// saving one more session and quitting take.
#include "store/SessionPersistenceManager.h"

#include "BenchSessions.h"
#include "FakeClock.h"
#include "MemorySecretStore.h"
#include "TestEnvironment.h"

#include "platform/Locations.h"
#include "platform/NotificationCenter.h"
#include "platform/Uuid.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cstring>
#include <memory>

#include <malloc.h>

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
            SessionPersistenceManager::Services{secrets, clock, env.defaults(), NotificationCenter::defaultCenter()},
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

// Open, decode and window the whole file, as every load does it (the store keeps no
// decoded copy; it knows the last file it read or wrote by an index only).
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

// The same after something else changed the file (the first load after launch).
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

// Replace and save when the file is not known yet: every record read for the index.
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

// --- A history far beyond 65 days of use ----------------------------------------------

constexpr int kLargeHistory = 100001;

// A session as most are: three applications, no place fields (about 310 bytes).
FocusSession typicalSession(const QDateTime &start, int index)
{
    FocusSession s;
    s.id = newUuid();
    s.startTime = start;
    s.endTime = start.addSecs(1800);
    s.activeDuration = 1500.5;
    s.timeToDeep1 = 610.25;
    s.maxLevel = FocusLevel(index % 5);
    s.primaryCategory = AppCategory::coding;
    s.primaryApp = QStringLiteral("Code Editor");
    s.appUsageBreakdown = QMap<QString, double>{{QStringLiteral("Code Editor"), 900.0 + index % 300},
                                                {QStringLiteral("Terminal"), 400.0},
                                                {QStringLiteral("github.com"), 200.0}};
    s.breakCount = index % 3;
    s.lastSyncedAt = s.endTime;
    return s;
}

// The process's resident set and its peak, in MB (the peak is reset by resetPeak()).
double statusMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The first load of a 100,001-session file, one session more, and the quit. The
// counters: the file's size, what the loaded history holds (the one decoded copy the
// engine keeps), the peak above the start while loading, and each step's time.
void BM_HundredThousandSessions(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        test::TestEnvironment env;
        test::MemorySecretStore secrets;
        test::FakeClock clock(test::localTime(2026, 3, 10, 9, 0));
        const QString folder = Locations::current().productFolderPath();
        auto store = std::make_unique<SessionPersistenceManager>(
            SessionPersistenceManager::Services{secrets, clock, env.defaults(), NotificationCenter::defaultCenter()},
            folder);
        store->setActiveUser(kUser);
        const QString path = store->ownerFolderPath(kUser) + QStringLiteral("/sessions.json");
        qint64 fileBytes = 0;
        {
            QByteArray document("[");
            for (int i = 0; i < kLargeHistory; ++i) {
                const FocusSession session =
                    typicalSession(clock.now().addSecs(-qint64(i) * 60 * 86400 / kLargeHistory - 60), i);
                if (i > 0)
                    document.append(',');
                document.append(QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact));
            }
            document.append(']');
            const QByteArray sealed = SessionCrypto::seal(document, store->crypto().sessionKey());
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(sealed);
            fileBytes = sealed.size();
        }
        ::malloc_trim(0);
        const double residentBefore = statusMegabytes("VmRSS:");
        resetPeak();
        QElapsedTimer step;
        state.ResumeTiming();

        step.start();
        std::vector<FocusSession> history = store->loadSessions();
        const double loadMs = double(step.nsecsElapsed()) / 1e6;
        ::malloc_trim(0);
        const double held = statusMegabytes("VmRSS:") - residentBefore;
        const double peak = statusMegabytes("VmHWM:") - residentBefore;
        if (history.size() != size_t(kLargeHistory))
            state.SkipWithError("unexpected session count");

        step.restart();
        store->appendSession(typicalSession(clock.now().addSecs(-30), 7));
        store->flush();
        const double appendMs = double(step.nsecsElapsed()) / 1e6;

        step.restart();
        store->appendSession(typicalSession(clock.now().addSecs(-20), 8));
        store.reset(); // the quit: what is queued is written, then the worker ends
        const double quitMs = double(step.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        state.counters["file_MB"] = double(fileBytes) / 1048576.0;
        state.counters["held_MB"] = held;
        state.counters["peak_MB"] = peak;
        state.counters["load_ms"] = loadMs;
        state.counters["append_ms"] = appendMs;
        state.counters["quit_ms"] = quitMs;
        history.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HundredThousandSessions)->Unit(benchmark::kMillisecond)->Iterations(1);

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
