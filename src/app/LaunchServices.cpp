/*
 * Puts the sync library's launch sync, the social coordinator and the two window controllers
 * behind the shell's interfaces. Each adapter takes ownership of its component at construction and
 * passes every call through unchanged. isPublishing is the one method that combines results: it
 * asks the coordinator for its activity service and then asks that service. No adapter checks its
 * component for null, so each one must be built with a non-null pointer.
 */
#include "app/LaunchServices.h"

#include "social/FriendService.h"
#include "social/RealtimeActivityService.h"
#include "social/SocialCoordinator.h"
#include "sync/LaunchSync.h"
#include "ui/mainwindow/MainWindowController.h"
#include "ui/settings/SettingsWindowController.h"

#include <utility>

namespace tamlo {

LaunchSyncAdapter::LaunchSyncAdapter(std::unique_ptr<LaunchSync> sync)
    : m_sync(std::move(sync))
{}

// The destructor is defaulted here rather than in the header because here LaunchSync is a complete
// type, which unique_ptr needs in order to delete it. The other three adapters do the same.
LaunchSyncAdapter::~LaunchSyncAdapter() = default;

void LaunchSyncAdapter::syncDataOnLaunch()
{
    m_sync->syncDataOnLaunch();
}

bool LaunchSyncAdapter::coversSignIn() const
{
    return m_sync->coversSignIn();
}

SocialCoordinatorAdapter::SocialCoordinatorAdapter(std::unique_ptr<SocialCoordinator> coordinator)
    : m_coordinator(std::move(coordinator))
{}

SocialCoordinatorAdapter::~SocialCoordinatorAdapter() = default;

bool SocialCoordinatorAdapter::isStarted() const
{
    return m_coordinator->isStarted();
}

void SocialCoordinatorAdapter::goOffline(std::function<void()> done)
{
    // The callback is moved into the coordinator's offline task, and the coordinator decides when
    // it runs.
    m_coordinator->goOfflineTask(std::move(done));
}

bool SocialCoordinatorAdapter::isPublishing() const
{
    // A coordinator without an activity service has nothing in flight, so a null service reads as
    // false and is never dereferenced.
    const RealtimeActivityService *activity = m_coordinator->activityService();
    return activity && activity->isPublishing();
}

FriendServiceInterface *SocialCoordinatorAdapter::friendService() const
{
    return m_coordinator->friendService();
}

RealtimeActivityService *SocialCoordinatorAdapter::activityService() const
{
    return m_coordinator->activityService();
}

GroupSessionService *SocialCoordinatorAdapter::groupSessionService() const
{
    return m_coordinator->groupSessionService();
}

MainWindowControllerAdapter::MainWindowControllerAdapter(std::unique_ptr<MainWindowController> controller)
    : m_controller(std::move(controller))
{}

MainWindowControllerAdapter::~MainWindowControllerAdapter() = default;

void MainWindowControllerAdapter::show(FocusEngineInterface *engine, AppTrackerInterface *tracker,
                                       LocationManager *locationManager,
                                       LocationCategorizationManager *locationCategorizationManager,
                                       FriendServiceInterface *friendService, RealtimeActivityService *activityService,
                                       GroupSessionService *groupSessionService)
{
    // All seven pointers pass through as given, including null social services.
    m_controller->show(engine, tracker, locationManager, locationCategorizationManager, friendService, activityService,
                       groupSessionService);
}

bool MainWindowControllerAdapter::hasVisibleWindow() const
{
    return m_controller->hasVisibleWindow();
}

void MainWindowControllerAdapter::bringToFront()
{
    m_controller->bringToFront();
}

SettingsWindowControllerAdapter::SettingsWindowControllerAdapter(std::unique_ptr<SettingsWindowController> controller)
    : m_controller(std::move(controller))
{}

SettingsWindowControllerAdapter::~SettingsWindowControllerAdapter() = default;

void SettingsWindowControllerAdapter::show()
{
    m_controller->show();
}

} // namespace tamlo
