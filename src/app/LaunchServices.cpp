#include "app/LaunchServices.h"

#include "platform/Log.h"
#include "sync/LaunchSync.h"

#include <utility>

namespace tamlo {

void NullMainWindowController::show(FocusEngineInterface *, AppTrackerInterface *, LocationManager *,
                                    LocationCategorizationManager *, SocialCoordinatorInterface *)
{
    TAMLO_DEBUG(QStringLiteral("[TamloApp] The main window is not part of this build"));
}

LaunchSyncAdapter::LaunchSyncAdapter(std::unique_ptr<LaunchSync> sync)
    : m_sync(std::move(sync))
{}

LaunchSyncAdapter::~LaunchSyncAdapter() = default;

void LaunchSyncAdapter::syncDataOnLaunch()
{
    m_sync->syncDataOnLaunch();
}

} // namespace tamlo
