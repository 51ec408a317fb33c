// The tracker's bookkeeping over a scripted desktop: app sessions, totals, the
// published current application and list, the poll and the activations.
#include "tracking/AppTracker.h"

#include "FakeClock.h"
#include "FakeFrontmostAppSource.h"
#include "ManualScheduler.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <vector>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class AppTrackerTest : public ::testing::Test
{
protected:
    void make(std::optional<FrontmostApp> front)
    {
        source.set(std::move(front));
        tracker = std::make_unique<AppTracker>(source, clock, scheduler);
    }

    // The desktop brings an application to the front after some seconds.
    void switchTo(std::optional<FrontmostApp> app, double after)
    {
        scheduler.advance(after);
        source.bringToFront(std::move(app));
    }

    double total(const QString &bundleId) const { return tracker->appTimeTotals().value(bundleId, 0); }

    std::optional<TrackedApp> entry(const QString &bundleId) const
    {
        for (const TrackedApp &app : tracker->trackedApps()) {
            if (app.bundleIdentifier == bundleId)
                return app;
        }
        return std::nullopt;
    }

    FakeClock clock;
    ManualScheduler scheduler{clock};
    FakeFrontmostAppSource source;
    std::unique_ptr<AppTracker> tracker;
};

const FrontmostApp kEditor = frontmostApp("com.microsoft.VSCode", "Code", 11);
const FrontmostApp kChat = frontmostApp("com.tinyspeck.slackmacgap", "Slack", 12);
const FrontmostApp kBrowser = frontmostApp("org.mozilla.firefox", "Firefox", 13);

} // namespace

TEST_F(AppTrackerTest, MakingItStartsTrackingWithTheApplicationInFront)
{
    make(kEditor);

    ASSERT_TRUE(tracker->currentApp());
    const TrackedApp app = *tracker->currentApp();
    EXPECT_EQ(app.id, "com.microsoft.VSCode");
    EXPECT_EQ(app.name, "Code");
    EXPECT_EQ(app.category, AppCategory::coding);
    EXPECT_EQ(app.startTime, clock.now());
    EXPECT_EQ(app.totalTime, 0);
    EXPECT_EQ(tracker->trackedApps().size(), 1);
    ASSERT_TRUE(tracker->currentSession());
    EXPECT_EQ(tracker->currentSession()->app, app);
    EXPECT_FALSE(tracker->currentSession()->endTime);
    EXPECT_EQ(tracker->lastKnownBundleId(), "com.microsoft.VSCode");
    EXPECT_TRUE(tracker->isTracking());
}

TEST_F(AppTrackerTest, ASwitchClosesTheSessionAndTotalsItsSeconds)
{
    make(kEditor);
    const QDateTime start = clock.now();
    switchTo(kChat, 30);

    // The editor's session is recorded and totalled; its list entry carries the total.
    ASSERT_EQ(tracker->appSessions().size(), 1);
    EXPECT_EQ(tracker->appSessions()[0].app.bundleIdentifier, "com.microsoft.VSCode");
    EXPECT_EQ(tracker->appSessions()[0].startTime, start);
    EXPECT_EQ(tracker->appSessions()[0].endTime, clock.now());
    EXPECT_EQ(total("com.microsoft.VSCode"), 30);
    EXPECT_EQ(entry("com.microsoft.VSCode")->totalTime, 30);
    EXPECT_EQ(entry("com.microsoft.VSCode")->startTime, start); // only the total changes

    // The chat comes in new, with its first visit's total of nothing.
    EXPECT_EQ(tracker->currentApp()->bundleIdentifier, "com.tinyspeck.slackmacgap");
    EXPECT_EQ(tracker->currentApp()->category, AppCategory::communication);
    EXPECT_EQ(tracker->currentApp()->totalTime, 0);
    EXPECT_EQ(tracker->currentApp()->startTime, clock.now());

    // Back to the editor: its earlier total, a new start, and the list keeps its order.
    switchTo(kEditor, 12);
    EXPECT_EQ(tracker->currentApp()->totalTime, 30);
    EXPECT_EQ(tracker->currentApp()->startTime, clock.now());
    EXPECT_EQ(total("com.tinyspeck.slackmacgap"), 12);
    ASSERT_EQ(tracker->trackedApps().size(), 2);
    EXPECT_EQ(tracker->trackedApps()[0].bundleIdentifier, "com.microsoft.VSCode");
    EXPECT_EQ(tracker->trackedApps()[1].bundleIdentifier, "com.tinyspeck.slackmacgap");
    EXPECT_EQ(tracker->appSessions().size(), 2);
}

