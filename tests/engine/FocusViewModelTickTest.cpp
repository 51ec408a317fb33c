// The one-second state machine, driven through scripted timelines.
#include "tracking/AppTracker.h"

#include "FakeFocusEngine.h"
#include "FakeFrontmostAppSource.h"
#include "FocusEngineFixture.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace tamlo;
using namespace tamlo::test;

namespace {

using FocusEngineTick = FocusEngineFixture;

// Every change signal the engine publishes, counted by name.
class PublishedSignals
{
public:
    explicit PublishedSignals(FocusEngineInterface &engine)
    {
        // Reads the signals from FocusEngineInterface's static meta-object rather than the
        // engine's runtime one, so only the interface's published change signals are spied,
        // whatever concrete class the engine is.
        const QMetaObject &meta = FocusEngineInterface::staticMetaObject;
        // Starting at methodOffset skips the methods inherited from QObject, such as destroyed, so
        // they never show up in the counts.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            // Slots and invokable methods share the method table with signals; only signals get a
            // spy.
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.push_back({method.name().toStdString(), std::make_unique<QSignalSpy>(&engine, method)});
        }
    }

    // The signals emitted so far and how often, those never emitted left out.
    std::map<std::string, int> counts() const
    {
        // A std::map keeps names sorted, so comparing with an expected map does not depend on the
        // order in which the signals were declared or emitted.
        std::map<std::string, int> counts;
        for (const auto &[name, spy] : m_spies) {
            // Leaving out silent signals means an expected map lists only what fired; an empty
            // expected map asserts that nothing at all was emitted.
            if (!spy->isEmpty())
                counts.emplace(name, int(spy->size()));
        }
        return counts;
    }

private:
    // QSignalSpy is a QObject and cannot be copied or moved, so each spy is held through a
    // unique_ptr to let the vector grow. Each spy starts recording when it is built, so counts
    // cover only what happens after the PublishedSignals object exists.
    std::vector<std::pair<std::string, std::unique_ptr<QSignalSpy>>> m_spies;
};

} // namespace

// The very first tick, even one with no input, opens the session, stamps its start at that tick's
// moment and sets warmUp.
TEST_F(FocusEngineTick, FirstTickStartsASessionAtWarmUp)
{
    configure(codeEditor());
    int levelAssignments = 0;
    // Counts focusLevelChanged emissions rather than reading the level, to check that the move to
    // warmUp was published and not only stored.
    QObject::connect(engine.get(), &FocusEngineInterface::focusLevelChanged, [&] { ++levelAssignments; });

    idle(1);

    EXPECT_TRUE(engine->sessionStartTime());
    EXPECT_EQ(*engine->sessionStartTime(), clock.now());
    EXPECT_TRUE(engine->isSessionActive());
    EXPECT_EQ(engine->focusLevel(), FocusLevel::warmUp);
    // At least one emission is required, not exactly one, so the test does not depend on how many
    // intermediate assignments the first tick makes.
    EXPECT_GE(levelAssignments, 1);
    EXPECT_EQ(engine->maxLevelReached(), FocusLevel::warmUp);
    EXPECT_EQ(engine->lastObservedAppID(), "com.microsoft.VSCode");
    EXPECT_EQ(engine->lastUserInputTime(), clock.now());
    EXPECT_EQ(engine->elapsedSeconds(), 1);
    // One active second leaves 25 minutes minus one second to deep1: (25 - 1/60) * 60 = 1499
    // seconds.
    EXPECT_EQ(engine->timeToNextLevel(), (25 - 1.0 / 60) * 60);
}

TEST_F(FocusEngineTick, WithoutATrackerNothingEverChanges)
{
    // A null tracker in configure: the engine is given sites but no source of applications.
    engine->configure(nullptr, nullptr, &sites);
    // Taken before any ticks, so the check below shows that a tick without a tracker does not even
    // record its time.
    const QDateTime before = engine->lastTickTime();
    int assignments = 0;
    QObject::connect(engine.get(), &FocusEngineInterface::isSessionActiveChanged, [&] { ++assignments; });

    work(120);

    EXPECT_FALSE(engine->isSessionActive());
    EXPECT_FALSE(engine->sessionStartTime());
    EXPECT_EQ(engine->lastTickTime(), before);
    EXPECT_EQ(assignments, 0);
}

// Each row restarts the engine and works a fixed number of full-weight editor seconds, then checks
// the level, the highest level reached and the countdown.
TEST_F(FocusEngineTick, LevelFollowsWeightedActiveMinutes)
{
    struct Row
    {
        int seconds;
        FocusLevel level;
        std::optional<double> timeToNextLevel;
    };
    // The countdown is the next threshold minus active seconds. At 2699 it is 3000 - 2699 = 301,
    // and at 2700 it is 300 even though the level is already deep2. At 3000 it is 5400 - 3000 =
    // 2400, and deep3 has no countdown.
    const Row rows[] = {
        // The countdown runs to 25, 50 and 90 active minutes.
        {1499, FocusLevel::warmUp, 1.0},         {1500, FocusLevel::deep1, 1500.0}, {2699, FocusLevel::deep1, 301.0},
        {2700, FocusLevel::deep2, 300.0},        {3000, FocusLevel::deep2, 2400.0}, {5399, FocusLevel::deep2, 1.0},
        {5400, FocusLevel::deep3, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.seconds);
        // A fresh engine per row keeps one row's active time and levels out of the next.
        restartEngine();
        configure(codeEditor());
        work(row.seconds);
        EXPECT_EQ(engine->activeSeconds(), row.seconds);
        EXPECT_EQ(engine->focusLevel(), row.level);
        EXPECT_EQ(engine->maxLevelReached(), row.level);
        // Presence is asserted first so that the dereference below never reads an empty optional.
        ASSERT_EQ(engine->timeToNextLevel().has_value(), row.timeToNextLevel.has_value());
        if (row.timeToNextLevel) {
            // A tolerance is used because the countdown is a double built from minute arithmetic.
            EXPECT_NEAR(*engine->timeToNextLevel(), *row.timeToNextLevel, 1e-9);
        }
    }
}

