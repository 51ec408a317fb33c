#include "app/Application.h"

#include "account/AuthManager.h"
#include "analytics/AnalyticsService.h"
#include "app/AppDelegate.h"
#include "app/ApplicationIcon.h"
#include "app/DesktopUrlOpener.h"
#include "app/GnomeExtensionOffer.h"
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
#include "ui/components/Painting.h"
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
#include <QThreadPool>

#include <csignal>
#include <future>

namespace tamlo {

namespace {

// The composition root. Start-up builds the program in layers, each a struct whose
// members are made in order and torn down in reverse: Core (the process-wide clock,
// scheduler, settings, notification centre and folders), Platform (the desktop's
// parts), Services (the models and backend services) and Later (what is made after
// start-up: the updater, the first-run flags, the place overrides). The delegate
// makes the tracking components, the social coordinator, the place pipeline, the
// tray and the windows with the factories of makeFactories.

// The process-wide parts every layer reads.
struct Core
{
    QString applicationId;
    const BundleInfo &bundle;
    const Clock &clock;
    Scheduler &scheduler;
    UserDefaults &defaults;
    NotificationCenter &notificationCenter;
    const Locations &locations;
    // The update state the banner and the settings show; the updater comes at launch.
    QString runningVersion;
    UpdateInstallation installation;
};

Core makeCore(QString applicationId)
{
    return Core{std::move(applicationId),
                BundleInfo::main(),
                Clock::system(),
                Scheduler::main(),
                UserDefaults::standard(),
                NotificationCenter::defaultCenter(),
                Locations::current(),
                QApplication::applicationVersion(),
                UpdateInstallation::locate(QCoreApplication::applicationFilePath())};
}

// The desktop's parts: the keyring, the network, the browser, the activity sources,
// logind, the desktop entries, the location switch, the light or dark look and the
// file manager.
struct Platform
{
    explicit Platform(const Core &core)
        // Wayland or X11, chosen for this session.
        : desktopSources(makeDesktopActivitySources(core.clock, core.applicationId))
        // Login item and scheme handler start the program through the installation's
        // "current" link, so they start the installed update too.
        , desktop(core.locations, core.applicationId, QStringLiteral("Tamlo"), core.installation.launchProgram())
        , fileRevealer(QDBusConnection::sessionBus(), urlOpener)
    {}

    QtKeychainSecretStore secrets;
    QNetworkAccessManager network;
    QtNetworkMonitor networkMonitor;
    DesktopUrlOpener urlOpener;
    DesktopActivitySources desktopSources;
    LogindSystemEvents systemEvents;
    XdgDesktopIntegration desktop;
    // The popover's location switch.
    DesktopLocationSettings locationSettings;
    // The tray's flame follows the desktop turning light or dark; the views' motion
    // stops where the desktop turns animations off.
    PortalDesktopAppearance appearance;
    FreedesktopFileRevealer fileRevealer;
};

// The models and backend services, made once for the run.
struct Services
{
    Services(const Core &core, Platform &platform)
        : ownedStore(new SessionPersistenceManager(
              SessionPersistenceManager::Services{platform.secrets, core.clock, core.defaults, core.notificationCenter},
              core.locations.productFolderPath()))
        , sessionStore(*ownedStore)
        , engineStore(sessionStore)
        , analytics({platform.network, core.clock, core.scheduler, core.defaults, core.bundle})
        , authManager(AuthManager::Services{platform.secrets, core.clock, core.scheduler, core.defaults,
                                            platform.urlOpener, core.notificationCenter, &platform.networkMonitor,
                                            &sessionStore})
        , syncManager(SupabaseSyncManager::Services{core.clock, core.scheduler, core.defaults,
                                                    core.locations.productFolderPath(), &authManager, &sessionStore,
                                                    &platform.networkMonitor})
        , socialAccount(authManager)
        , banners(core.clock, core.scheduler)
        , insightCache(core.defaults, core.clock)
        , updateState({core.defaults, core.clock, core.scheduler}, core.runningVersion)
        , updateBanner(&updateState)
        , websiteServer(core.clock, core.scheduler, WebsiteTrackingServer::configuredPort(core.defaults))
        , openStreetMap(platform.network, core.clock, core.scheduler,
                        OpenStreetMapClient::configuredBaseUrl(core.defaults))
    {
        authManager.setReauthenticationAlert(&reauthenticationAlert);
        authManager.setAnalytics(&analytics);
        authManager.setSyncService(&syncManager);
        sessionStore.setSyncService(&syncManager);
    }

