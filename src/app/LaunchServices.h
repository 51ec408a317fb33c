#pragma once

#include <memory>

namespace tamlo {

class AppTrackerInterface;
class AuthManagerInterface;
class FocusEngineInterface;
class LaunchSync;
class LocationCategorizationManager;
class LocationManager;
class SocialCoordinator;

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

// The settings window's controller: shows the settings window and brings it to the
// front.
class SettingsWindowControllerInterface
{
public:
    virtual ~SettingsWindowControllerInterface() = default;
    virtual void show() = 0;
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

// Without a settings window the request is only logged.
class NullSettingsWindowController final : public SettingsWindowControllerInterface
{
public:
    void show() override;
};

// --- Adapters of the real components ---------------------------------------------

// The sync library's launch sync behind the shell's seam; owns it.
class LaunchSyncAdapter final : public LaunchSyncInterface
{
public:
    explicit LaunchSyncAdapter(std::unique_ptr<LaunchSync> sync);
    ~LaunchSyncAdapter() override;
    void syncDataOnLaunch() override;
    LaunchSync &launchSync() const { return *m_sync; }

private:
    std::unique_ptr<LaunchSync> m_sync;
};

// The social services' coordinator behind the shell's seam; owns it. The main
// window reaches the three services through coordinator().
class SocialCoordinatorAdapter final : public SocialCoordinatorInterface
{
public:
    explicit SocialCoordinatorAdapter(std::unique_ptr<SocialCoordinator> coordinator);
    ~SocialCoordinatorAdapter() override;

    bool isStarted() const override;
    void goOffline() override;
    SocialCoordinator &coordinator() const { return *m_coordinator; }

private:
    std::unique_ptr<SocialCoordinator> m_coordinator;
};

} // namespace tamlo