TEST_F(AppTrackerTest, EveryTickRepublishesTheCurrentApplicationWithItsClosedTotal)
{
    make(kEditor);
    switchTo(kChat, 20);
    switchTo(kEditor, 5);
    QSignalSpy published(tracker.get(), &AppTrackerInterface::currentAppChanged);

    scheduler.advance(3);

    EXPECT_EQ(published.count(), 3);
    // The running session does not count: the total grows only when it closes.
    EXPECT_EQ(tracker->currentApp()->totalTime, 20);
    EXPECT_EQ(tracker->appSessions().size(), 2);
}

TEST_F(AppTrackerTest, ThePollFindsAChangeTheDesktopDidNotAnnounce)
{
    make(kEditor);
    source.set(kBrowser);
    EXPECT_EQ(tracker->currentApp()->bundleIdentifier, "com.microsoft.VSCode");

    scheduler.advance(1);

    EXPECT_EQ(tracker->currentApp()->bundleIdentifier, "org.mozilla.firefox");
    // A browser, as its counterparts in the bundle table.
    EXPECT_EQ(tracker->currentApp()->category, AppCategory::admin);
    EXPECT_EQ(total("com.microsoft.VSCode"), 1);
}

TEST_F(AppTrackerTest, NothingInFrontDropsTheSessionWithoutRecordingIt)
{
    make(kEditor);
    QSignalSpy activations(tracker.get(), &AppTrackerInterface::applicationActivated);
    switchTo(std::nullopt, 40);
    EXPECT_EQ(activations.count(), 0); // leaving the front activates nothing

    EXPECT_FALSE(tracker->currentApp());
    EXPECT_FALSE(tracker->currentSession());
    EXPECT_FALSE(tracker->lastKnownBundleId());
    EXPECT_TRUE(tracker->appSessions().isEmpty()); // dropped, not recorded
    EXPECT_EQ(total("com.microsoft.VSCode"), 40);  // but its seconds count

    // The poll does nothing while nothing is in front.
    scheduler.advance(5);
    EXPECT_FALSE(tracker->currentApp());

    // The first update finding nothing is the same (nothing in front at launch).
    tracker.reset();
    make(std::nullopt);
    EXPECT_FALSE(tracker->currentApp());
    EXPECT_TRUE(tracker->trackedApps().isEmpty());
}

TEST_F(AppTrackerTest, ApplicationsWithoutAnIdentifierShareTheUnknownEntry)
{
    make(FrontmostApp{std::nullopt, QStringLiteral("xterm"), 20});
    EXPECT_EQ(tracker->currentApp()->bundleIdentifier, "unknown");
    EXPECT_EQ(tracker->currentApp()->name, "xterm");

    // Another one without an identifier is not noticed: the name stays.
    switchTo(FrontmostApp{std::nullopt, QStringLiteral("Terminal"), 21}, 10);
    scheduler.advance(1);
    EXPECT_EQ(tracker->currentApp()->name, "xterm");
    EXPECT_EQ(tracker->trackedApps().size(), 1);

    // An application without a name is "Unknown App".
    switchTo(FrontmostApp{QStringLiteral("org.example.Nameless"), std::nullopt, 22}, 1);
    EXPECT_EQ(tracker->currentApp()->name, "Unknown App");
}

// An application the category table does not list comes to the front in the
// category its desktop entry's categories give it.
TEST_F(AppTrackerTest, TheDesktopEntrysCategoriesSortAnUnlistedApplication)
{
    make(FrontmostApp{QStringLiteral("org.example.Quill"),
                      QStringLiteral("Quill"),
                      30,
                      {QStringLiteral("Utility"), QStringLiteral("TextEditor")}});
    EXPECT_EQ(tracker->currentApp()->category, AppCategory::writing);
    switchTo(FrontmostApp{QStringLiteral("org.example.Surf"),
                          QStringLiteral("Surf"),
                          31,
                          {QStringLiteral("Network"), QStringLiteral("WebBrowser")}},
             5);
    EXPECT_EQ(tracker->currentApp()->category, AppCategory::admin);
    EXPECT_EQ(entry(QStringLiteral("org.example.Quill"))->category, AppCategory::writing);
}

