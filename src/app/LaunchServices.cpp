#include "app/LaunchServices.h"

#include "platform/Log.h"
#include "social/SocialCoordinator.h"
#include "sync/LaunchSync.h"

#include <utility>

namespace tamlo {

void NullMainWindowController::show(FocusEngineInterface *, AppTrackerInterface *, LocationManager *,
                                    LocationCategorizationManager *, SocialCoordinatorInterface *)
{
    TAMLO_DEBUG(QStringLiteral("[TamloApp] The main window is not part of this build"));
}

void NullSettingsWindowController::show()
{
    TAMLO_DEBUG(QStringLiteral("[TamloApp] The settings window is not part of this build"));
}

LaunchSyncAdapter::LaunchSyncAdapter(std::unique_ptr<LaunchSync> sync)
    : m_sync(std::move(sync))
{}

LaunchSyncAdapter::~LaunchSyncAdapter() = default;

void LaunchSyncAdapter::syncDataOnLaunch()
{
    m_sync->syncDataOnLaunch();
}

SocialCoordinatorAdapter::SocialCoordinatorAdapter(std::unique_ptr<SocialCoordinator> coordinator)
    : m_coordinator(std::move(coordinator))
{}

SocialCoordinatorAdapter::~SocialCoordinatorAdapter() = default;

bool SocialCoordinatorAdapter::isStarted() const
{
    return m_coordinator->isStarted();
}

void SocialCoordinatorAdapter::goOffline()
{
    m_coordinator->goOffline();
}

} // namespace tamlo
