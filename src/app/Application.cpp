#include "app/Application.h"

#include "account/AuthManager.h"
#include "analytics/AnalyticsService.h"
#include "app/AppDelegate.h"
#include "app/ApplicationIcon.h"
#include "app/DesktopUrlOpener.h"
#include "app/GnomeExtensionOffer.h"
#include "app/LaunchServices.h"
#include "app/MainPopoverRoutes.h"
#include "app/ReauthenticationAlert.h"
#include "app/SingleInstance.h"
#include "app/StatusBarController.h"
#include "engine/FocusViewModel.h"
#include "insights/InsightCache.h"
#include "insights/NotificationManager.h"
#include "location/GooglePlacesClient.h"
#include "location/GooglePlacesConfig.h"
#include "location/LocationCacheStore.h"
#include "location/LocationCaptureService.h"
#include "location/LocationCategorizationManager.h"
#include "location/LocationManager.h"
#include "location/NearbyPlaceNameSearch.h"
#include "location/NominatimLocalPlaceSearch.h"
#include "location/NominatimReverseGeocoder.h"
#include "location/OpenStreetMapClient.h"
#include "location/UserPlaceOverrideStore.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/HeapRelease.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/linux/DesktopActivitySources.h"
#include "platform/linux/DesktopLocationSettings.h"
#include "platform/linux/FreedesktopFileRevealer.h"
#include "platform/linux/GnomeShellFrontmostAppSource.h"
#include "platform/linux/LogindSystemEvents.h"
#include "platform/linux/PortalDesktopAppearance.h"
#include "platform/linux/QtKeychainSecretStore.h"
#include "platform/linux/QtLocationProvider.h"
#include "platform/linux/QtNetworkMonitor.h"
#include "platform/linux/UnixSignalWatcher.h"
#include "platform/linux/XdgDesktopIntegration.h"
#include "social/RealtimeActivityService.h"
#include "social/SocialAccountInterface.h"
#include "social/SocialCoordinator.h"
#include "store/EngineSessionStore.h"
#include "store/SecureCredentialManager.h"
#include "store/SessionPersistenceManager.h"
#include "sync/AccountDeletionManager.h"
#include "sync/LaunchSync.h"
#include "sync/SupabaseSyncManager.h"
#include "tracking/AppTracker.h"
#include "tracking/WebsiteTrackingServer.h"
#include "ui/components/Motion.h"
#include "ui/components/ViewKit.h"
#include "ui/mainwindow/MainWindowController.h"
#include "ui/onboarding/OnboardingContainerView.h"
#include "ui/onboarding/OnboardingManager.h"
#include "ui/popover/MainPopoverController.h"
#include "ui/popover/MainPopoverView.h"
#include "ui/settings/SettingsWindowController.h"
#include "ui/updates/UpdateStateBannerSource.h"
#include "updates/AppUpdater.h"
#include "updates/UpdateInstallation.h"
#include "updates/UpdateNotificationManager.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFile>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSystemTrayIcon>

#include <csignal>
#include <future>

namespace tamlo {

int runApplication(int argc, char **argv, std::string *relaunchProgram)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tamlo"));
    QApplication::setQuitOnLastWindowClosed(false);
    const BundleInfo &bundle = BundleInfo::main();
    QApplication::setApplicationVersion(
        bundle.string(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("1.0.0")));
    QString applicationId = bundle.bundleIdentifier();
    if (applicationId.isEmpty())
        applicationId = QStringLiteral("com.quellhaven.tamlo");
    QGuiApplication::setDesktopFileName(applicationId);

    // A second start hands its addresses to the running program and ends.
    const QList<QUrl> urls = SingleInstance::urlArguments(QCoreApplication::arguments().mid(1));
    SingleInstance instance(SingleInstance::socketName(applicationId));
    if (!instance.claim(urls))
        return 0;

