#pragma once

#include <functional>
#include <memory>

namespace tamlo {

class AppTrackerInterface;
class AuthManagerInterface;
class FocusEngineInterface;
class FriendServiceInterface;
class GroupSessionService;
class LaunchSync;
class LocationCategorizationManager;
class LocationManager;
class MainWindowController;
class RealtimeActivityService;
class SettingsWindowController;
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
    // Starts publishing the person as "offline" and returns at once; done runs once
    // the backend answered (or at once when there is nothing to send).
    virtual void goOffline(std::function<void()> done) = 0;
    // A status write or a feed event is still on its way.
    virtual bool isPublishing() const { return false; }

    // The services it runs, which the windows show; none without a coordinator.
    virtual FriendServiceInterface *friendService() const { return nullptr; }
    virtual RealtimeActivityService *activityService() const { return nullptr; }
    virtual GroupSessionService *groupSessionService() const { return nullptr; }
};

// The main window's controller: shows the window (making it, or reusing it with a
// fresh root view) for these components and brings it to the front. The social
// services are those of the social coordinator, or all absent.
class MainWindowControllerInterface
{
public:
    virtual ~MainWindowControllerInterface() = default;

    virtual void show(FocusEngineInterface *engine, AppTrackerInterface *tracker, LocationManager *locationManager,
                      LocationCategorizationManager *locationCategorizationManager,
                      FriendServiceInterface *friendService, RealtimeActivityService *activityService,
                      GroupSessionService *groupSessionService) = 0;
    // The main window is shown and not minimised.
    virtual bool hasVisibleWindow() const = 0;
    // Raises the visible window as it is.
    virtual void bringToFront() = 0;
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
    // A sign-in announced now needs no run of its own: the run in progress syncs it.
    virtual bool coversSignIn() const = 0;
};

// --- Null forms -----------------------------------------------------------------

class NullSocialCoordinator final : public SocialCoordinatorInterface
{
public:
    bool isStarted() const override { return false; }
    void goOffline(std::function<void()> done) override
    {
        if (done)
            done();
    }
};

// --- Adapters of the real components ---------------------------------------------

// The sync library's launch sync behind the shell's seam; owns it.
class LaunchSyncAdapter final : public LaunchSyncInterface
{
public:
    explicit LaunchSyncAdapter(std::unique_ptr<LaunchSync> sync);
    ~LaunchSyncAdapter() override;
    void syncDataOnLaunch() override;
    bool coversSignIn() const override;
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
    void goOffline(std::function<void()> done) override;
    bool isPublishing() const override;
    FriendServiceInterface *friendService() const override;
    RealtimeActivityService *activityService() const override;
    GroupSessionService *groupSessionService() const override;
    SocialCoordinator &coordinator() const { return *m_coordinator; }

private:
    std::unique_ptr<SocialCoordinator> m_coordinator;
};

// The view layer's main window controller behind the shell's seam; owns it.
class MainWindowControllerAdapter final : public MainWindowControllerInterface
{
public:
    explicit MainWindowControllerAdapter(std::unique_ptr<MainWindowController> controller);
    ~MainWindowControllerAdapter() override;

    void show(FocusEngineInterface *engine, AppTrackerInterface *tracker, LocationManager *locationManager,
              LocationCategorizationManager *locationCategorizationManager, FriendServiceInterface *friendService,
              RealtimeActivityService *activityService, GroupSessionService *groupSessionService) override;
    bool hasVisibleWindow() const override;
    void bringToFront() override;
    MainWindowController &controller() const { return *m_controller; }

private:
    std::unique_ptr<MainWindowController> m_controller;
};

// The view layer's settings window controller behind the shell's seam; owns it.
class SettingsWindowControllerAdapter final : public SettingsWindowControllerInterface
{
public:
    explicit SettingsWindowControllerAdapter(std::unique_ptr<SettingsWindowController> controller);
    ~SettingsWindowControllerAdapter() override;

    void show() override;
    SettingsWindowController &controller() const { return *m_controller; }

private:
    std::unique_ptr<SettingsWindowController> m_controller;
};

} // namespace tamlo
