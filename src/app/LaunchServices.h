#pragma once

#include "engine/SessionFetchInterface.h"

#include <QObject>

#include <functional>

namespace tamlo {

class AppTrackerInterface;
class AuthManagerInterface;
class FocusEngineInterface;
class LocationCategorizationManager;
class LocationManager;

// The neighbouring components the start-up sequence creates or calls, each with the
// least the shell needs of it. The application installs adapters of the real
// components; until one exists, its null form below stands in.

// The social services' coordinator: made with the focus engine and the tracker;
// termination asks it to publish the person as offline while its services run.
class SocialCoordinatorInterface
{
public:
    virtual ~SocialCoordinatorInterface() = default;

    // The social services are started for a signed-in person.
    virtual bool isStarted() const = 0;
    // Starts publishing the person as "offline" and returns at once (nothing waits).
    virtual void goOffline() = 0;
};

// The main window's controller: shows the window (making it, or reusing it with a
// fresh root view) for these components and brings it to the front.
class MainWindowControllerInterface
{
public:
    virtual ~MainWindowControllerInterface() = default;

    virtual void show(FocusEngineInterface *engine, AppTrackerInterface *tracker, LocationManager *locationManager,
                      LocationCategorizationManager *locationCategorizationManager,
                      SocialCoordinatorInterface *socialCoordinator) = 0;
    // A window of the program is visible.
    virtual bool hasVisibleWindow() const = 0;
};

// The launch sync: reconciles the signed-in person's history with the backend.
// Returns at once; the run continues on the main thread.
class LaunchSyncInterface
{
public:
    virtual ~LaunchSyncInterface() = default;
    virtual void syncDataOnLaunch() = 0;
};

// --- Null forms -----------------------------------------------------------------

class NullSocialCoordinator final : public SocialCoordinatorInterface
{
public:
    bool isStarted() const override { return false; }
    void goOffline() override {}
};

// Without a main window the request is only logged.
class NullMainWindowController final : public MainWindowControllerInterface
{
public:
    void show(FocusEngineInterface *, AppTrackerInterface *, LocationManager *, LocationCategorizationManager *,
              SocialCoordinatorInterface *) override;
    bool hasVisibleWindow() const override { return false; }
};

// Without a sync manager there is nothing to reconcile.
class NullLaunchSync final : public LaunchSyncInterface
{
public:
    void syncDataOnLaunch() override;
};

// The engine's view of the cloud without a sync manager: the sign-in state of the
// auth manager, and fetches that find nothing.
class NullSessionFetch final : public SessionFetchInterface
{
public:
    explicit NullSessionFetch(std::function<bool()> isAuthenticated);
    bool isAuthenticated() const override;
    void fetchFocusSessions(const QDateTime &since, int limit, QObject *context, FetchCompletion completion) override;

private:
    std::function<bool()> m_isAuthenticated;
};

} // namespace tamlo