    // The icon first: the tray docks it while the keyring, the network, the fonts and
    // the tracking start. The status bar controller takes it over at launch.
    std::unique_ptr<QSystemTrayIcon> statusItem = StatusBarController::showStatusItem();

    const Clock &clock = Clock::system();
    Scheduler &scheduler = Scheduler::main();
    UserDefaults &defaults = UserDefaults::standard();
    NotificationCenter &notificationCenter = NotificationCenter::defaultCenter();
    const Locations &locations = Locations::current();
    // The icon, in the person's icon theme (the launcher entry names it) and on every window.
    if (const std::optional<QString> error = installApplicationIcon(locations.dataHome(), applicationId))
        log::print(QStringLiteral("[Desktop] The icon could not be installed: ") + *error);
    QApplication::setWindowIcon(applicationIcon(locations.dataHome(), applicationId));

    QtKeychainSecretStore secrets;
    auto ownedStore = std::make_unique<SessionPersistenceManager>(
        SessionPersistenceManager::Services{secrets, clock, defaults, &notificationCenter},
        locations.productFolderPath());
    SessionPersistenceManager &sessionStore = *ownedStore;
    // Last of all at the end: a store worker stuck on a file that never answers is not
    // waited for; it is left to the end of the process.
    const auto stopStore = qScopeGuard([&ownedStore] {
        if (!ownedStore->stopWithin(std::chrono::seconds(2))) {
            log::print(
                QStringLiteral("⚠️ [TamloApp] The session store is still busy; the program ends without it"));
            (void)ownedStore.release(); // left running on purpose
        }
    });
    EngineSessionStore engineStore(sessionStore);

    QNetworkAccessManager network;
    // Product analytics: configured at launch (a key and address built in), told
    // about sign-ins and sign-outs by the account, flushed first at termination.
    AnalyticsService analytics({network, clock, scheduler, defaults, bundle});
    QtNetworkMonitor networkMonitor;
    DesktopUrlOpener urlOpener;
    ReauthenticationAlert reauthenticationAlert;
    AuthManager authManager(AuthManager::Services{secrets, clock, scheduler, defaults, urlOpener, &networkMonitor,
                                                  &sessionStore, &notificationCenter});
    AuthManager::setShared(&authManager);
    authManager.setReauthenticationAlert(&reauthenticationAlert);
    authManager.setAnalytics(&analytics);
    // The cloud sync: the store's uploads, the account's cancel before a change of
    // person and the engine's fetches. Without a backend it reports nobody signed in
    // and finds nothing.
    SupabaseSyncManager syncManager(SupabaseSyncManager::Services{clock, scheduler, defaults, &authManager,
                                                                  &sessionStore, &networkMonitor, QString()});
    authManager.setSyncService(&syncManager);
    sessionStore.setSyncService(&syncManager);
    // The store and the auth manager outlive the sync manager; they forget it first.
    const auto forgetSyncManager = qScopeGuard([&] {
        authManager.setSyncService(nullptr);
        sessionStore.setSyncService(nullptr);
    });

    // The in-app banners the popover shows.
    NotificationManager banners(clock, scheduler);
    // The AI texts already written, per day and week; the popover's Insights page
    // fills it and the main window reads it.
    InsightCache insightCache(defaults, clock);

    // The update state the banner and the settings show; the updater comes at launch.
    const QString runningVersion = QApplication::applicationVersion();
    const UpdateInstallation installation = UpdateInstallation::locate(QCoreApplication::applicationFilePath());
    UpdateNotificationManager updateState({defaults, clock, scheduler}, runningVersion);
    UpdateStateBannerSource updateBanner(&updateState);
    std::unique_ptr<AppUpdater> updater;

    installViewKit();

