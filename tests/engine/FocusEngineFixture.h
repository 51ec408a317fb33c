#pragma once

#include "engine/FocusViewModel.h"
#include "platform/NotificationCenter.h"

#include "FakeAppTracker.h"
#include "FakeClock.h"
#include "FakeInputActivityMonitor.h"
#include "FakeLocationCategorizationManager.h"
#include "FakeSessionFetch.h"
#include "FakeSessionStore.h"
#include "FakeWebsiteTracker.h"
#include "ManualScheduler.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace tamlo::test {

// Applications of the scripted timelines.
inline TrackedApp trackedApp(const QString &bundleId, const QString &name, AppCategory category)
{
    return TrackedApp{bundleId, name, bundleId, category, {}, 0};
}
inline TrackedApp codeEditor()
{
    return trackedApp("com.microsoft.VSCode", "Code", AppCategory::coding);
}
inline TrackedApp textEditor()
{
    return trackedApp("com.apple.TextEdit", "TextEdit", AppCategory::writing);
}
inline TrackedApp chat()
{
    return trackedApp("com.tinyspeck.slackmacgap", "Slack", AppCategory::communication);
}
inline TrackedApp browser()
{
    return trackedApp("com.google.Chrome", "Google Chrome", AppCategory::admin);
}
inline TrackedApp videoPlayer()
{
    return trackedApp("org.videolan.vlc", "VLC", AppCategory::leisure);
}
inline TrackedApp assistant()
{
    return trackedApp("com.openai.chatgpt", "ChatGPT", AppCategory::ai);
}
inline TrackedApp streaming()
{
    return trackedApp("com.netflix.Netflix", "Netflix", AppCategory::leisure);
}
inline TrackedApp product()
{
    return trackedApp("com.quellhaven.tamlo", "Tamlo", AppCategory::tamlo);
}
inline TrackedApp terminal()
{
    return trackedApp("org.gnome.Terminal", "Terminal", AppCategory::other);
}

// An engine wired to fakes: a manual clock and scheduler, a tracker, a browser
// site, a place pipeline, a store, a cloud and the desktop's input monitor.
class FocusEngineFixture : public ::testing::Test
{
protected:
    FocusEngineFixture() { restartEngine(); }

    // A new engine, as at a launch, with a new input monitor.
    void restartEngine()
    {
        engine.reset();
        auto monitor = std::make_unique<FakeInputActivityMonitor>();
        input = monitor.get();
        engine = std::make_unique<FocusViewModel>(
            FocusViewModel::Services{clock, scheduler, store, sync, NotificationCenter::defaultCenter()},
            std::move(monitor));
    }

    ~FocusEngineFixture() override { engine.reset(); }

    // The launch wiring: the tracker with an application in front, the site source,
    // and optionally the place pipeline.
    void configure(std::optional<TrackedApp> app = codeEditor(), bool withPlaces = false)
    {
        tracker.setCurrentApp(std::move(app));
        engine->configure(&tracker, withPlaces ? &places : nullptr, &sites);
        scheduler.runDue();
    }

    // n seconds of work: keyboard or mouse input right before each tick.
    void work(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            input->lastInput = addSeconds(clock.now(), 1);
            scheduler.advance(1);
        }
    }

    // n seconds without any input.
    void idle(int seconds) { scheduler.advance(seconds); }

    // One keystroke now, seen by the next tick.
    void keystroke() { input->lastInput = clock.now(); }

    TestEnvironment environment;
    LogCapture log;
    FakeClock clock{localTime(2026, 3, 10, 9, 0)};
    ManualScheduler scheduler{clock};
    FakeAppTracker tracker;
    FakeWebsiteTracker sites;
    FakeLocationCategorizationManager places;
    FakeSessionStore store;
    FakeSessionFetch sync;
    FakeInputActivityMonitor *input = nullptr;
    std::unique_ptr<FocusViewModel> engine;
};

// A saved session for history tests.
inline FocusSession savedSession(const QDateTime &start, double activeSeconds = 1800)
{
    FocusSession session;
    session.id = QUuid::createUuid();
    session.startTime = start;
    session.endTime = addSeconds(start, activeSeconds);
    session.activeDuration = activeSeconds;
    session.maxLevel = FocusLevel::deep1;
    return session;
}

} // namespace tamlo::test