// Compare with FirstTickStartsASessionAtWarmUp: a tick with zero seconds still opens a session,
// but zero active seconds leaves the level at idle.
TEST_F(FocusEngineTick, ATickWithoutTimeGivesIdle)
{
    configure(codeEditor());
    engine->tick(); // at the construction moment: 0 seconds

    EXPECT_TRUE(engine->sessionStartTime());
    EXPECT_EQ(engine->activeSeconds(), 0);
    EXPECT_EQ(engine->focusLevel(), FocusLevel::idle);
}

// Chat counts at half weight. 2999 wall seconds give 1499.5 active, still warmUp, and the 3000th
// gives exactly 1500 active, which is deep1.
TEST_F(FocusEngineTick, Deep1ArrivesAfterFiftyMinutesOfHalfWeightTime)
{
    configure(chat());
    work(50 * 60 - 1);
    EXPECT_EQ(engine->focusLevel(), FocusLevel::warmUp);
    work(1);
    EXPECT_EQ(engine->focusLevel(), FocusLevel::deep1);
    EXPECT_EQ(engine->activeSeconds(), 1500);
    // elapsedSeconds is wall time, twice the active time here.
    EXPECT_EQ(engine->elapsedSeconds(), 3000);
    EXPECT_EQ(engine->deep1ReachedTime(), clock.now());
}

