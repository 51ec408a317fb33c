#pragma once

// Header-only; suites that include it link tamlo_tracking.
#include "tracking/AppTracker.h"

#include "AsyncWait.h"
#include "FakeClock.h"
#include "ManualScheduler.h"

#include <gtest/gtest.h>

#include <functional>

namespace tamlo::test {

// The application tracker over a desktop's real source, as the program runs it. Its
// one-second poll does not run (the scheduler is never advanced): what it publishes
// comes from what the source reports.
class TrackerOverSource
{
public:
    explicit TrackerOverSource(FrontmostAppSource &source)
        : tracker(source, clock, scheduler)
    {}

    // The same check for every desktop: the application named comes to the front
    // (bringToFront), then the desktop is left with nothing in front
    // (leaveNothingInFront). The tracker then has no current application and has
    // dropped its app session without recording it.
    ::testing::AssertionResult
    nothingInFrontLeavesNoCurrentApplication(const QString &name, const std::function<bool()> &bringToFront,
                                             const std::function<bool()> &leaveNothingInFront)
    {
        if (!bringToFront())
            return ::testing::AssertionFailure()
                   << "the desktop did not bring " << name.toStdString() << " to the front";
        if (!spinUntil([&] { return tracker.currentApp() && tracker.currentApp()->name == name; }, 20000))
            return ::testing::AssertionFailure() << "the tracker never had " << name.toStdString() << " in front";
        const qsizetype recorded = tracker.appSessions().size();
        if (!leaveNothingInFront())
            return ::testing::AssertionFailure() << "the desktop did not leave nothing in front";
        if (!spinUntil([&] { return !tracker.currentApp(); }, 20000)) {
            return ::testing::AssertionFailure()
                   << "the tracker still has " << tracker.currentApp()->name.toStdString() << " in front";
        }
        if (tracker.currentSession())
            return ::testing::AssertionFailure() << "an app session is still open";
        if (tracker.appSessions().size() != recorded)
            return ::testing::AssertionFailure() << "the dropped app session was recorded";
        return ::testing::AssertionSuccess();
    }

    FakeClock clock;
    ManualScheduler scheduler{clock};
    AppTracker tracker;
};

} // namespace tamlo::test
