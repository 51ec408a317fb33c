#include "app/MainPopoverRoutes.h"

#include "account/AuthManager.h"
#include "app/AppDelegate.h"
#include "engine/FocusViewModel.h"
#include "insights/AIInsightEngine.h"
#include "insights/SupabaseAIService.h"
#include "location/LocationCategorizationManager.h"
#include "platform/NotificationCenter.h"
#include "tracking/AppTracker.h"
#include "ui/popover/InsightsPage.h"
#include "ui/popover/MainPopoverView.h"

#include <QPointer>

namespace tamlo {

namespace {

// The Insights page over the delegate's engine, with an insight engine of its own.
InsightsPage *makeInsightsPage(AppDelegate &delegate, const PopoverServices &services)
{
    InsightCache *cache = services.insightCache;
    const bool localMode = isLocalMode(delegate.authManager());
    InsightsPageModel::EngineMaker makeEngine;
    if (cache && !localMode) {
        // The clock and scheduler are the program's, which outlive every popover. The AI
        // client's calls go on after the popover and may find the auth manager gone: they
        // then count as signed out.
        makeEngine = [&clock = services.clock, &scheduler = services.scheduler,
                      auth = QPointer<AuthManager>(delegate.authManager()),
                      cache]() -> std::unique_ptr<AIInsightEngineInterface> {
            auto client = std::make_unique<SupabaseAIService>(SupabaseAIService::Services{
                clock, scheduler, [auth]() -> AuthManagerSessionInterface * { return auth.data(); }});
            return std::make_unique<AIInsightEngine>(std::move(client),
                                                     AIInsightEngine::Services{clock, scheduler, *cache});
        };
    }
    return new InsightsPage(new InsightsPageModel(
        {services.clock, services.scheduler, cache, std::move(makeEngine), localMode}, delegate.focusViewModel()));
}

} // namespace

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

    InsightsPage *insights = makeInsightsPage(delegate, services);
    popover->setPage(PopoverPage::insights, insights);
    const QPointer<InsightsPage> insightsPage(insights);
    popover->controller().setRegenerateInsights([insightsPage] {
        if (insightsPage)
            insightsPage->model().regenerateInsights();
    });
    // The progress figures follow the turn of a week or month while the page shows.
    QObject::connect(&popover->controller(), &MainPopoverController::timeUpdated, insights, [insightsPage] {
        if (insightsPage && insightsPage->isVisible())
            insightsPage->refreshProgress();
    });

    popover->setUpdateBannerSource(services.updateBanner);
    return popover;
}

} // namespace tamlo
