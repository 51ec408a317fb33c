#pragma once

#include "account/AuthManagerInterface.h"
#include "engine/FocusEngineInterface.h"
#include "location/LocationCategorizationManager.h"
#include "location/LocationManager.h"
#include "social/FriendServiceInterface.h"
#include "social/GroupSessionService.h"
#include "social/RealtimeActivityService.h"
#include "tracking/AppTrackerInterface.h"
#include "tracking/WebsiteTrackingServer.h"
#include "ui/components/UpdateBannerSlot.h"
#include "ui/onboarding/OnboardingManager.h"
#include "ui/settings/SettingsViewModel.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace tamlo {

class Clock;
class InsightCache;
class LocationCaptureServiceInterface;
class Scheduler;
class SocialAccountInterface;
class UrlOpener;
class UserDefaults;

// Everything the main window's faces and pages are made with. The program's part is
// the same for every show; the rest is handed to each show. The clock, the
// scheduler and the settings are required. Every other member is optional: null (or an empty
// function) means the feature is absent, and the page shows its state without it;
// nothing stands in for it. QObjects are held by QPointer because they may go away
// while a page shows them. Pages take what they need from here; a page that needs
// another service adds it here and in the composition root (src/app/Application.cpp).
struct MainWindowServices
{
    // --- The program's, the same for every show
    const Clock &clock;
    Scheduler &scheduler;
    // Where the window's frame is kept between shows.
    UserDefaults &defaults;
    QPointer<AuthManagerInterface> authManager;
    QPointer<OnboardingManager> onboardingManager;
    // The AI texts the popover wrote, which the Insights page reads; null: none.
    InsightCache *insightCache = nullptr;
    // The signed-in account as the social services read it, which tells the person
    // among a session's participants; null: nobody is recognised.
    const SocialAccountInterface *socialAccount = nullptr;
    // Counts the person's place overrides, reading the override file afresh; empty:
    // none are counted.
    std::function<qsizetype()> countPlaceOverrides;
    // The update state and banner; absent until the program has an updater.
    QPointer<UpdateBannerSource> updateBanner;
    // What each new settings page is made with; without it the tab shows no settings.
    std::function<SettingsViewModel::Services()> settingsServices;
    // The first-run flow's: the browser, the extension server's connected browsers,
    // the extension's store page, and the place pipeline's capture service, looked up
    // when the location step asks (the pipeline is made after the window opens).
    UrlOpener *urlOpener = nullptr;
    QPointer<WebsiteTrackingServer> extensionServer;
    QString extensionStoreUrl;
    std::function<LocationCaptureServiceInterface *()> locationCaptureService;
    // The desktop shows no tray: the window is the only way to the program, said
    // once, when it first opens.
    bool trayMissing = false;
    // Ends the program (the tray menu's "Quit Tamlo"); the window offers it too.
    std::function<void()> quit;
    // Opens the popover at the tray icon with the focus on its first tab: the
    // keyboard's way to it where the tray gives none.
    std::function<void()> openPopover;

    // --- Handed to each show
    QPointer<FocusEngineInterface> focusViewModel;
    QPointer<AppTrackerInterface> appTracker;
    QPointer<LocationManager> locationManager;
    QPointer<LocationCategorizationManager> locationCategorizationManager;
    // The social services; all absent without a social coordinator.
    QPointer<FriendServiceInterface> friendService;
    QPointer<RealtimeActivityService> activityService;
    QPointer<GroupSessionService> groupSessionService;
};

} // namespace tamlo
