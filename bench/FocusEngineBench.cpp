// The focus engine replaying an eight-hour working day: 28,800 ticks with
// application switches, browser sites and idle gaps (short ones that count, one that
// pauses and continues, a lunch break that ends the session).
// Goals: under 1 microsecond per tick, and no heap allocation on a tick that adds
// no map key.
#include "engine/FocusViewModel.h"
#include "platform/Log.h"

#include "FakeAppTracker.h"
#include "FakeClock.h"
#include "FakeInputActivityMonitor.h"
#include "FakeSessionFetch.h"
#include "FakeWebsiteTracker.h"
#include "ManualScheduler.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// Every heap allocation of the process is counted, so a replay can tell which
// ticks allocate.
namespace {
std::atomic<long long> g_allocations{0};
} // namespace

void *operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    return ::operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return ::operator new(size, tag);
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

using namespace tamlo;

namespace {

constexpr int kDayTicks = 8 * 3600;

// A store that keeps nothing: the benchmark measures the engine.
class NullStore final : public SessionPersistenceManagerInterface
{
public:
    std::optional<QString> activeUserId() const override { return std::nullopt; }
    void loadSessions(QObject *, SessionsCompletion completion) override { completion({}); }
    qint64 authEpoch() const override { return 0; }
    void mergeCloudSessions(const QList<FocusSession> &, qint64) override {}
    void saveAndSyncSession(const FocusSession &, bool, SaveOutcome outcome) override
    {
        ++saved;
        if (outcome)
            outcome(SaveResult::saved, {});
    }
    void saveCheckpoint(const SessionSnapshot &) override { ++checkpoints; }
    void loadHistory(QObject *, HistoryCompletion completion) override { completion({}, std::nullopt); }

    int saved = 0;
    int checkpoints = 0;
};

// One second of the scripted day.
struct Second
{
    int app = -1;  // index into apps, or -1 to leave the application in front alone
    int site = -1; // index into sites, -2 for no site, -1 to leave it alone
    bool input = true;
};

TrackedApp app(const char *bundleId, const char *name, AppCategory category)
{
    return TrackedApp{
        QString::fromLatin1(bundleId), QString::fromLatin1(name), QString::fromLatin1(bundleId), category, {}, 0};
}

const std::vector<TrackedApp> &apps()
{
    static const std::vector<TrackedApp> list = {
        app("com.microsoft.VSCode", "Code", AppCategory::coding),
        app("com.google.Chrome", "Google Chrome", AppCategory::admin),
        app("com.tinyspeck.slackmacgap", "Slack", AppCategory::communication),
        app("com.apple.TextEdit", "TextEdit", AppCategory::writing),
        app("org.gnome.Terminal", "Terminal", AppCategory::other),
        app("com.openai.chatgpt", "ChatGPT", AppCategory::ai),
    };
    return list;
}

const QStringList &sites()
{
    static const QStringList list = {"github.com", "stackoverflow.com", "mail.google.com", "youtube.com",
                                     "docs.google.com"};
    return list;
}

// The day: blocks of work in one application (browser blocks move between sites),
// a burst of rapid switching now and then, coffee breaks that stay under the idle
// limit, a 12-minute break that pauses and continues, and a 45-minute lunch.
std::vector<Second> scriptDay()
{
    std::vector<Second> day(kDayTicks);
    int t = 0;
    int block = 0;
    bool lunchDone = false;
    auto idleFor = [&](int seconds) {
        for (int i = 0; i < seconds && t < kDayTicks; ++i)
            day[t++].input = false;
    };
    while (t < kDayTicks) {
        if (t >= 3 * 3600 && !lunchDone) {
            lunchDone = true;
            idleFor(45 * 60); // lunch: paused, then ended when the window runs out
            continue;
        }
        const int appIndex = block % int(apps().size());
        const int length = 240 + (block * 97) % 600;
        day[t].app = appIndex;
        for (int i = 0; i < length && t < kDayTicks; ++i, ++t) {
            if (appIndex == 1 && i % 90 == 0)
                day[t].site = (block + i / 90) % int(sites().size());
        }
        ++block;
        if (block % 7 == 0) {
            for (int i = 0; i < 8 && t < kDayTicks; ++i, ++t) // rapid switching
                day[t].app = i % 2 ? 0 : 2;
        }
        if (block % 5 == 0)
            idleFor(300); // a coffee break under the limit
        if (block == 23)
            idleFor(12 * 60); // paused, continued on return
    }
    return day;
}

// The engine wired to fakes, at 09:00 on a working day.
struct Day
{
    Day()
    {
        auto monitor = std::make_unique<test::FakeInputActivityMonitor>();
        input = monitor.get();
        engine = std::make_unique<FocusViewModel>(FocusViewModel::Services{clock, scheduler, store, cloud, center},
                                                  std::move(monitor));
        tracker.setCurrentApp(apps()[0]);
        engine->configure(&tracker, nullptr, &websites);
        scheduler.runDue();
    }
    ~Day() { engine.reset(); }