    DesktopActivitySources desktopSources = makeDesktopActivitySources(clock, applicationId);
    FrontmostAppSource &frontmost = *desktopSources.frontmost;
    WebsiteTrackingServer websiteServer(clock, scheduler, WebsiteTrackingServer::configuredPort(defaults));
    LogindSystemEvents systemEvents;
    // Login item and scheme handler start the program through the installation's
    // "current" link, so they start the installed update too.
    XdgDesktopIntegration desktop(locations, applicationId, QStringLiteral("Tamlo"), installation.launchProgram());
    OpenStreetMapClient openStreetMap(network, clock, scheduler, OpenStreetMapClient::configuredBaseUrl(defaults));

    AppDelegate::Factories factories;
    // Once per installation and off the main thread, so that the tray and the extension
    // server never wait for the keyring. Waited for (briefly: quitting abandons keyring
    // waits) before the secret store goes.
    std::future<void> deprecatedCredentials;
    factories.removeDeprecatedCredentials = [&] {
        deprecatedCredentials = SecureCredentialManager::removeDeprecatedCredentialsOnce(secrets, defaults);
    };
    factories.configureAnalytics = [&] { analytics.configure(); };
    factories.analyticsIsConfigured = [&] { return analytics.isConfigured(); };
    // What waits goes out before quitting; a silent service holds the quit briefly.
    factories.flushAnalytics = [&] { analytics.flushBeforeQuit(std::chrono::seconds(2)); };
    factories.resetLocationCache = [&] { LocationCacheStore::resetOnce(defaults, clock); };
    factories.createUpdater = [&] {
        UpdaterConfiguration configuration;
        configuration.runningVersion = runningVersion;
        configuration.installation = installation;
        updater = std::make_unique<AppUpdater>(AppUpdater::Services{network, scheduler, defaults, bundle, updateState},
                                               std::move(configuration));
        // "Restart to update": quit as usual (the session is saved), then start the update.
        QObject::connect(updater->updaterController(), &UpdaterController::relaunchRequested, &app,
                         [relaunchProgram](const QString &program) {
                             if (relaunchProgram)
                                 *relaunchProgram = QFile::encodeName(program).toStdString();
                             QCoreApplication::quit();
                         });
    };
    factories.makeAppTracker = [&] { return std::make_unique<AppTracker>(frontmost, clock, scheduler); };
    factories.makeLocationManager = [&] {
        return std::make_unique<LocationManager>(
            QtLocationProvider::createDefault(applicationId, clock, scheduler),
            std::make_unique<NominatimReverseGeocoder>(openStreetMap),
            std::make_unique<NearbyPlaceNameSearch>(openStreetMap,
                                                    std::make_unique<NominatimLocalPlaceSearch>(openStreetMap)));
    };
    factories.makeFocusViewModel = [&] {
        auto engine = std::make_unique<FocusViewModel>(
            FocusViewModel::Services{clock, scheduler, engineStore, syncManager, &notificationCenter},
            std::move(desktopSources.input));
        // Sessions that end before the popover was first opened are announced too.
        MainPopoverController::installSessionEndHandler(*engine, &banners);
        return engine;
    };
    // The social services' coordinator and the place pipeline, whichever comes
    // first: the live-activity service reads places through the pipeline.
    SharedAuthManagerAccount socialAccount;
    SocialCoordinator *socialCoordinator = nullptr;
    LocationCategorizationManager *placeManager = nullptr;
    const auto givePlacesToSocial = [&] {
        if (socialCoordinator && placeManager)
            socialCoordinator->activityService()->setLocationCategorizationManager(placeManager);
    };
    factories.launchLocationCategorization =
        [&](QObject *context, std::function<void(std::unique_ptr<LocationCategorizationManager>)> keep) {
            auto capture = std::make_unique<LocationCaptureService>(
                QtLocationProvider::createDefault(applicationId, clock, scheduler));
            std::unique_ptr<GooglePlacesClientInterface> places =
                GooglePlacesClient::makeIfConfigured(GooglePlacesConfig::apiKey(), network, clock, scheduler);
            if (places) {
                TAMLO_DEBUG(QStringLiteral("✅ [TamloApp] Google Places API key found"));
            } else {
                TAMLO_DEBUG(QStringLiteral(
                    "⚠️ [TamloApp] Google Places API key not configured - using geocoder fallback only"));
                TAMLO_DEBUG(QStringLiteral(
                    "⚠️ [TamloApp] Check TAMLO_GOOGLE_PLACES_API_KEY in Info.json or GOOGLE_PLACES_API_KEY"));
            }
            LocationCategorizationManager::launch(
                context, std::move(capture), std::move(places),
                std::make_unique<NominatimReverseGeocoder>(openStreetMap), clock,
                [&, keep = std::move(keep)](std::unique_ptr<LocationCategorizationManager> manager) {
                    placeManager = manager.get();
                    givePlacesToSocial();
                    keep(std::move(manager));
                });
        };
    factories.websiteTrackingServer = [&] { return &websiteServer; };
    // Friends, live activity and co-working groups, started and stopped by the
    // account's notifications.
    factories.makeSocialCoordinator = [&](FocusEngineInterface *engine, AppTrackerInterface *tracker) {
        auto coordinator = std::make_unique<SocialCoordinator>(
            SocialCoordinator::Services{authManager, socialAccount, clock, scheduler, &notificationCenter}, engine,
            tracker);
        socialCoordinator = coordinator.get();
        givePlacesToSocial();
        return std::make_unique<SocialCoordinatorAdapter>(std::move(coordinator));
    };
    // The popover, made by the tray menu once someone is signed in.
    DesktopLocationSettings locationSettings;
    // The tray's flame follows the desktop turning light or dark; the views' motion
    // stops where the desktop turns animations off.
    PortalDesktopAppearance appearance;
    Motion::followDesktop(appearance);
    factories.makeStatusBarController = [&](AppDelegate &delegate, QMenu *mainMenu) {
        const PopoverServices popoverServices{
            clock, scheduler, notificationCenter, &banners, &locationSettings, &updateBanner, &insightCache};
        return std::make_unique<StatusBarController>(
            &authManager, delegate.focusViewModel(), scheduler, mainMenu,
            [&delegate, popoverServices]() -> QWidget * { return makeMainPopover(delegate, popoverServices); },
            &appearance, std::move(statusItem));
    };
    factories.makeLaunchSync = [&](AppDelegate &delegate) {
        return std::make_unique<LaunchSyncAdapter>(std::make_unique<LaunchSync>(
            authManager, sessionStore, syncManager, delegate.focusViewModel(), defaults, clock, scheduler));
    };
    // The first-run flags, read once at start before the windows exist.
    std::unique_ptr<OnboardingManager> onboarding;
    factories.createOnboardingManager = [&] { onboarding = std::make_unique<OnboardingManager>(defaults); };
    // The place overrides the main window counts, read once and again when the file changes.
    std::unique_ptr<UserPlaceOverrideStore> placeOverrides;
    // What each settings screen is made with, in the settings window and the main
    // window's Settings tab alike. The delegate exists by the time a screen is made.
    FreedesktopFileRevealer fileRevealer(QDBusConnection::sessionBus(), urlOpener);
    AppDelegate *delegateForSettings = nullptr;
    const auto settingsServices = [&]() -> SettingsViewModel::Services {
        return {clock,
                defaults,
                bundle,
                desktop,
                fileRevealer,
                &updateState,
                &authManager,
                &analytics,
                [&delegateForSettings]() -> LocationCategorizationManagerInterface * {
                    return delegateForSettings ? delegateForSettings->locationCategorizationManager() : nullptr;
                },
                &AccountDeletionManager::requestDeletion,
                [&clock](QObject *context, AccountDeletionManager::ExportCompletion completion) {
                    AccountDeletionManager::exportUserData(context, std::move(completion), clock);
                },
                [] { QCoreApplication::quit(); }};
    };
    factories.makeMainWindowController = [&] {
        placeOverrides = std::make_unique<UserPlaceOverrideStore>();
        MainWindowServices program;
        program.clock = &clock;
        program.scheduler = &scheduler;
        program.defaults = &defaults;
        program.authManager = &authManager;
        program.onboardingManager = onboarding.get();
        program.insightCache = &insightCache;
        program.placeOverrides = placeOverrides.get();
        program.updateBanner = &updateBanner;
        program.settingsServices = settingsServices;
        program.urlOpener = &urlOpener;
        program.extensionServer = &websiteServer;
        program.extensionStoreUrl = bundle.string(QString::fromLatin1(kExtensionStoreUrlKey)).value_or(QString());
        // Without a tray the window is the way to the program: it says so, and quits.
        program.trayMissing = !QSystemTrayIcon::isSystemTrayAvailable();
        program.quit = [] { QCoreApplication::quit(); };
        // The place pipeline comes after the window; the location step asks for it when pressed.
        program.locationCaptureService = [&placeManager]() -> LocationCaptureServiceInterface * {
            return placeManager ? placeManager->captureService() : nullptr;
        };
        return std::make_unique<MainWindowControllerAdapter>(std::make_unique<MainWindowController>(program));
    };
    factories.makeSettingsWindowController = [&] {
        return std::make_unique<SettingsWindowControllerAdapter>(
            std::make_unique<SettingsWindowController>(settingsServices));
    };

