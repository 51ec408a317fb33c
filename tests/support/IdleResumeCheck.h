#pragma once

// Header-only; suites that include it link tamlo_engine.
#include "engine/FocusViewModel.h"
#include "platform/NotificationCenter.h"

#include "FakeAppTracker.h"
#include "FakeClock.h"
#include "FakeSessionFetch.h"
#include "FakeSessionStore.h"
#include "ManualScheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tamlo::test {

// The focus engine over a desktop's real idle-time source, which stays the test's.
class IdleResumeCheck
{
public:
    // clock: the one the monitor reads.
    IdleResumeCheck(InputActivityMonitor &monitor, FakeClock &clock)
        : m_scheduler(clock)
        , m_engine(FocusViewModel::Services{clock, m_scheduler, m_store, m_cloud, m_notifications},
                   std::make_unique<Borrowed>(monitor))
    {}

    // The same check for every idle source, which must say by now that nobody
    // touches the keyboard or the mouse: a session paused after ten minutes without
    // input is continued by a change of application (atTheChange runs with it: the
    // person's input, or nothing for a window a program raised) and runs on with one
    // break; ending by idleness, it is saved with that one break.
    ::testing::AssertionResult aReturnThroughAnApplicationChangeIsOneBreak(const std::function<void()> &atTheChange)
    {
        start();
        if (!tickUntil([&] { return m_engine.isPaused(); }, 1200))
            return ::testing::AssertionFailure() << "the session never paused";
        tick(200);

        m_tracker.setCurrentApp(app(QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal")));
        atTheChange();
        tick(1);
        if (m_engine.isPaused() || m_engine.sessionBreakCount() != 1)
            return ::testing::AssertionFailure() << "after the change: paused " << m_engine.isPaused() << ", "
                                                 << m_engine.sessionBreakCount() << " breaks";
        tick(1);
        if (m_engine.isPaused() || m_engine.sessionBreakCount() != 1)
            return ::testing::AssertionFailure() << "a tick later: paused " << m_engine.isPaused() << ", "
                                                 << m_engine.sessionBreakCount() << " breaks";

        if (!tickUntil([&] { return !m_engine.sessionStartTime(); }, 2000))
            return ::testing::AssertionFailure() << "the session never ended";
        if (m_store.appended.size() != 1 || m_store.appended[0].first.breakCount != 1)
            return ::testing::AssertionFailure() << "saved " << m_store.appended.size() << " sessions";
        return ::testing::AssertionSuccess();
    }

    // Starts the engine with a writing application in front; the first tick counts
    // that application's arrival as input.
    void start()
    {
        m_tracker.setCurrentApp(app(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")));
        m_engine.configure(&m_tracker, nullptr, nullptr);
    }

    FocusViewModel &engine() { return m_engine; }
    // Moves the clock and runs the engine's ticks that fall due.
    void advance(double seconds) { m_scheduler.advance(seconds); }

    void tick(int seconds)
    {
        for (int i = 0; i < seconds; ++i)
            m_scheduler.advance(1);
    }

    bool tickUntil(const std::function<bool()> &done, int limit)
    {
        for (int i = 0; i < limit && !done(); ++i)
            m_scheduler.advance(1);
        return done();
    }

private:
    // The engine owns its monitor; this one forwards to the test's.
    class Borrowed final : public InputActivityMonitor
    {
    public:
        explicit Borrowed(InputActivityMonitor &monitor)
            : m_monitor(monitor)
        {}
        bool start() override { return true; }
        void stop() override {}
        std::optional<QDateTime> lastInputTime() override { return m_monitor.lastInputTime(); }

    private:
        InputActivityMonitor &m_monitor;
    };

    static TrackedApp app(const QString &bundleId, const QString &name)
    {
        return TrackedApp{bundleId, name, bundleId, AppCategory::writing, {}, 0};
    }

    ManualScheduler m_scheduler;
    NotificationCenter m_notifications;
    FakeAppTracker m_tracker;
    FakeSessionStore m_store;
    FakeSessionFetch m_cloud;
    FocusViewModel m_engine;
};

} // namespace tamlo::test
