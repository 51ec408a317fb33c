/*
 * Drives NotificationManager with a fake clock and a manually stepped scheduler, so banner display
 * times, the clearing step after a hide, and the spacing of gentle reminders and session insights
 * can be checked to the millisecond. The Banners fixture wires the manager to a scripted random
 * source and counts every isVisibleChanged and currentNotificationChanged emission, so a test can
 * show that a cancelled timer emits nothing. Time moves only when a test advances the scheduler,
 * which runs the manager's scheduled hide and clear steps as their times come.
 */
#include "insights/NotificationManager.h"

#include "FakeClock.h"
#include "FakeFocusEngine.h"
#include "ManualScheduler.h"
#include "insights/BannerSessions.h"

#include <gtest/gtest.h>

using namespace tamlo;
using test::bannerSession;
using test::localTime;

namespace {

class Banners : public ::testing::Test
{
protected:
    Banners()
    {
        // Connected before any test body runs, so the first show of each test is counted too.
        QObject::connect(&manager, &NotificationManager::isVisibleChanged, [this] { ++visibleAssignments; });
        QObject::connect(&manager, &NotificationManager::currentNotificationChanged,
                         [this] { ++notificationAssignments; });
    }

    // A fresh UUID per call keeps two banners with equal titles distinct, and the timestamp is the
    // fake clock's current time; the last member is left default.
    InsightNotification banner(NotificationType type, const QString &title = QStringLiteral("A banner"))
    {
        return {QUuid::createUuid(), type, title, QStringLiteral("message"), clock.now(), {}};
    }

    // Yields a placeholder instead of dereferencing an empty optional, so a failed comparison
    // prints a readable title rather than crashing.
    QString shownTitle() const
    {
        return manager.currentNotification() ? manager.currentNotification()->title : QStringLiteral("<none>");
    }

    test::FakeClock clock{localTime(2026, 3, 20, 12)};
    test::ManualScheduler scheduler{clock};
    test::ScriptedRandom random;
    // The manager asks this lambda for its random picks, so tests script the answers through
    // random.draws and read back the range of each request from random.counts.
    NotificationManager manager{clock, scheduler, [this](int count) { return random(count); }};
    int visibleAssignments = 0;
    int notificationAssignments = 0;
};

} // namespace

// Each kind is checked one millisecond either side of its display time: a sessionInsight banner is
// still visible at 5.999 s, hidden at 6 s, keeps its notification until 6.299 s and is cleared at
// 6.3 s; the update banner follows the same pattern with 10 s.
TEST_F(Banners, StayForTheirKindsDisplayTimeThenHideAndClear)
{
    const std::pair<NotificationType, double> kinds[] = {
        {NotificationType::sessionInsight, 6},   {NotificationType::dailySummary, 6},
        {NotificationType::weeklySummary, 6},    {NotificationType::gentleReminder, 6},
        {NotificationType::updateAvailable, 10},
    };
    for (const auto &[type, seconds] : kinds) {
        SCOPED_TRACE(seconds);
        manager.showNotification(banner(type));
        EXPECT_TRUE(manager.isVisible());
        scheduler.advance(seconds - 0.001);
        EXPECT_TRUE(manager.isVisible());
        scheduler.advance(0.001);
        EXPECT_FALSE(manager.isVisible());
        ASSERT_TRUE(manager.currentNotification()) << "still set while it hides";
        scheduler.advance(0.299);
        EXPECT_TRUE(manager.currentNotification());
        scheduler.advance(0.001);
        EXPECT_FALSE(manager.currentNotification());
        // No pending task means the hide and the clear were the only scheduled work and both have
        // run, so the next kind starts from an empty scheduler.
        EXPECT_EQ(scheduler.pendingCount(), 0);
    }
}

TEST_F(Banners, ABannerShownOverAnotherReplacesItAtOnce)
{
    manager.showNotification(banner(NotificationType::sessionInsight, QStringLiteral("first")));
    // At 2 s the first banner is mid-display; the second takes over at once, without waiting for
    // the first to hide or clear.
    scheduler.advance(2);
    manager.showNotification(banner(NotificationType::gentleReminder, QStringLiteral("second")));
    EXPECT_EQ(shownTitle(), QStringLiteral("second"));
    EXPECT_TRUE(manager.isVisible());
}

