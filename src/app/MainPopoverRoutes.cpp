#include "app/MainPopoverRoutes.h"

#include "app/AppDelegate.h"
#include "engine/FocusViewModel.h"
#include "location/LocationCategorizationManager.h"
#include "platform/NotificationCenter.h"
#include "tracking/AppTracker.h"
#include "ui/components/UpdateBannerSlot.h"
#include "ui/popover/MainPopoverView.h"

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

    if (UpdateBannerSource *source = services.updateBanner) {
        const QPointer<UpdateBannerSource> state(source);
        QWidget *banner = source->makeBanner(nullptr);
        const auto follow = [banner, state] {
            banner->setVisible(state &&
                               isUpdateBannerVisible(state->hasAvailableUpdate(), state->bannerDismissedThisSession()));
        };
        QObject::connect(source, &UpdateBannerSource::hasAvailableUpdateChanged, banner, follow);
        QObject::connect(source, &UpdateBannerSource::bannerDismissedThisSessionChanged, banner, follow);
        follow();
        popover->setUpdateBanner(banner);
    }
    return popover;
}

} // namespace tamlo