    // The store and the auth manager outlive the sync manager; they forget it first.
    ~Services()
    {
        authManager.setSyncService(nullptr);
        sessionStore.setSyncService(nullptr);
    }

    Services(const Services &) = delete;
    Services &operator=(const Services &) = delete;

    // Last of all at the end: a store worker stuck on a file that never answers is not
    // waited for; it is left to the end of the process.
    struct StopStore
    {
        void operator()(SessionPersistenceManager *store) const
        {
            if (store->stopWithin(std::chrono::seconds(2))) {
                delete store;
                return;
            }
            log::print(
                QStringLiteral("⚠️ [TamloApp] The session store is still busy; the program ends without it"));
            // left running on purpose
        }
    };
    std::unique_ptr<SessionPersistenceManager, StopStore> ownedStore;
    SessionPersistenceManager &sessionStore;
    EngineSessionStore engineStore;
    // Product analytics: configured at launch (a key and address built in), told
    // about sign-ins and sign-outs by the account, flushed first at termination.
    AnalyticsService analytics;
    ReauthenticationAlert reauthenticationAlert;
    AuthManager authManager;
    // The cloud sync: the store's uploads, the account's cancel before a change of
    // person and the engine's fetches. Without a backend it reports nobody signed in
    // and finds nothing.
    SupabaseSyncManager syncManager;
    // The account as the social services and the Friends page read it.
    AuthManagerAccount socialAccount;
    // The in-app banners the popover shows.
    NotificationManager banners;
    // The AI texts already written, per day and week; the popover's Insights page
    // fills it and the main window reads it.
    InsightCache insightCache;
    UpdateNotificationManager updateState;
    UpdateStateBannerSource updateBanner;
    WebsiteTrackingServer websiteServer;
    OpenStreetMapClient openStreetMap;
};

// What is made after start-up, kept for the run; each is absent until made.
struct Later
{
    // Once per installation and off the main thread, so that the tray and the extension
    // server never wait for the keyring. Waited for (briefly: quitting abandons keyring
    // waits) before the secret store goes.
    std::future<void> deprecatedCredentials;
    std::unique_ptr<AppUpdater> updater;
    // The first-run flags, read once at start before the windows exist.
    std::unique_ptr<OnboardingManager> onboarding;
    // The social services' coordinator and the place pipeline (both owned by the
    // delegate), whichever comes first: the live-activity service reads places
    // through the pipeline.
    SocialCoordinator *socialCoordinator = nullptr;
    LocationCategorizationManager *placeManager = nullptr;
    // The delegate, for the settings screens made after it exists.
    AppDelegate *delegate = nullptr;