// An earlier banner's dismissal must not cut a later banner's time short.
TEST_F(Banners, ALaterBannerKeepsItsWholeDisplayTime)
{
    manager.showNotification(banner(NotificationType::sessionInsight, QStringLiteral("first")));
    scheduler.advance(5);
    manager.showNotification(banner(NotificationType::sessionInsight, QStringLiteral("second")));
    scheduler.advance(1); // the first banner's 6 seconds
    EXPECT_TRUE(manager.isVisible());
    // 5 + 1 + 4.999 = 10.999 s, one millisecond short of the second banner's 6 s counted from when
    // it appeared at 5 s.
    scheduler.advance(4.999);
    EXPECT_TRUE(manager.isVisible());
    EXPECT_EQ(shownTitle(), QStringLiteral("second"));
    scheduler.advance(0.001);
    EXPECT_FALSE(manager.isVisible());
    scheduler.advance(0.3);
    EXPECT_FALSE(manager.currentNotification());
}

// An earlier banner's clearing step must not empty a banner shown while it hides.
TEST_F(Banners, ABannerShownWhileTheLastOneHidesIsNotCleared)
{
    // The first banner hides at 6 s and would clear at 6.3 s; the second arrives at 6.1 s, inside
    // that gap.
    manager.showNotification(banner(NotificationType::sessionInsight, QStringLiteral("first")));
    scheduler.advance(6.1); // hiding
    ASSERT_FALSE(manager.isVisible());
    manager.showNotification(banner(NotificationType::updateAvailable, QStringLiteral("second")));
    scheduler.advance(0.2); // the first banner's clearing step
    EXPECT_EQ(shownTitle(), QStringLiteral("second"));
    EXPECT_TRUE(manager.isVisible());
    // 6.3 + 9.8 = 16.1 s, exactly 10 s after the update banner appeared, so it hides now; its own
    // clear is still 0.3 s off, which is why the title remains.
    scheduler.advance(9.8);
    EXPECT_FALSE(manager.isVisible());
    EXPECT_EQ(shownTitle(), QStringLiteral("second"));
}