// Ten seconds in each kind of front window. The active time shows the weight (10 for full, 5 for
// half), while the category breakdown and the usage map record all 10 wall seconds regardless of
// weight.
TEST_F(FocusEngineTick, CategoriesWeighTime)
{
    struct Row
    {
        const char *label;
        std::optional<TrackedApp> app;
        std::optional<QString> site;
        double active;
        std::optional<AppCategory> category;
        std::optional<QString> usageKey;
    };
    // The rows expect a site to count only when a browser is in front: youtube.com reported while
    // the editor is in front still counts as Code under coding. With no application, time is at
    // full weight but lands under no key at all.
    const Row rows[] = {
        {"coding", codeEditor(), {}, 10, AppCategory::coding, "Code"},
        {"writing", textEditor(), {}, 10, AppCategory::writing, "TextEdit"},
        {"ai", assistant(), {}, 10, AppCategory::ai, "ChatGPT"},
        {"leisure", streaming(), {}, 10, AppCategory::leisure, "Netflix"},
        {"communication", chat(), {}, 5, AppCategory::communication, "Slack"},
        {"admin", browser(), {}, 5, AppCategory::admin, "Google Chrome"},
        {"other", terminal(), {}, 5, AppCategory::other, "Terminal"},
        {"the product", product(), {}, 5, AppCategory::tamlo, "Tamlo"},
        {"no application", std::nullopt, {}, 10, std::nullopt, std::nullopt},
        {"a coding site", browser(), "github.com", 10, AppCategory::coding, "github.com"},
        {"a mail site", browser(), "mail.google.com", 5, AppCategory::communication, "mail.google.com"},
        {"a site outside a browser", codeEditor(), "youtube.com", 10, AppCategory::coding, "Code"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        restartEngine();
        // The fixture's site source is shared between rows; clearing it keeps an earlier row's
        // report from leaking into this one.
        sites.site.reset();
        if (row.site)
            sites.report(*row.site);
        configure(row.app);
        work(10);

        EXPECT_EQ(engine->elapsedSeconds(), 10);
        EXPECT_EQ(engine->activeSeconds(), row.active);
        const auto breakdown = engine->currentSessionActivityBreakdown();
        if (row.category) {
            EXPECT_EQ(breakdown, (QMap<AppCategory, double>{{*row.category, 10.0}}));
        } else {
            EXPECT_TRUE(breakdown.isEmpty());
        }
        const auto usage = engine->currentSessionAppUsage();
        if (row.usageKey) {
            EXPECT_EQ(usage, (QMap<QString, double>{{*row.usageKey, 10.0}}));
        } else {
            EXPECT_TRUE(usage.isEmpty());
        }
    }
}

// A site reported by the browser replaces the browser's name and category. An incognito report, or
// no report at all, falls back to the browser.
TEST_F(FocusEngineTick, BrowserSiteStandsInForTheBrowserUnlessPrivate)
{
    configure(browser());
    sites.report("github.com");
    work(3);
    EXPECT_EQ(engine->effectiveDisplayName(), "github.com");
    EXPECT_EQ(engine->effectiveDisplayCategory(), AppCategory::coding);

    sites.report("youtube.com", /*incognito*/ true);
    work(2);
    EXPECT_EQ(engine->effectiveDisplayName(), "Google Chrome");
    EXPECT_EQ(engine->effectiveDisplayCategory(), AppCategory::admin);

    sites.clear();
    work(2);
    // Two incognito seconds and two seconds with no site both go under "Google Chrome": 2 + 2 = 4.
    EXPECT_EQ(engine->currentSessionAppUsage(), (QMap<QString, double>{{"github.com", 3.0}, {"Google Chrome", 4.0}}));
    // github.com counts at full weight (3) and the browser's own 4 seconds at half weight (2),
    // giving 5 active seconds.
    EXPECT_EQ(engine->activeSeconds(), 3 + 4 * 0.5);
}

// A change of site within the browser is not user input.
TEST_F(FocusEngineTick, ASiteChangeIsNoApplicationChange)
{
    configure(browser());
    sites.report("github.com");
    work(5);
    // Taken before the site change; an unchanged value after the idle tick shows the change was
    // not taken as input.
    const QDateTime lastInput = engine->lastUserInputTime();
    sites.report("mail.google.com");
    idle(1);
    EXPECT_EQ(engine->lastUserInputTime(), lastInput);
}

// With the product itself in front, the display keeps the previous application and the time counts
// at half weight: 2 + 2 * 0.5 = 3.
TEST_F(FocusEngineTick, TheProductInFrontKeepsThePreviousDisplay)
{
    configure(codeEditor());
    work(2);
    tracker.setCurrentApp(product());
    work(2);

    EXPECT_TRUE(engine->isInTamlo());
    EXPECT_EQ(engine->effectiveDisplayName(), "Code");
    EXPECT_EQ(engine->effectiveDisplayCategory(), AppCategory::coding);
    EXPECT_EQ(engine->activeSeconds(), 2 + 2 * 0.5);

    // A real application coming to the front after the product replaces the kept display at once.
    tracker.setCurrentApp(textEditor());
    work(1);
    EXPECT_FALSE(engine->isInTamlo());
    EXPECT_EQ(engine->effectiveDisplayName(), "TextEdit");
}

// The application in front leaves it and none takes its place (an empty workspace,
// a window the desktop does not show): its time ends there, and the session runs on
// at full weight for no application.
TEST_F(FocusEngineTick, NothingInFrontCountsForNoApplication)
{
    // Uses the real AppTracker over a fake desktop source instead of the fixture's tracker, so the
    // move to "nothing in front" comes through the tracker's own handling.
    FakeFrontmostAppSource desktop;
    const FrontmostApp editor = frontmostApp("org.kde.kate", "Kate", 31); // a coding tool
    desktop.set(editor);
    AppTracker appTracker(desktop, clock, scheduler);
    // The spy is created before the first scheduled run, so its zero count below also covers the
    // tracker picking up the initial application.
    QSignalSpy activations(&appTracker, &AppTrackerInterface::applicationActivated);
    engine->configure(&appTracker, nullptr, &sites);
    // Runs the tracker's scheduled work so it reads the desktop's current front window before any
    // ticks.
    scheduler.runDue();

    work(70);
    desktop.bringToFront(std::nullopt);
    EXPECT_FALSE(appTracker.currentApp());
    work(65);

    EXPECT_EQ(engine->elapsedSeconds(), 135);
    // All 135 seconds are at full weight: 70 in a coding tool and 65 with nothing in front.
    EXPECT_EQ(engine->activeSeconds(), 135);
    EXPECT_EQ(engine->currentSessionAppUsage(), (QMap<QString, double>{{"Kate", 70}}));
    EXPECT_EQ(engine->currentSessionActivityBreakdown(), (QMap<AppCategory, double>{{AppCategory::coding, 70}}));
    EXPECT_FALSE(engine->effectiveDisplayName());
    EXPECT_TRUE(engine->isSessionActive());
    EXPECT_EQ(activations.count(), 0); // leaving the front activates nothing

    desktop.bringToFront(editor);
    work(5);
    // The returning editor adds to its existing key, 70 + 5 = 75, rather than starting a new
    // entry.
    EXPECT_EQ(engine->currentSessionAppUsage(), (QMap<QString, double>{{"Kate", 75}}));
    EXPECT_EQ(activations.count(), 1);
}

TEST_F(FocusEngineTick, SystemProcessesStayOutOfTheUsageMap)
{
    // A process named as a system process stays out of the per-application usage map, yet its
    // seconds still count in the category breakdown under other.
    configure(trackedApp("com.apple.dock", "Dock", AppCategory::other));
    work(4);
    EXPECT_TRUE(engine->currentSessionAppUsage().isEmpty());
    EXPECT_EQ(engine->currentSessionActivityBreakdown().value(AppCategory::other), 4);
}

// The counted gap is clamped to the range 0 to 2 seconds, for example three hours count as 2 and a
// clock set back by 5 counts as 0.
TEST_F(FocusEngineTick, ATickCountsAtMostTwoSecondsAndNothingBackwards)
{
    struct Row
    {
        const char *label;
        double gap;
        double counted;
    };
    const Row rows[] = {
        {"one second", 1, 1}, {"a second and a half", 1.5, 1.5}, {"exactly two", 2, 2}, {"three hours", 10800, 2},
        {"no time", 0, 0},    {"clock set back", -5, 0},
    };
    configure(codeEditor());
    // Ten seconds of work first, so each row measures the gap of a tick inside a running session.
    work(10);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        const double before = engine->elapsedSeconds();
        clock.advance(row.gap);
        // A keystroke before each tick keeps even the three-hour gap from pausing the session, so
        // only the clamping is measured.
        keystroke();
        engine->tick();
        EXPECT_EQ(engine->elapsedSeconds() - before, row.counted);
        // The tick time follows the clock even when nothing is counted, including when the clock
        // has gone backwards.
        EXPECT_EQ(engine->lastTickTime(), clock.now());
    }
}