TEST_F(AppTrackerTest, ActivationsArePassedOnEvenForTheApplicationInFront)
{
    make(kEditor);
    QSignalSpy activations(tracker.get(), &AppTrackerInterface::applicationActivated);

    switchTo(kChat, 1);
    source.bringToFront(kChat);

    EXPECT_EQ(activations.count(), 2);
    EXPECT_EQ(tracker->appSessions().size(), 1); // the second changed nothing
}

TEST_F(AppTrackerTest, StoppingRecordsTheOpenSessionAndAStartOpensAnotherForTheSameApplication)
{
    make(kEditor);
    scheduler.advance(10);
    tracker->stopTracking();

    EXPECT_FALSE(tracker->isTracking());
    ASSERT_EQ(tracker->appSessions().size(), 1);
    EXPECT_EQ(tracker->appSessions()[0].endTime, clock.now());
    EXPECT_EQ(total("com.microsoft.VSCode"), 0); // stopping does not total
    EXPECT_TRUE(tracker->currentApp());          // the published values stay

    // Stopped: no poll, and activations do not update.
    source.bringToFront(kChat);
    scheduler.advance(5);
    EXPECT_EQ(tracker->currentApp()->bundleIdentifier, "com.microsoft.VSCode");

    // Started again with the same application in front: a new session for it.
    source.set(kEditor);
    tracker->startTracking();
    ASSERT_TRUE(tracker->currentSession());
    EXPECT_EQ(tracker->currentSession()->startTime, clock.now());
    EXPECT_EQ(tracker->currentApp()->startTime, clock.now());
}

TEST_F(AppTrackerTest, ASecondStartKeepsOneTimer)
{
    make(kEditor);
    const int pending = scheduler.pendingCount();
    tracker->startTracking();
    EXPECT_EQ(scheduler.pendingCount(), pending);

    const int queries = source.queries;
    scheduler.advance(1);
    EXPECT_EQ(source.queries, queries + 1); // one look per second
}

