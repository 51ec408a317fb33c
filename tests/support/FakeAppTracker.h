#pragma once

// Header-only so that tests/support itself needs no model library; suites that
// include it link tamlo_tracking.
#include "tracking/AppTrackerInterface.h"

#include <utility>

namespace tamlo::test {

// An application tracker whose published values a test sets directly. Every
// setter emits its change signal, as the real tracker does on every assignment.
class FakeAppTracker final : public AppTrackerInterface
{
public:
    using AppTrackerInterface::AppTrackerInterface;

    std::optional<TrackedApp> currentApp() const override { return m_currentApp; }
    QList<TrackedApp> trackedApps() const override { return m_trackedApps; }

    void setCurrentApp(std::optional<TrackedApp> app)
    {
        m_currentApp = std::move(app);
        emit currentAppChanged();
    }
    void setTrackedApps(QList<TrackedApp> apps)
    {
        m_trackedApps = std::move(apps);
        emit trackedAppsChanged();
    }
    // The desktop activates an application: it comes to the front, then the
    // activation is announced.
    void activate(TrackedApp app)
    {
        setCurrentApp(std::move(app));
        emit applicationActivated();
    }

private:
    std::optional<TrackedApp> m_currentApp;
    QList<TrackedApp> m_trackedApps;
};

} // namespace tamlo::test