TEST_F(FocusEngineTick, IdleUpToTheLimitCountsAndPastItPauses)
{
    struct Row
    {
        const char *label;
        TrackedApp app;
        std::optional<QString> site;
        int limit;
    };
    // The idle limit is 600 seconds by default and 1200 for a video player, an assistant, a reader
    // or creative work. A video site inside a browser keeps the default 600.
    const Row rows[] = {
        {"an editor", codeEditor(), {}, 600},
        {"no idle extension for a video site in a browser", browser(), "youtube.com", 600},
        {"a video player", videoPlayer(), {}, 1200},
        {"an assistant", assistant(), {}, 1200},
        {"a reader", trackedApp("com.example.reader", "PDF Expert", AppCategory::other), {}, 1200},
        {"creative work", trackedApp("com.figma.Desktop", "Figma", AppCategory::contentCreation), {}, 1200},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        restartEngine();
        sites.site.reset();
        if (row.site)
            sites.report(*row.site);
        configure(row.app);
        work(100);
        // The fake input monitor's last input time is the anchor from which the pause moment is
        // checked.
        const QDateTime lastInput = *input->lastInput;

        idle(row.limit); // the last of these ticks sees exactly the limit
        EXPECT_TRUE(engine->isSessionActive());
        EXPECT_FALSE(engine->isPaused());
        const double active = engine->activeSeconds();

        idle(1);
        EXPECT_TRUE(engine->isPaused());
        EXPECT_FALSE(engine->isSessionActive());
        // The pause is dated at the tick that passed the limit, for example last input + 601
        // seconds with a 600-second limit. The continuation window starts at that same moment.
        EXPECT_EQ(engine->pauseStartedAt(), addSeconds(lastInput, row.limit + 1));
        EXPECT_EQ(engine->continuationWindowStart(), engine->pauseStartedAt());
        // Read before the pausing tick; an equal value shows that the tick which paused added no
        // active time.
        EXPECT_EQ(engine->activeSeconds(), active); // the pausing tick adds nothing
        EXPECT_NE(engine->focusLevel(), FocusLevel::idle);
    }
}

// With the input monitor unavailable, the only input the engine sees is an application coming to
// the front.
TEST_F(FocusEngineTick, WithoutInputMonitoringIdlenessRunsFromTheLastApplicationChange)
{
    input->available = false;
    configure(codeEditor());
    idle(600); // the first tick saw the editor come to the front
    EXPECT_TRUE(engine->isSessionActive());
    tracker.setCurrentApp(terminal());
    // The terminal's arrival is seen on the first of these 601 ticks, so the last of them sits
    // exactly at the 600-second limit and the session is still active. The one after passes the
    // limit and pauses.
    idle(601);
    EXPECT_TRUE(engine->isSessionActive());
    idle(1);
    EXPECT_TRUE(engine->isPaused());
}