// Tamlo itself: its popover opens over the application in front, which stays
// current; its main window counts as Tamlo. Our windows are known by our process or
// by our bundle identifier, whichever the desktop's source reports.
TEST_F(AppTrackerTest, OurPopoverNeverTakesTheFront)
{
    struct Case
    {
        const char *name;
        FrontmostApp ours;
    };
    const Case cases[] = {
        {"by process and id", frontmostApp("com.quellhaven.tamlo", "Tamlo", 4242)},
        {"by process alone", FrontmostApp{std::nullopt, QStringLiteral("tamlo"), 4242}},
        {"by id alone", FrontmostApp{QStringLiteral("com.quellhaven.tamlo"), QStringLiteral("Tamlo"), 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        make(kEditor);
        tracker->setOwnApplication(4242, QStringLiteral("com.quellhaven.tamlo"));
        QSignalSpy activations(tracker.get(), &AppTrackerInterface::applicationActivated);
        const QDateTime editorSince = tracker->currentApp()->startTime;

        // The popover opens: the editor stays in front for the tracker, the poll too.
        tracker->setOwnPopoverShown(true);
        switchTo(c.ours, 5);
        scheduler.advance(3);
        ASSERT_TRUE(tracker->currentApp());
        EXPECT_EQ(tracker->currentApp()->bundleIdentifier, "com.microsoft.VSCode");
        EXPECT_EQ(tracker->currentSession()->startTime, editorSince);
        // It closes and the desktop gives the editor the front back: no switch either.
        tracker->setOwnPopoverShown(false);
        source.bringToFront(kEditor);
        scheduler.advance(2);
        EXPECT_EQ(tracker->currentApp()->bundleIdentifier, "com.microsoft.VSCode");
        EXPECT_EQ(tracker->currentSession()->startTime, editorSince);
        EXPECT_TRUE(tracker->appSessions().isEmpty());
        EXPECT_EQ(activations.count(), 0);
        EXPECT_EQ(entry("com.quellhaven.tamlo"), std::nullopt);

        // A real switch afterwards is one.
        switchTo(kChat, 1);
        EXPECT_EQ(activations.count(), 1);
    }
}

TEST_F(AppTrackerTest, OurMainWindowCountsAsTamlo)
{
    make(kEditor);
    tracker->setOwnApplication(4242, QStringLiteral("com.quellhaven.tamlo"));
    QSignalSpy activations(tracker.get(), &AppTrackerInterface::applicationActivated);
    switchTo(frontmostApp("com.quellhaven.tamlo", "Tamlo", 4242), 5);
    ASSERT_TRUE(tracker->currentApp());
    EXPECT_EQ(tracker->currentApp()->name, "Tamlo");
    EXPECT_EQ(tracker->currentApp()->category, AppCategory::tamlo);
    EXPECT_EQ(activations.count(), 1);
    // Another program of the same name is not ours.
    EXPECT_FALSE(tracker->isOwnApplication(frontmostApp("org.example.other", "Tamlo", 77)));
}

// Opening or closing our popover, the desktop may name no window for a moment
// between the application and the popover, once the popover is asked to show. That
// nothing is no departure: the application keeps its app session and its time. A
// nothing that came before the ask (the application minimised just before), or that
// the next look still finds with no popover after it, drops the application as ever.
TEST_F(AppTrackerTest, NothingBetweenTheApplicationAndOurPopoverKeepsTheApplication)
{
    enum class Step { popoverShows, popoverHides, nothing, popover, editor, poll };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        bool editorKept;
    };
    using enum Step;
    const Case cases[] = {
        {"nothing while the popover shows", {popoverShows, nothing, popover, poll, popoverHides, editor}, true},
        {"nothing just before the popover is asked to show", {nothing, popoverShows, popover, poll}, false},
        {"nothing as the popover closes", {popoverShows, popover, popoverHides, nothing, editor}, true},
        {"nothing for all the popover shows", {popoverShows, nothing, poll, popoverHides, editor}, true},
        {"nothing the poll finds before the popover", {nothing, poll, popoverShows, popover}, false},
        {"nothing left when the popover closes", {popoverShows, popover, popoverHides, nothing, poll}, false},
        {"nothing left, unannounced, when it closes", {popoverShows, nothing, popoverHides, poll}, false},
    };
    const FrontmostApp ours = frontmostApp("com.quellhaven.tamlo", "Tamlo", 4242);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        make(kEditor);
        tracker->setOwnApplication(4242, QStringLiteral("com.quellhaven.tamlo"));
        QSignalSpy activations(tracker.get(), &AppTrackerInterface::applicationActivated);
        const QDateTime editorSince = clock.now();
        scheduler.advance(10);

        for (const Step step : c.steps) {
            switch (step) {
            case popoverShows:
                tracker->setOwnPopoverShown(true);
                break;
            case popoverHides:
                tracker->setOwnPopoverShown(false);
                break;
            case nothing:
                source.bringToFront(std::nullopt);
                break;
            case popover:
                source.bringToFront(ours);
                break;
            case editor:
                source.bringToFront(kEditor);
                break;
            case poll:
                scheduler.advance(1);
                break;
            }
        }

        if (!c.editorKept) {
            EXPECT_FALSE(tracker->currentApp());
            EXPECT_FALSE(tracker->currentSession());
            EXPECT_TRUE(tracker->appSessions().isEmpty());
            continue;
        }
        // The editor's one app session runs on and counts every second until it ends.
        scheduler.advance(5);
        ASSERT_TRUE(tracker->currentApp());
        EXPECT_EQ(tracker->currentApp()->bundleIdentifier, "com.microsoft.VSCode");
        EXPECT_EQ(tracker->currentApp()->startTime, editorSince);
        EXPECT_EQ(activations.count(), 0);
        EXPECT_EQ(entry("com.quellhaven.tamlo"), std::nullopt);
        const double seconds = secondsBetween(editorSince, clock.now());
        switchTo(kChat, 0);
        ASSERT_EQ(tracker->appSessions().size(), 1);
        EXPECT_EQ(tracker->appSessions()[0].startTime, editorSince);
        EXPECT_EQ(total("com.microsoft.VSCode"), seconds);
    }
}