    AppDelegate delegate(AppDelegate::Services{scheduler, defaults, notificationCenter, bundle, desktop, &systemEvents,
                                               &sessionStore, &authManager},
                         std::move(factories));
    delegateForSettings = &delegate;

    // Termination: quitting from the menu, SIGTERM, SIGINT and SIGHUP (the terminal or
    // session that started it went away) all end the event loop,
    // and the session is saved on the way out.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    // Then no keyring call may hold the exit (the store's worker may still be waiting).
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { QtKeychainSecretStore::abandonWaits(); });
    UnixSignalWatcher terminationSignals({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&terminationSignals, &UnixSignalWatcher::signalReceived, &app,
                     [](int) { QCoreApplication::quit(); });

    // Another start: its addresses (the sign-in callback), or a plain reopen.
    QObject::connect(&instance, &SingleInstance::messageReceived, &delegate, [&delegate](const QList<QUrl> &received) {
        if (received.isEmpty()) {
            const MainWindowControllerInterface *window = delegate.mainWindowController();
            delegate.applicationShouldHandleReopen(window && window->hasVisibleWindow());
        } else {
            delegate.openUrls(received);
        }
    });
    // A closed window leaves its memory freed but kept by the allocator; the program
    // then idles in the tray, so it goes back a moment later (the window is deleted
    // on the next turn of the event loop).
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [&scheduler, &app] {
        scheduler.singleShot(std::chrono::seconds(1), &app, releaseFreeHeapMemory);
    });
    // The sign-in upkeep checks its token on wake and when the program becomes active.
    QObject::connect(&systemEvents, &SystemEvents::didWake, &authManager, &AuthManager::handleWakeFromSleep);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &authManager,
                     [&authManager](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             authManager.handleAppActivated();
                     });

    delegate.applicationDidFinishLaunching();
    // GNOME on Wayland: the application in front only through our extension, installed
    // with the person's consent.
    GnomeExtensionOffer gnomeExtension({defaults,
                                        [&locations]() -> std::optional<QString> {
                                            const std::optional<int> shell =
                                                GnomeShellExtension::shellMajorVersion(QDBusConnection::sessionBus());
                                            if (!shell)
                                                return QStringLiteral("GNOME Shell does not answer");
                                            return GnomeShellExtension(locations.dataHome()).install(*shell);
                                        },
                                        [] { return GnomeShellExtension::enable(QDBusConnection::sessionBus()); }});
    if (gnomeExtension.shouldOffer(desktopSources.gnomeShellExtensionMissing))
        gnomeExtension.offer();
    if (!urls.isEmpty())
        delegate.openUrls(urls);
    return app.exec();
}

} // namespace tamlo