// A desktop that tells idleness only once it has lasted a while calls the input
// before that now, and dates it back when its notice comes: the engine takes its later
// word, but never back past an input of its own (the application's arrival).
TEST_F(FocusEngineTick, TheMonitorsLaterWordOnTheLastInputStandsButNotBeforeAnApplicationChange)
{
    struct Row
    {
        const char *label;
        double datedBack;
        double expectedBack;
    };
    // In the second row the notice dates input 100 seconds back, but the editor's arrival, which
    // the engine took as its own input, was only 5 seconds back, so 5 is as far back as the last
    // input moves.
    const Row rows[] = {
        {"dated back by the notice", 4, 4},
        {"dated back past the application's arrival", 100, 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        restartEngine();
        configure(codeEditor());
        idle(1); // the first tick: the editor's arrival is the engine's own input
        work(5);
        const QDateTime latest = engine->lastUserInputTime();
        // Simulates a late notice from the monitor, dating its last input before the moment the
        // engine holds.
        input->lastInput = addSeconds(latest, -row.datedBack);
        idle(1);
        EXPECT_EQ(secondsBetween(engine->lastUserInputTime(), latest), row.expectedBack);
    }
}

// Each row pauses after 601 idle seconds, then sends a keystroke a set number of seconds after the
// pause. Up to 900 seconds later the session continues; at 901 it ends.
TEST_F(FocusEngineTick, PauseContinueAndFinalizeAroundTheWindow)
{
    struct Row
    {
        const char *label;
        int returnAfter; // seconds after the pause at which a keystroke arrives
        bool continues;
    };
    const Row rows[] = {
        {"299 seconds", 299, true},
        {"899 seconds", 899, true},
        {"900 seconds", 900, true},
        {"901 seconds", 901, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // The store is not reset by restartEngine, so its saved sessions are cleared by hand for
        // each row.
        store.appended.clear();
        restartEngine();
        configure(codeEditor());
        work(120);
        idle(601);
        ASSERT_TRUE(engine->isPaused());
        const QDateTime pausedAt = *engine->pauseStartedAt();
        const double active = engine->activeSeconds();

        // One second short of returnAfter; the keystroke then lands on the tick of idle(1),
        // exactly returnAfter seconds after the pause.
        idle(row.returnAfter - 1);
        EXPECT_TRUE(engine->isPaused());
        keystroke();
        idle(1);

        if (row.continues) {
            EXPECT_FALSE(engine->isPaused());
            EXPECT_TRUE(engine->isSessionActive());
            EXPECT_EQ(engine->sessionBreakCount(), 1);
            // The break time is the full gap from the pause to the return, for example 900 in the
            // 900-second row.
            EXPECT_EQ(engine->totalBreakTime(), row.returnAfter);
            EXPECT_FALSE(engine->pauseStartedAt());
            EXPECT_FALSE(engine->continuationWindowStart());
            // The tick that continues the session counts its own second.
            EXPECT_EQ(engine->activeSeconds(), active + 1);
            EXPECT_TRUE(store.appended.isEmpty());
        } else {
            EXPECT_FALSE(engine->sessionStartTime());
            EXPECT_FALSE(engine->isPaused());
            EXPECT_EQ(engine->focusLevel(), FocusLevel::idle);
            ASSERT_EQ(store.appended.size(), 1);
            // A session ended by its window closes at the moment it paused, not when the window
            // ran out, and keeps only the active time it had at the pause.
            EXPECT_EQ(store.appended[0].first.endTime, pausedAt);
            EXPECT_EQ(store.appended[0].first.activeDuration, active);
        }
    }
}

TEST_F(FocusEngineTick, WithoutInputAPausedSessionEndsAfterTheWindow)
{
    configure(codeEditor());
    work(120);
    idle(601);
    ASSERT_TRUE(engine->isPaused());
    // 900 idle seconds fill the window without ending it; the 901st ends it and saves the session.
    idle(900);
    EXPECT_TRUE(engine->isPaused());
    idle(1);
    EXPECT_FALSE(engine->isPaused());
    EXPECT_FALSE(engine->sessionStartTime());
    EXPECT_EQ(store.appended.size(), 1);

    // The next tick starts a new session although the person is still away; it is
    // paused on the tick after and dropped when its window runs out.
    idle(1);
    EXPECT_TRUE(engine->sessionStartTime());
    EXPECT_EQ(engine->focusLevel(), FocusLevel::warmUp);
    idle(1);
    EXPECT_TRUE(engine->isPaused());
    EXPECT_EQ(engine->focusLevel(), FocusLevel::warmUp);
    // This session's window runs out as well, and the store still holds one session, so the short
    // session started while the person was away is not saved.
    idle(901);
    EXPECT_FALSE(engine->sessionStartTime());
    EXPECT_EQ(store.appended.size(), 1);
}

// A switch of application during a pause counts as input and continues the session.
TEST_F(FocusEngineTick, AnActivationDuringAPauseContinuesTheSessionForGood)
{
    configure(codeEditor());
    work(120);
    idle(601);
    ASSERT_TRUE(engine->isPaused());
    idle(200);

    // A switch to another application counts as input: the tick continues the
    // session, and the stillness before the switch does not pause it again.
    tracker.setCurrentApp(terminal());
    idle(1);
    EXPECT_EQ(engine->sessionBreakCount(), 1);
    // 200 idle seconds plus the tick of the switch give a 201-second break.
    EXPECT_EQ(engine->totalBreakTime(), 201);
    EXPECT_FALSE(engine->isPaused());
    EXPECT_TRUE(engine->isSessionActive());
    EXPECT_FALSE(engine->continuationWindowStart());

    // The next tick does not pause again even though the monitor's idle time is long, because the
    // switch is now the latest input.
    idle(1);
    EXPECT_FALSE(engine->isPaused());
    EXPECT_EQ(engine->sessionBreakCount(), 1);
}

// Whatever the desktop's idle time says at the moment of the switch, a return
// through a change of application is one break.
TEST_F(FocusEngineTick, AReturnThroughAnApplicationChangeIsOneBreakOnEveryIdleSource)
{
    // The four ways the idle source can relate to the switch of application, from a monitor that
    // sees the input at once to no monitor at all.
    enum class Source { showsTheInput, showsItOneReadLate, showsNoInput, none };
    struct Row
    {
        const char *label;
        Source source;
    };
    const Row rows[] = {
        {"the idle time shows the input that made the switch", Source::showsTheInput},
        // A desktop service asked without waiting: the read hands back its previous answer.
        {"the idle time shows the input one read late", Source::showsItOneReadLate},
        // A window raised by a program; or a compositor's idle notice not yet read.
        {"the switch came without input the idle time shows", Source::showsNoInput},
        {"no idle time: idleness follows application changes", Source::none},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        store.appended.clear();
        restartEngine();
        // The none row turns the monitor off, so idleness follows application changes as in
        // WithoutInputMonitoringIdlenessRunsFromTheLastApplicationChange.
        input->available = row.source != Source::none;
        configure(codeEditor());
        work(120);
        idle(601);
        ASSERT_TRUE(engine->isPaused());
        const QDateTime pausedAt = *engine->pauseStartedAt();
        idle(200);

        // The idle(1) below advances the clock by one second before its tick, so the switch is
        // seen at now + 1.
        const QDateTime switchedAt = addSeconds(clock.now(), 1);
        // Only this row makes the monitor report the switch at the moment it happens.
        if (row.source == Source::showsTheInput)
            input->lastInput = switchedAt;
        tracker.setCurrentApp(terminal());
        idle(1);
        EXPECT_FALSE(engine->isPaused());
        EXPECT_EQ(engine->sessionBreakCount(), 1);
        // Every source gives the same break: from the pause to the switch, 201 seconds here.
        EXPECT_EQ(engine->totalBreakTime(), pausedAt.secsTo(switchedAt));

        // The monitor catches up one tick after the switch; that late input must not open or count
        // a second break.
        if (row.source == Source::showsItOneReadLate)
            input->lastInput = switchedAt;
        idle(1);
        EXPECT_FALSE(engine->isPaused());
        EXPECT_EQ(engine->sessionBreakCount(), 1);

        // The session ends by idleness and is saved with its one break.
        idle(600);
        ASSERT_TRUE(engine->isPaused());
        idle(901);
        ASSERT_EQ(store.appended.size(), 1);
        EXPECT_EQ(store.appended[0].first.breakCount, 1);
        EXPECT_EQ(store.appended[0].first.breakTime, pausedAt.secsTo(switchedAt));
    }
}

TEST_F(FocusEngineTick, SleepPausesAndWakeEndsOnlyAfterTheWindow)
{
    configure(codeEditor());
    work(120);
    // pauseSession stands for the machine going to sleep; the pause is stamped at the call, not
    // after any idle limit.
    engine->pauseSession();
    EXPECT_TRUE(engine->isPaused());
    EXPECT_EQ(engine->pauseStartedAt(), clock.now());

    // Wake after 100 seconds: checkContinuationWindow keeps the session paused while inside the
    // 900-second window.
    clock.advance(100);
    engine->checkContinuationWindow();
    EXPECT_TRUE(engine->isPaused());

    // A total of 901 seconds is past the window, so the check ends and saves the session, whose
    // 120 seconds of work are long enough to be kept.
    clock.advance(801);
    engine->checkContinuationWindow();
    EXPECT_FALSE(engine->isPaused());
    EXPECT_FALSE(engine->sessionStartTime());
    EXPECT_EQ(store.appended.size(), 1);
}

// Seven activations inside a minute drop the level to warmUp and re-level it on the same tick; six
// do nothing.
TEST_F(FocusEngineTick, RapidSwitchingDowngradesForOneTick)
{
    struct Row
    {
        int activations;
        bool downgrades;
    };
    for (const Row &row : {Row{6, false}, Row{7, true}}) {
        SCOPED_TRACE(row.activations);
        restartEngine();
        configure(codeEditor());
        work(5400);
        ASSERT_EQ(engine->focusLevel(), FocusLevel::deep3);

        QList<FocusLevel> seen;
        // The connection is kept so it can be dropped before the next row; its lambda captures
        // this row's list, which goes out of scope when the row ends.
        auto c1 = QObject::connect(engine.get(), &FocusEngineInterface::focusLevelChanged,
                                   [&] { seen << engine->focusLevel(); });
        const double active = engine->activeSeconds();
        for (int i = 0; i < row.activations; ++i) {
            tracker.activate(i % 2 ? codeEditor() : textEditor());
        }
        work(1);
        QObject::disconnect(c1);

        EXPECT_EQ(engine->focusLevel(), FocusLevel::deep3);
        // The downgrade tick still counts its second at full weight.
        EXPECT_EQ(engine->activeSeconds(), active + 1);
        if (row.downgrades) {
            // Both changes happen within one tick, so after the tick the level reads deep3 again
            // and only the signal spy shows the drop.
            EXPECT_EQ(seen, (QList<FocusLevel>{FocusLevel::warmUp, FocusLevel::deep3}));
            EXPECT_EQ(engine->lastDowngradeAt(), clock.now());
            // The switch times are cleared after a downgrade, so the same burst cannot trigger
            // again on the next tick.
            EXPECT_TRUE(engine->appSwitchTimes().isEmpty());
            // A new deep stretch starts at the re-levelling.
            EXPECT_EQ(engine->deep2Deep3StartTime(), clock.now());
        } else {
            EXPECT_TRUE(seen.isEmpty());
            EXPECT_FALSE(engine->lastDowngradeAt());
        }
    }
}

// After a downgrade, another one is allowed only 90 seconds later.
TEST_F(FocusEngineTick, ASecondDowngradeWaitsForTheCooldown)
{
    configure(codeEditor());
    work(1600);
    auto burst = [&] {
        for (int i = 0; i < 7; ++i)
            tracker.activate(i % 2 ? codeEditor() : textEditor());
    };
    burst();
    work(1);
    const QDateTime first = *engine->lastDowngradeAt();

    // work(88) plus work(1) puts the second burst 89 seconds after the first downgrade, which is
    // still inside the cooldown.
    work(88);
    burst();
    work(1); // 89 seconds after the first
    EXPECT_EQ(engine->lastDowngradeAt(), first);

    burst();
    work(1); // 90 seconds after the first
    EXPECT_EQ(engine->lastDowngradeAt(), addSeconds(first, 90));
}

TEST_F(FocusEngineTick, ActivationsOlderThanAMinuteDoNotCount)
{
    configure(codeEditor());
    work(10);
    for (int i = 0; i < 3; ++i)
        tracker.activate(textEditor());
    // The first three activations fall out of the one-minute range, leaving four, fewer than the
    // seven a downgrade needs.
    clock.advance(61);
    for (int i = 0; i < 4; ++i)
        tracker.activate(codeEditor());
    EXPECT_EQ(engine->appSwitchTimes().size(), 4);
    work(1);
    EXPECT_FALSE(engine->lastDowngradeAt());
}

// With a leisure application in front, every tick drops a deep level to warmUp and then re-levels
// it. Two ticks give four changes, and leisure counts at full weight, so 3000 + 2 = 3002.
TEST_F(FocusEngineTick, LeisureKnocksDeepLevelsBackEveryTick)
{
    configure(codeEditor());
    work(3000);
    ASSERT_EQ(engine->focusLevel(), FocusLevel::deep2);
    const QDateTime stretchStart = *engine->deep2Deep3StartTime();
    tracker.setCurrentApp(streaming());

    QList<FocusLevel> seen;
    QObject::connect(engine.get(), &FocusEngineInterface::focusLevelChanged, [&] { seen << engine->focusLevel(); });
    work(2);

    EXPECT_EQ(seen, (QList<FocusLevel>{FocusLevel::warmUp, FocusLevel::deep2, FocusLevel::warmUp, FocusLevel::deep2}));
    EXPECT_EQ(engine->activeSeconds(), 3002); // full weight
    // Each re-levelling starts a new stretch; the old one is not added up.
    EXPECT_EQ(engine->deep2Deep3StartTime(), clock.now());
    // The time in deep2 and deep3 still equals the stretch that ran until leisure came to the
    // front, two seconds before now; the one-second stretches opened by the leisure ticks are not
    // added to it.
    EXPECT_EQ(engine->timeInDeep2Deep3(), secondsBetween(stretchStart, addSeconds(clock.now(), -2)));
}

// Deep-work totals per category begin only once deep1 is reached at 1500 active seconds.
TEST_F(FocusEngineTick, DeepWorkTotalsStartAfterTwentyFiveMinutes)
{
    configure(codeEditor());
    work(1499);
    EXPECT_TRUE(engine->deepCategoryTime().isEmpty());
    work(1);
    EXPECT_EQ(engine->deepCategoryTime(), (QMap<AppCategory, double>{{AppCategory::coding, 1.0}}));
    tracker.setCurrentApp(chat());
    work(10);
    // Chat's ten wall seconds are recorded as 5, at half weight, under communication.
    EXPECT_EQ(engine->deepCategoryTime(),
              (QMap<AppCategory, double>{{AppCategory::coding, 1.0}, {AppCategory::communication, 5.0}}));
    // The deep-work total counts only the coding second, not the communication time listed in the
    // category map.
    EXPECT_EQ(engine->currentDeepWorkTotal(), 1.0);
}

// The plateau flag is raised for a single tick and at most once per calendar day.
TEST_F(FocusEngineTick, PlateauShowsForOneTickOnceADay)
{
    // A long evening session that runs past midnight.
    clock.set(localTime(2026, 3, 10, 21, 0));
    restartEngine();
    configure(codeEditor());

    QList<QDateTime> shown;
    QObject::connect(engine.get(), &FocusEngineInterface::plateauChanged, [&] {
        if (engine->plateau())
            shown << clock.now();
    });
    // At 21:00 plus 150 active minutes it is 23:30. Deep2 began at 45 minutes, so 105 of the 150
    // minutes fall in the current stretch.
    work(150 * 60 - 1);
    EXPECT_TRUE(shown.isEmpty());
    work(1); // 150 active minutes, 105 of them in the current deep stretch
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], localTime(2026, 3, 10, 23, 30));
    EXPECT_TRUE(engine->plateau());
    work(1);
    EXPECT_FALSE(engine->plateau());

    // 23:30:01 plus 1798 seconds is 23:59:59, so the next tick is exactly midnight, the start of a
    // new day.
    work(29 * 60 + 58);
    EXPECT_EQ(shown.size(), 1);
    work(1); // the first tick of the next day
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], localTime(2026, 3, 11, 0, 0));
    // The date of the last showing is stored as the full moment of the tick that showed it.
    EXPECT_EQ(engine->lastPlateauShownDate(), shown[1]);
    work(60);
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(FocusEngineTick, PlateauNeedsMostTimeInTheCurrentDeepStretch)
{
    configure(codeEditor());
    // 100 minutes of work, then a downgrade burst that starts a new deep stretch.
    work(100 * 60);
    // A downgrade closes the stretch; the next stretch starts over and the closed one
    // is replaced at the next tick.
    for (int i = 0; i < 7; ++i)
        tracker.activate(i % 2 ? codeEditor() : textEditor());
    work(1);
    int shown = 0;
    QObject::connect(engine.get(), &FocusEngineInterface::plateauChanged, [&] { shown += engine->plateau(); });
    work(50 * 60);
    EXPECT_EQ(shown, 0);
    // After 150 active minutes only the last 50 fall in the current stretch, a third of the total,
    // and no plateau is shown.
    EXPECT_LT(engine->timeInDeep2Deep3() / engine->activeSeconds(), 0.6);
}

