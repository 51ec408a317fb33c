#include "app/MainPopoverRoutes.h"

#include "app/AppDelegate.h"
#include "engine/FocusViewModel.h"
#include "location/LocationCategorizationManager.h"
#include "platform/NotificationCenter.h"
#include "tracking/AppTracker.h"
#include "ui/popover/MainPopoverView.h"
#include "ui/updates/UpdateBannerView.h"
#include "updates/UpdateNotificationManager.h"

#include <QPointer>

namespace tamlo {

MainPopoverView *makeMainPopover(AppDelegate &delegate, const PopoverServices &services)
{
    const QPointer<AppDelegate> owner(&delegate);
    auto *places = new LocationPlaceSource(delegate.locationManager(), [owner]() -> LocationCategorizationManager * {
        return owner ? owner->locationCategorizationManager() : nullptr;
    });
    auto *popover = new MainPopoverView(
        MainPopoverController::Services{services.clock, services.scheduler, services.notificationManager,
                                        &services.notificationCenter, services.locationSettings},
        delegate.focusViewModel(), delegate.appTracker(), places);
    NotificationCenter *center = &services.notificationCenter;
    QObject::connect(popover, &MainPopoverView::openDashboardRequested, &delegate,
                     [center] { center->post(AppDelegate::kOpenMainWindow); });
    QObject::connect(popover, &MainPopoverView::openSettingsRequested, &delegate, &AppDelegate::showSettingsWindow);

    if (UpdateNotificationManager *updates = services.updateManager) {
        const QPointer<UpdateNotificationManager> manager(updates);
        auto *banner = new UpdateBannerView(
            updates,
            [manager] {
                if (manager)
                    manager->installUpdate();
            },
            [manager] {
                if (manager)
                    manager->dismissBanner();
            });
        const auto follow = [banner, manager] { banner->setVisible(manager && manager->isBannerVisible()); };
        QObject::connect(updates, &UpdateNotificationManager::hasAvailableUpdateChanged, banner, follow);
        QObject::connect(updates, &UpdateNotificationManager::bannerDismissedThisSessionChanged, banner, follow);
        follow();
        popover->setUpdateBanner(banner);
    }
    return popover;
}

} // namespace tamlo