    // One second: the script's changes, then the tick (the engine's timer is not
    // used, so the replay measures the tick alone).
    void play(const Second &second)
    {
        clock.advance(1);
        if (second.app >= 0)
            tracker.activate(apps()[std::size_t(second.app)]);
        if (second.site >= 0)
            websites.report(sites()[second.site]);
        if (second.input)
            input->lastInput = clock.now();
        engine->tick();
    }

    test::FakeClock clock{test::localTime(2026, 3, 10, 9, 0)};
    test::ManualScheduler scheduler{clock};
    NotificationCenter center;
    test::FakeAppTracker tracker;
    test::FakeWebsiteTracker websites;
    NullStore store;
    test::FakeSessionFetch cloud;
    test::FakeInputActivityMonitor *input = nullptr;
    std::unique_ptr<FocusViewModel> engine;
};

void BM_EightHourDay(benchmark::State &state)
{
    const std::vector<Second> day = scriptDay();
    for (auto _ : state) {
        state.PauseTiming();
        auto replay = std::make_unique<Day>();
        state.ResumeTiming();
        for (const Second &second : day)
            replay->play(second);
        benchmark::DoNotOptimize(replay->engine->activeSeconds());
        state.PauseTiming();
        replay.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDayTicks);
    state.counters["ns_per_tick"] =
        benchmark::Counter(double(state.iterations()) * kDayTicks,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_EightHourDay)->Unit(benchmark::kMillisecond);

// Not a timing: one replay that counts the heap allocations of each tick and sorts
// the ticks by what they changed.
void BM_AllocationsPerTick(benchmark::State &state)
{
    const std::vector<Second> day = scriptDay();
    long long steadyTicks = 0;
    long long steadyAllocating = 0;
    long long steadyAllocations = 0;
    long long keyTicks = 0;
    long long keyAllocations = 0;
    long long eventTicks = 0;
    long long eventAllocations = 0;
    int saved = 0;
    int breaks = 0;
    int downgrades = 0;
    for (auto _ : state) {
        Day replay;
        // Warm up: the first minutes of a session add its first keys.
        for (const Second &second : day) {
            FocusViewModel &engine = *replay.engine;
            const auto keys = [&] {
                return engine.currentSessionActivityBreakdown().size() + engine.currentSessionAppUsage().size() +
                       engine.deepCategoryTime().size();
            };
            const qsizetype keysBefore = keys();
            const bool pausedBefore = engine.isPaused();
            const bool sessionBefore = engine.sessionStartTime().has_value();
            const int checkpointsBefore = replay.store.checkpoints;
            const int savedBefore = replay.store.saved;
            const std::optional<QDateTime> downgradeBefore = engine.lastDowngradeAt();

            // The script's own changes (a new application in front, a new site) are
            // made outside the measured tick.
            replay.clock.advance(1);
            if (second.app >= 0)
                replay.tracker.activate(apps()[std::size_t(second.app)]);
            if (second.site >= 0)
                replay.websites.report(sites()[second.site]);
            if (second.input)
                replay.input->lastInput = replay.clock.now();

            const long long before = g_allocations.load(std::memory_order_relaxed);
            engine.tick();
            const long long allocations = g_allocations.load(std::memory_order_relaxed) - before;

            const bool event = engine.isPaused() != pausedBefore ||
                               engine.sessionStartTime().has_value() != sessionBefore ||
                               replay.store.checkpoints != checkpointsBefore || replay.store.saved != savedBefore;
            if (event) {
                ++eventTicks;
                eventAllocations += allocations;
            } else if (keys() != keysBefore) {
                ++keyTicks;
                keyAllocations += allocations;
            } else {
                ++steadyTicks;
                steadyAllocations += allocations;
                steadyAllocating += allocations > 0;
            }
            downgrades += engine.lastDowngradeAt() != downgradeBefore;
            if (engine.sessionBreakCount() > 0 && !engine.isPaused())
                breaks = std::max(breaks, engine.sessionBreakCount());
        }
        saved = replay.store.saved;
    }
    state.counters["sessions_saved"] = saved;
    state.counters["breaks"] = breaks;
    state.counters["downgrades"] = downgrades;
    state.counters["steady_ticks"] = double(steadyTicks);
    state.counters["steady_ticks_allocating"] = double(steadyAllocating);
    state.counters["steady_allocations"] = double(steadyAllocations);
    state.counters["new_key_ticks"] = double(keyTicks);
    state.counters["new_key_allocations"] = double(keyAllocations);
    state.counters["event_ticks"] = double(eventTicks);
    state.counters["event_allocations"] = double(eventAllocations);
}
BENCHMARK(BM_AllocationsPerTick)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    log::setSink([](const QString &, bool) {}); // the save path's printed lines
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