TEST_F(FocusEngineTick, CheckpointsAfterAMinuteEveryThirtySeconds)
{
    configure(codeEditor());
    // 60 seconds are not enough; the first checkpoint comes with the 61st active second and the
    // next one 30 seconds later, at 91.
    work(60);
    EXPECT_TRUE(store.checkpoints.isEmpty());
    work(1);
    ASSERT_EQ(store.checkpoints.size(), 1);
    EXPECT_EQ(engine->lastCheckpointTime(), clock.now());
    work(29);
    EXPECT_EQ(store.checkpoints.size(), 1);
    work(1);
    ASSERT_EQ(store.checkpoints.size(), 2);
    // The rows expect each checkpoint to carry its own id, not the session's.
    EXPECT_NE(store.checkpoints[0].sessionId, store.checkpoints[1].sessionId);

    const SessionSnapshot &cp = store.checkpoints[1];
    EXPECT_EQ(cp.startTime, *engine->sessionStartTime());
    // The second checkpoint is written on the 91st second: 61 + 30.
    EXPECT_EQ(cp.activeSeconds, 91);
    EXPECT_EQ(cp.maxLevelReached, FocusLevel::warmUp);
    EXPECT_EQ(cp.primaryApp, "Code");
    EXPECT_EQ(cp.primaryCategory, AppCategory::coding);
    EXPECT_EQ(cp.appUsageBreakdown, (QMap<QString, double>{{"Code", 91.0}}));
    EXPECT_EQ(cp.checkpointTime, clock.now());
    EXPECT_EQ(cp.isPaused, false);
    EXPECT_EQ(cp.totalBreakTime, 0.0);
    EXPECT_EQ(cp.breakCount, 0);
    EXPECT_FALSE(cp.pauseStartedAt);
}