    void givePlacesToSocial() const
    {
        if (socialCoordinator && placeManager)
            socialCoordinator->activityService()->setLocationCategorizationManager(placeManager);
    }
};

// The updater: made at launch; "Restart to update" quits as usual (the session is
// saved), then the update starts.
void createUpdater(const Core &core, Platform &platform, Services &services, Later &later, std::string *relaunchProgram)
{
    UpdaterConfiguration configuration;
    configuration.runningVersion = core.runningVersion;
    configuration.installation = core.installation;
    later.updater = std::make_unique<AppUpdater>(
        AppUpdater::Services{platform.network, core.scheduler, core.defaults, core.bundle, services.updateState},
        std::move(configuration));
    QObject::connect(later.updater->updaterController(), &UpdaterController::relaunchRequested, qApp,
                     [relaunchProgram](const QString &program) {
                         if (relaunchProgram)
                             *relaunchProgram = QFile::encodeName(program).toStdString();
                         QCoreApplication::quit();
                     });
}

// The place pipeline, in a main-thread task after the launch sequence; the manager
// goes to keep (the delegate) and to the social services.
void launchLocationCategorization(const Core &core, Platform &platform, Services &services, Later &later,
                                  QObject *context,
                                  std::function<void(std::unique_ptr<LocationCategorizationManager>)> keep)
{
    auto capture = std::make_unique<LocationCaptureService>(
        QtLocationProvider::createDefault(core.applicationId, core.clock, core.scheduler));
    std::unique_ptr<GooglePlacesClientInterface> places = GooglePlacesClient::makeIfConfigured(
        GooglePlacesConfig::apiKey(), platform.network, core.clock, core.scheduler);
    if (places) {
        TAMLO_DEBUG(QStringLiteral("✅ [TamloApp] Google Places API key found"));
    } else {
        TAMLO_DEBUG(
            QStringLiteral("⚠️ [TamloApp] Google Places API key not configured - using geocoder fallback only"));
        TAMLO_DEBUG(QStringLiteral(
            "⚠️ [TamloApp] Check TAMLO_GOOGLE_PLACES_API_KEY in Info.json or GOOGLE_PLACES_API_KEY"));
    }
    LocationCategorizationManager::launch(
        context, std::move(capture), std::move(places),
        std::make_unique<NominatimReverseGeocoder>(services.openStreetMap), core.clock, core.locations,
        [&later, keep = std::move(keep)](std::unique_ptr<LocationCategorizationManager> manager) {
            later.placeManager = manager.get();
            later.givePlacesToSocial();
            keep(std::move(manager));
        });
}

// What each settings screen is made with, in the settings window and the main
// window's Settings tab alike.
SettingsViewModel::Services settingsServices(const Core &core, Platform &platform, Services &services,
                                             const Later &later)
{
    return {core.clock,
            core.defaults,
            core.bundle,
            platform.desktop,
            platform.fileRevealer,
            &services.updateState,
            &services.authManager,
            &services.analytics,
            [&later]() -> LocationCategorizationManagerInterface * {
                return later.delegate ? later.delegate->locationCategorizationManager() : nullptr;
            },
            [&auth = services.authManager](QObject *context, AccountDeletionManager::DeletionCompletion completion) {
                AccountDeletionManager::requestDeletion(auth, context, std::move(completion));
            },
            [&auth = services.authManager, &clock = core.clock,
             &locations = core.locations](QObject *context, AccountDeletionManager::ExportCompletion completion) {
                AccountDeletionManager::exportUserData(auth, context, std::move(completion), clock, locations);
            },
            [] { QCoreApplication::quit(); },
            [&store = services.sessionStore, &clock = core.clock,
             &locations = core.locations](QObject *context, AccountDeletionManager::ExportCompletion completion) {
                AccountDeletionManager::exportLocalData(store, context, std::move(completion), clock, locations);
            }};
}

// The main window's program part, the same for every show.
MainWindowServices mainWindowServices(const Core &core, Platform &platform, Services &services, Later &later)
{
    MainWindowServices program{core.clock, core.scheduler, core.defaults};
    program.authManager = &services.authManager;
    program.onboardingManager = later.onboarding.get();
    program.insightCache = &services.insightCache;
    program.socialAccount = &services.socialAccount;
    program.countPlaceOverrides = [&locations = core.locations] {
        return UserPlaceOverrideStore(locations).allOverrides().size();
    };
    program.updateBanner = &services.updateBanner;
    program.settingsServices = [&core, &platform, &services, &later] {
        return settingsServices(core, platform, services, later);
    };
    program.urlOpener = &platform.urlOpener;
    program.extensionServer = &services.websiteServer;
    program.extensionStoreUrl = core.bundle.string(QString::fromLatin1(kExtensionStoreUrlKey)).value_or(QString());
    // Without a tray the window is the way to the program: it says so, and quits. A
    // StatusNotifierWatcher counts as a tray.
    program.trayMissing = !StatusBarController::isTrayAvailable();
    program.quit = [] { QCoreApplication::quit(); };
    program.openPopover = [&later] {
        if (StatusBarController *tray = later.delegate ? later.delegate->statusBarController() : nullptr)
            tray->openPopoverWithKeyboard();
    };
    // The place pipeline comes after the window; the location step asks for it when pressed.
    program.locationCaptureService = [&later]() -> LocationCaptureServiceInterface * {
        return later.placeManager ? later.placeManager->captureService() : nullptr;
    };
    return program;
}

// The delegate's steps and what it makes during and after start-up. Everything
// captured outlives the delegate.
AppDelegate::Factories makeFactories(const Core &core, Platform &platform, Services &services, Later &later,
                                     std::unique_ptr<StatusItem> &statusItem, std::string *relaunchProgram)
{
    AppDelegate::Factories factories;
    factories.removeDeprecatedCredentials = [&] {
        later.deprecatedCredentials =
            SecureCredentialManager::removeDeprecatedCredentialsOnce(platform.secrets, core.defaults);
    };
    factories.createOnboardingManager = [&] { later.onboarding = std::make_unique<OnboardingManager>(core.defaults); };
    factories.resetLocationCache = [&] { LocationCacheStore::resetOnce(core.defaults, core.clock, core.locations); };
    factories.configureAnalytics = [&] { services.analytics.configure(); };
    factories.analyticsIsConfigured = [&] { return services.analytics.isConfigured(); };
    // What waits goes out before quitting; a silent service holds the quit briefly.
    factories.flushAnalytics = [&] { services.analytics.flushBeforeQuit(std::chrono::seconds(2)); };
    factories.createUpdater = [&, relaunchProgram] { createUpdater(core, platform, services, later, relaunchProgram); };

    // The tracking components.
    factories.makeAppTracker = [&] {
        return std::make_unique<AppTracker>(*platform.desktopSources.frontmost, core.clock, core.scheduler);
    };
    // The location source is made when it is first needed (see QtLocationProvider).
    factories.makeLocationManager = [&] {
        return std::make_unique<LocationManager>(
            QtLocationProvider::createDefault(core.applicationId, core.clock, core.scheduler),
            std::make_unique<NominatimReverseGeocoder>(services.openStreetMap),
            std::make_unique<NearbyPlaceNameSearch>(
                services.openStreetMap, std::make_unique<NominatimLocalPlaceSearch>(services.openStreetMap)));
    };
    factories.makeFocusViewModel = [&] {
        auto engine =
            std::make_unique<FocusViewModel>(FocusViewModel::Services{core.clock, core.scheduler, services.engineStore,
                                                                      services.syncManager, core.notificationCenter},
                                             std::move(platform.desktopSources.input));
        // Sessions that end before the popover was first opened are announced too.
        MainPopoverController::installSessionEndHandler(*engine, &services.banners);
        return engine;
    };
    factories.launchLocationCategorization =
        [&](QObject *context, std::function<void(std::unique_ptr<LocationCategorizationManager>)> keep) {
            launchLocationCategorization(core, platform, services, later, context, std::move(keep));
        };
    // Friends, live activity and co-working groups, started and stopped by the
    // account's notifications.
    factories.makeSocialCoordinator = [&](FocusEngineInterface *engine, AppTrackerInterface *tracker) {
        auto coordinator = std::make_unique<SocialCoordinator>(
            SocialCoordinator::Services{services.authManager, services.socialAccount, core.clock, core.scheduler,
                                        core.notificationCenter},
            engine, tracker);
        later.socialCoordinator = coordinator.get();
        later.givePlacesToSocial();
        return coordinator;
    };
    factories.makeLaunchSync = [&](AppDelegate &delegate) {
        return std::make_unique<LaunchSync>(services.authManager, services.sessionStore, services.syncManager,
                                            delegate.focusViewModel(), core.defaults, core.clock, core.scheduler);
    };

    // The views. The tray takes over the icon shown first; its popover is made by the
    // tray menu once someone is signed in.
    factories.makeStatusBarController = [&](AppDelegate &delegate, QMenu *mainMenu) {
        const PopoverServices popoverServices{core.clock,
                                              core.scheduler,
                                              core.notificationCenter,
                                              &services.banners,
                                              &platform.locationSettings,
                                              &services.updateBanner,
                                              &services.insightCache};
        return std::make_unique<StatusBarController>(
            &services.authManager, delegate.focusViewModel(), core.scheduler, mainMenu,
            [&delegate, popoverServices]() -> QWidget * { return makeMainPopover(delegate, popoverServices); },
            &platform.appearance, std::move(statusItem));
    };
    factories.makeMainWindowController = [&] {
        return std::make_unique<MainWindowController>(mainWindowServices(core, platform, services, later));
    };
    factories.makeSettingsWindowController = [&] {
        return std::make_unique<SettingsWindowController>(
            [&] { return settingsServices(core, platform, services, later); });
    };
    return factories;
}

// Termination, reopening, sleep and activation, connected to the delegate and the
// auth manager.
void connectProgramEvents(QApplication &app, const Core &core, Platform &platform, Services &services,
                          AppDelegate &delegate, SingleInstance &instance, UnixSignalWatcher &terminationSignals)
{
    // Termination: quitting from the menu, SIGTERM, SIGINT and SIGHUP (the terminal or
    // session that started it went away) all end the event loop,
    // and the session is saved on the way out.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    // Then no keyring call may hold the exit (the store's worker may still be waiting).
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { QtKeychainSecretStore::abandonWaits(); });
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
    // A closed window leaves the pictures kept for its next paint, and its memory freed
    // but kept by the allocator; the program then idles in the tray, so both go back a
    // moment later (the window is deleted on the next turn of the event loop).
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [&scheduler = core.scheduler, &app] {
        scheduler.singleShot(std::chrono::seconds(1), &app, [] {
            releaseKeptPictures();
            releaseFreeHeapMemory();
        });
    });
    // The sign-in upkeep checks its token on wake and when the program becomes active.
    AuthManager &authManager = services.authManager;
    QObject::connect(&platform.systemEvents, &SystemEvents::didWake, &authManager, &AuthManager::handleWakeFromSleep);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &authManager,
                     [&authManager](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             authManager.handleAppActivated();
                     });
}

