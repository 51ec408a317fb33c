#pragma once

namespace tamlo {

class AppDelegate;
class Clock;
class InsightCache;
class LocationSettings;
class MainPopoverView;
class NotificationCenter;
class NotificationManager;
class Scheduler;
class UpdateBannerSource;

// What the popover takes from the composition root besides the delegate's components.
struct PopoverServices
{
    const Clock &clock;
    Scheduler &scheduler;
    NotificationCenter &notificationCenter;
    NotificationManager *notificationManager = nullptr;
    LocationSettings *locationSettings = nullptr;
    UpdateBannerSource *updateBanner = nullptr; // the update state and its banner
    InsightCache *insightCache = nullptr;       // the Insights page's texts
};

// The tray menu's signed-in content: the popover over the delegate's engine,
// tracker and place components (the place pipeline as the delegate holds it at
// each reading), with its requests routed: "Open Dashboard" posts "OpenMainWindow",
// which the delegate answers with the main window; the gear asks the delegate for
// the settings window. The update banner sits in its slot while the update state
// says to show it. The Insights page reads and fills the insight cache through an
// engine of its own, made when it first asks, over the backend's "ai-insights"
// function (none in local mode, which the delegate's auth manager tells);
// "ClearAndRegenerateInsights" regenerates it. Unparented; the menu takes it.
MainPopoverView *makeMainPopover(AppDelegate &delegate, const PopoverServices &services);

} // namespace tamlo