// At half weight, 120 wall seconds give exactly 60 active seconds and no checkpoint; the 121st
// passes 60.
TEST_F(FocusEngineTick, HalfWeightTimeDelaysTheFirstCheckpoint)
{
    configure(chat());
    work(120);
    EXPECT_TRUE(store.checkpoints.isEmpty());
    work(1);
    EXPECT_EQ(store.checkpoints.size(), 1);
}

TEST_F(FocusEngineTick, PublishesOnlyWhatATickChanged)
{
    // The signals one ordinary second of work is expected to emit, once each.
    const std::map<std::string, int> aSecondOfWork{{"elapsedSecondsChanged", 1},
                                                   {"activeSecondsChanged", 1},
                                                   {"currentSessionActivityBreakdownChanged", 1},
                                                   {"currentSessionAppUsageChanged", 1},
                                                   {"timeToNextLevelChanged", 1}};
    // A new application in front adds the two display signals to those of a second of work.
    std::map<std::string, int> anotherApplication = aSecondOfWork;
    anotherApplication.emplace("effectiveDisplayNameChanged", 1);
    anotherApplication.emplace("effectiveDisplayCategoryChanged", 1);
    struct Row
    {
        const char *name;
        bool paused;
        std::function<void()> step;
        std::map<std::string, int> expected;
    };
    const Row rows[] = {
        {"a second tick at the same moment", false, [&] { engine->tick(); }, {}},
        {"a paused session that stays paused", true, [&] { idle(1); }, {}},
        {"a second of work", false, [&] { work(1); }, aSecondOfWork},
        {"another application in front", false,
         [&] {
             tracker.setCurrentApp(textEditor());
             work(1);
         },
         anotherApplication},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        restartEngine();
        configure(codeEditor());
        work(120);
        if (row.paused) {
            idle(601);
            ASSERT_TRUE(engine->isPaused());
        }

        // Built after the setup so that only the emissions of the step under test are counted.
        const PublishedSignals published(*engine);
        row.step();
        EXPECT_EQ(published.counts(), row.expected);
    }
}