TEST_F(Banners, ClosingEarlyLeavesNothingScheduledBehind)
{
    manager.showNotification(banner(NotificationType::sessionInsight));
    scheduler.advance(2);
    // Closing at 2 s hides at once and starts the same 0.3 s clear; the 6 s hide scheduled by the
    // show has to be cancelled for the checks below to hold.
    manager.dismissNotification();
    EXPECT_FALSE(manager.isVisible());
    scheduler.advance(0.3);
    EXPECT_FALSE(manager.currentNotification());
    const int visible = visibleAssignments;
    const int notification = notificationAssignments;
    // 20 s spans the 6 s the banner would have lasted; had its own timer survived, an extra
    // visibility emission would show up here.
    scheduler.advance(20);
    EXPECT_EQ(visibleAssignments, visible) << "the banner's own dismissal went with it";
    EXPECT_EQ(notificationAssignments, notification);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

// Showing over a visible banner sets visible to true again and that still emits, so listeners hear
// each assignment, not only each change.
TEST_F(Banners, PublishEveryAssignment)
{
    manager.showNotification(banner(NotificationType::sessionInsight));
    manager.showNotification(banner(NotificationType::sessionInsight));
    EXPECT_EQ(visibleAssignments, 2) << "true twice";
    EXPECT_EQ(notificationAssignments, 2);
}

// Level deep2 or deeper qualifies from 7200 s only with the plateau and from 9000 s without it;
// deep1, warm-up and inactive sessions never qualify, whatever the elapsed time.
TEST(GentleReminder, ShowsOnlyAfterLongDeepStretches)
{
    struct Case
    {
        const char *what;
        FocusEngineSnapshot engine;
        bool shown;
    };
    const Case cases[] = {
        {"no session", {false, 20000, FocusLevel::deep3, true}, false},
        {"119 whole minutes", {true, 7199, FocusLevel::deep3, true}, false},
        {"120 minutes with the plateau", {true, 7200, FocusLevel::deep3, true}, true},
        {"120 minutes without the plateau", {true, 7200, FocusLevel::deep3, false}, false},
        {"149 minutes with the plateau", {true, 8999, FocusLevel::deep2, true}, true},
        {"149 minutes without the plateau", {true, 8999, FocusLevel::deep2, false}, false},
        {"150 minutes without the plateau", {true, 9000, FocusLevel::deep2, false}, true},
        {"deep1 however long", {true, 30000, FocusLevel::deep1, true}, false},
        {"warm-up however long", {true, 30000, FocusLevel::warmUp, true}, false},
    };
    for (const Case &c : cases) {
        test::FakeClock clock;
        test::ManualScheduler scheduler{clock};
        // A fresh manager per case keeps an earlier reminder's spacing from hiding a later case;
        // the pick is fixed at 0 because only whether a banner appears is checked.
        NotificationManager manager{clock, scheduler, [](int) { return 0; }};
        manager.checkGentleReminder(c.engine);
        EXPECT_EQ(manager.currentNotification().has_value(), c.shown) << c.what;
        EXPECT_EQ(manager.lastGentleReminderTime().has_value(), c.shown) << c.what;
    }
}

TEST_F(Banners, GentleReminderSaysOneOfItsTwoTexts)
{
    const FocusEngineSnapshot longDeep{true, 9000, FocusLevel::deep3, false};
    const QString texts[] = {
        QStringLiteral("You've been in deep focus for a while. A short reset can help maintain momentum."),
        QStringLiteral("Long stretch. Consider a brief pause if you need it."),
    };
    // Draws 0 then 1 pick the two texts in order; counts of {2, 2} show each pick is asked among
    // exactly two texts.
    random.draws = {0, 1};
    for (const QString &text : texts) {
        manager.checkGentleReminder(longDeep);
        ASSERT_TRUE(manager.currentNotification());
        const InsightNotification &shown = *manager.currentNotification();
        EXPECT_EQ(shown.type, NotificationType::gentleReminder);
        EXPECT_EQ(shown.title, QStringLiteral("Gentle reminder"));
        EXPECT_EQ(shown.message, text);
        EXPECT_EQ(shown.timestamp, clock.now());
        EXPECT_FALSE(shown.action);
        EXPECT_EQ(manager.lastGentleReminderTime(), clock.now());
        // 14400 s is the four-hour spacing, after which the next check may show a reminder again.
        scheduler.advance(14400);
    }
    EXPECT_EQ(random.counts, QList<int>({2, 2}));
}

// The engine overload has to read the same active, elapsed, level and plateau values as a
// snapshot: 7200 s at deep3 stays silent until the plateau is set.
TEST_F(Banners, GentleReminderReadsTheFocusEngine)
{
    test::FakeFocusEngine engine;
    engine.setSessionActive(true);
    engine.setElapsedSeconds(7200);
    engine.setFocusLevel(FocusLevel::deep3);
    manager.checkGentleReminder(engine);
    EXPECT_FALSE(manager.currentNotification()) << "120 minutes need the plateau";
    engine.setPlateau(true);
    manager.checkGentleReminder(engine);
    EXPECT_TRUE(manager.currentNotification());
}

TEST_F(Banners, GentleRemindersComeAtMostEveryFourHoursAcrossSessions)
{
    const FocusEngineSnapshot longDeep{true, 9000, FocusLevel::deep3, false};
    manager.checkGentleReminder(longDeep);
    const QDateTime first = clock.now();
    // Spacing counts from the last reminder, not per session: 14399 s later a new long session is
    // still refused, and the full 14400 s passes.
    scheduler.advance(14399);
    // A later session, long and deep again.
    manager.checkGentleReminder({true, 12000, FocusLevel::deep2, true});
    // The first banner hid and cleared within its 6.3 s, so an empty slot here means nothing new
    // was shown.
    EXPECT_FALSE(manager.currentNotification());
    EXPECT_EQ(manager.lastGentleReminderTime(), first);
    scheduler.advance(1);
    manager.checkGentleReminder(longDeep);
    EXPECT_TRUE(manager.currentNotification());
    EXPECT_EQ(manager.lastGentleReminderTime(), clock.now());
}

TEST_F(Banners, SessionBannersAreMoreThanAMinuteApart)
{
    // Level deep3 makes the session yield some banner on every call below whenever spacing allows
    // one.
    FocusSession deep = bannerSession(localTime(2026, 3, 20, 10), 3000);
    deep.maxLevel = FocusLevel::deep3;
    manager.onSessionEnded(deep, {deep});
    ASSERT_TRUE(manager.currentNotification());
    const QDateTime first = clock.now();
    EXPECT_EQ(manager.lastSessionInsightTime(), first);

    // Exactly 60 s after the first banner is refused and 61 s is allowed: the gap has to exceed
    // one minute.
    scheduler.advance(60);
    manager.onSessionEnded(deep, {deep});
    EXPECT_FALSE(manager.currentNotification());
    EXPECT_EQ(manager.lastSessionInsightTime(), first);

    scheduler.advance(1);
    manager.onSessionEnded(deep, {deep});
    EXPECT_TRUE(manager.currentNotification());
    EXPECT_EQ(manager.lastSessionInsightTime(), clock.now());
}

TEST_F(Banners, ASessionWithoutABannerLeavesTheSpacingAlone)
{
    const FocusSession plain = bannerSession(localTime(2026, 3, 20, 10), 600);
    // A 600 s session with the helper's defaults gets nothing from any builder, so neither the
    // spacing stamp nor the notification signal is touched.
    manager.onSessionEnded(plain, {plain});
    EXPECT_FALSE(manager.currentNotification());
    EXPECT_FALSE(manager.lastSessionInsightTime());
    EXPECT_EQ(notificationAssignments, 0);
}

TEST_F(Banners, SessionBuildersAreTriedInOrder)
{
    // Every builder finds something for this session; taking its data away one
    // piece at a time walks down the order.
    QList<FocusSession> others;
    for (int day = 1; day <= 3; ++day) {
        others.append(
            bannerSession(localTime(2026, 3, 20 - day, 9), 3000, QStringLiteral("Library"), AppCategory::coding, 600));
        others.append(
            bannerSession(localTime(2026, 3, 20 - day, 15), 1200, QStringLiteral("Home"), AppCategory::writing, 900));
    }
    // Traced: Library averages 3000 s against Home's 1200 s, so location fires; without a place,
    // coding's 3000 s beats writing's 1200 s; without a category, 6000 s clears 1.25 times the
    // others' upper median of 3000 s; at 1000 s active, a 300 s entry beats the others' 600 and
    // 900 s; without an entry time, deep3 earns the quality banner.
    FocusSession session =
        bannerSession(localTime(2026, 3, 20, 9), 6000, QStringLiteral("Library"), AppCategory::coding, 300);
    session.maxLevel = FocusLevel::deep3;

    struct Step
    {
        std::function<void(FocusSession &)> takeAway;
        const char *title;
    };
    const Step steps[] = {
        {[](FocusSession &) {}, "Location pattern"},
        {[](FocusSession &s) { s.location.reset(); }, "Activity pattern"},
        {[](FocusSession &s) { s.primaryCategory.reset(); }, "Session insight"},
        {[](FocusSession &s) { s.activeDuration = 1000; }, "Entry speed"},
        {[](FocusSession &s) { s.timeToDeep1.reset(); }, "Session quality"},
    };
    for (const Step &step : steps) {
        step.takeAway(session);
        // 61 s between steps keeps the one-minute spacing from blocking any banner.
        scheduler.advance(61);
        manager.onSessionEnded(session, others + QList<FocusSession>{session});
        EXPECT_EQ(shownTitle(), QString::fromUtf8(step.title));
        EXPECT_EQ(manager.currentNotification()->type, NotificationType::sessionInsight);
    }
}

// The suggestion is stamped with the injected clock and only returned; storing it is a separate
// call that emits currentExperimentChanged once.
TEST_F(Banners, ExperimentSuggestionsUseTheManagersClock)
{
    QList<FocusSession> history;
    for (int day = 1; day <= 5; ++day)
        history.append(bannerSession(localTime(2026, 3, 20 - day, 9), 1800));
    const std::optional<ExperimentSuggestion> suggestion = manager.generateExperimentSuggestion(history);
    ASSERT_TRUE(suggestion);
    EXPECT_EQ(suggestion->timestamp, clock.now());
    EXPECT_FALSE(manager.currentExperiment()) << "the caller stores it";

    int assignments = 0;
    QObject::connect(&manager, &NotificationManager::currentExperimentChanged, [&] { ++assignments; });
    manager.setCurrentExperiment(suggestion);
    EXPECT_EQ(manager.currentExperiment(), suggestion);
    EXPECT_EQ(assignments, 1);
}