// GNOME on Wayland: the application in front only through our extension, installed
// with the person's consent and kept in the form the running shell takes.
GnomeExtensionOffer::Services gnomeExtensionServices(const Core &core)
{
    using Installed = GnomeExtensionOffer::Installed;
    return {core.defaults,
            [&locations = core.locations]() -> std::optional<QString> {
                const std::optional<int> shell = GnomeShellExtension::shellMajorVersion(QDBusConnection::sessionBus());
                if (!shell)
                    return QStringLiteral("GNOME Shell does not answer");
                return GnomeShellExtension(locations.dataHome()).install(*shell);
            },
            [] { return GnomeShellExtension::enable(QDBusConnection::sessionBus()); },
            [&locations = core.locations] {
                const GnomeShellExtension extension(locations.dataHome());
                if (!extension.isPresent())
                    return Installed::none;
                const std::optional<int> shell = GnomeShellExtension::shellMajorVersion(QDBusConnection::sessionBus());
                if (!shell)
                    return Installed::unknown;
                return extension.isInstalled(*shell) ? Installed::current : Installed::outdated;
            }};
}

} // namespace

int runApplication(int argc, char **argv, std::string *relaunchProgram)
{
    QApplication app(argc, argv);
    // Qt paints and converts large pictures on the shared pool's threads (the main
    // window's first frames); they end a few seconds after, not half a minute.
    QThreadPool::globalInstance()->setExpiryTimeout(3000);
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
    std::unique_ptr<StatusItem> statusItem = StatusBarController::showStatusItem();

    const Core core = makeCore(applicationId);
    // The icon, in the person's icon theme (the launcher entry names it) and on every window.
    if (const std::optional<QString> error = installApplicationIcon(core.locations.dataHome(), applicationId))
        log::print(QStringLiteral("[Desktop] The icon could not be installed: ") + *error);
    QApplication::setWindowIcon(applicationIcon(core.locations.dataHome(), applicationId));

    Platform platform(core);
    Services services(core, platform);
    installViewKit();
    Motion::followDesktop(platform.appearance);
    Later later;

    AppDelegate delegate(AppDelegate::Services{core.scheduler, core.defaults, core.notificationCenter, core.bundle,
                                               platform.desktop, &platform.systemEvents, &services.sessionStore,
                                               &services.authManager, &services.websiteServer},
                         makeFactories(core, platform, services, later, statusItem, relaunchProgram));
    later.delegate = &delegate;

    UnixSignalWatcher terminationSignals({SIGTERM, SIGINT, SIGHUP});
    connectProgramEvents(app, core, platform, services, delegate, instance, terminationSignals);

    delegate.applicationDidFinishLaunching();
    // The offer's window stays open while the program runs; it answers when pressed.
    GnomeExtensionOffer gnomeExtension(gnomeExtensionServices(core));
    if (platform.desktopSources.gnomeShellWayland)
        gnomeExtension.checkAtStart(!platform.desktopSources.gnomeShellExtensionMissing);
    if (!urls.isEmpty())
        delegate.openUrls(urls);
    return app.exec();
}

} // namespace tamlo