// The fake the views are tested against keeps the engine's contract: a value set
// again emits nothing, a new one emits once.
TEST(FakeFocusEngine, EmitsOnlyWhenAValueChanges)
{
    // Checks the fake engine that views are tested against; setting the same value twice must emit
    // once.
    test::FakeFocusEngine engine;
    const struct
    {
        const char *what;
        // A pointer to the signal member, which is what QSignalSpy takes to identify the signal.
        void (FocusEngineInterface::*signal)();
        // Each setter maps a double to its own type; 2 and 1 fall on either side of the v > 1
        // test, so they always give two distinct values.
        std::function<void(double)> set;
    } values[] = {
        {"elapsed", &FocusEngineInterface::elapsedSecondsChanged, [&](double v) { engine.setElapsedSeconds(v); }},
        {"level", &FocusEngineInterface::focusLevelChanged,
         [&](double v) { engine.setFocusLevel(v > 1 ? FocusLevel::deep1 : FocusLevel::warmUp); }},
        {"active", &FocusEngineInterface::isSessionActiveChanged, [&](double v) { engine.setSessionActive(v > 1); }},
        {"history", &FocusEngineInterface::sessionHistoryChanged,
         [&](double v) {
             engine.setSessionHistory(v > 1 ? QList<FocusSession>{FocusSession{}} : QList<FocusSession>{});
         }},
        {"place", &FocusEngineInterface::sessionLocationDisplayStringChanged,
         [&](double v) { engine.setSessionLocation(QString::number(v), std::nullopt); }},
    };
    for (const auto &value : values) {
        SCOPED_TRACE(value.what);
        QSignalSpy spy(&engine, value.signal);
        // The second set with the same value must not emit again.
        value.set(2);
        value.set(2);
        EXPECT_EQ(spy.count(), 1);
        // A different value emits once more, bringing the total to two.
        value.set(1);
        EXPECT_EQ(spy.count(), 2);
    }
}
