#pragma once

#include "platform/NotificationCenter.h"
#include "social/SocialCoordinatorInterface.h"
#include "store/SessionPersistenceManager.h"
#include "sync/LaunchSyncInterface.h"
#include "tracking/WebsiteTrackingServer.h"
#include "ui/mainwindow/MainWindowControllerInterface.h"
#include "ui/settings/SettingsWindowControllerInterface.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QMenu;

namespace tamlo {

class AppTracker;
class AuthManager;
class BundleInfo;
class DesktopIntegration;
class FocusViewModel;
class LocationCategorizationManager;
class LocationManager;
class Scheduler;
class StatusBarController;
class SystemEvents;
class UserDefaults;

// The application delegate: runs the start-up sequence in its fixed order, owns the
// long-lived components for the life of the process, and reacts to sleep, wake,
// power-off, termination, opened URLs and reopening. What exists before start-up is
// handed in built; what is made during and after it comes from a factory, so a test
// can run the sequence with fakes and see its order.
// Main thread only.
class AppDelegate final : public QObject
{
    Q_OBJECT
public:
    static const QString kHasSetLaunchAtLoginKey; // "hasSetLaunchAtLogin"
    static const QString kLaunchAtLoginKey;       // "launchAtLogin"
    static const QString kOpenMainWindow;         // "OpenMainWindow"
    // How long termination and power-off wait for the session store.
    static constexpr std::chrono::seconds kSaveWait{5};
    // How long termination waits, after the save, for the last session's upload and
    // feed event and for the "offline" status to reach the backend.
    static constexpr std::chrono::milliseconds kQuitNetworkWait{3000};

    struct Services
    {
        Scheduler &scheduler;
        UserDefaults &defaults;
        NotificationCenter &notificationCenter;
        const BundleInfo &bundle;
        DesktopIntegration &desktop;
        SystemEvents *systemEvents = nullptr;              // sleep, wake, power-off
        SessionPersistenceManager *sessionStore = nullptr; // flushed at termination and power-off
        AuthManager *authManager = nullptr;                // receives opened URLs; tells local mode
        // The browser extension's server, started with the tracking components.
        WebsiteTrackingServer *websiteTrackingServer = nullptr;
        std::chrono::milliseconds quitNetworkWait = kQuitNetworkWait;
    };

    // Each step's action, and the components made during and after start-up (the
    // ones made before are in Services). Any may be empty: its step is skipped and the
    // component stays absent, which every reader tolerates.
    struct Factories
    {
        std::function<void()> removeDeprecatedCredentials;
        std::function<void()> createOnboardingManager;
        std::function<void()> resetLocationCache; // once per installation
        std::function<void()> configureAnalytics;
        std::function<bool()> analyticsIsConfigured;
        std::function<void()> flushAnalytics;
        std::function<void()> createUpdater;
        std::function<std::unique_ptr<AppTracker>()> makeAppTracker;
        std::function<std::unique_ptr<LocationManager>()> makeLocationManager;
        std::function<std::unique_ptr<FocusViewModel>()> makeFocusViewModel;
        // Makes the place pipeline in a main-thread task after the launch sequence and
        // hands the manager to keep.
        std::function<void(QObject *context, std::function<void(std::unique_ptr<LocationCategorizationManager>)> keep)>
            launchLocationCategorization;
        std::function<std::unique_ptr<SocialCoordinatorInterface>(FocusEngineInterface *, AppTrackerInterface *)>
            makeSocialCoordinator;
        std::function<std::unique_ptr<StatusBarController>(AppDelegate &, QMenu *mainMenu)> makeStatusBarController;
        std::function<std::unique_ptr<LaunchSyncInterface>(AppDelegate &)> makeLaunchSync;
        std::function<std::unique_ptr<MainWindowControllerInterface>()> makeMainWindowController;
        std::function<std::unique_ptr<SettingsWindowControllerInterface>()> makeSettingsWindowController;
    };

    AppDelegate(Services services, Factories factories, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The delegate, set as the first step of launching; absent before.
    static AppDelegate *shared();

    // --- Start-up
    void applicationDidFinishLaunching();
    // Another start of the program without URLs: opens the main window when none is
    // visible, else brings it to the front. Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void openMainWindow();
    // The popover's gear: shows the settings window (made on first use).
    void showSettingsWindow();
    void setupMainMenu();
    void setupTrackingComponents();
    void setupLocationCategorization();
    void runLocationCategorizationV2Migration();

    // --- Sleep, wake, termination, opened URLs
    void registerWorkspaceObservers();
    void removeWorkspaceObservers();
    bool hasWorkspaceObservers() const;
    void pauseCurrentSession();
    void handleWakeEvent();
    // Ends the running session and waits, at most kSaveWait, until the store has
    // written every session; says on standard output whether it has, and if not,
    // why and where each session is.
    void saveCurrentSession();
    static QString saveOutcomeLine(const SessionPersistenceManager::FlushReport &report);
    // Flushes analytics, stops the engine for good, tells the store the program ends
    // (SessionPersistenceManager::prepareForTermination), saves the running session, then
    // waits at most quitNetworkWait for its upload and feed event and, after them,
    // for the "offline" status, so friends do not see the person focusing after the
    // program has gone. An upload that has not ended by then is queued for the next
    // start. Nothing is waited for that there is no backend to answer (local mode,
    // nobody signed in, a store that has not written the session yet), and the line
    // printed at the end names what the backend did not answer.
    void applicationWillTerminate();
    void openUrls(const QList<QUrl> &urls);

    // --- The components (each may be absent)
    QMenu *mainMenu() const { return m_mainMenu.get(); }
    StatusBarController *statusBarController() const { return m_statusBarController.get(); }
    FocusViewModel *focusViewModel() const { return m_focusViewModel.get(); }
    AppTracker *appTracker() const { return m_appTracker.get(); }
    LocationManager *locationManager() const { return m_locationManager.get(); }
    LocationCategorizationManager *locationCategorizationManager() const
    {
        return m_locationCategorizationManager.get();
    }
    WebsiteTrackingServer *websiteTrackingServer() const { return m_websiteTrackingServer; }
    MainWindowControllerInterface *mainWindowController() const { return m_mainWindowController.get(); }
    SettingsWindowControllerInterface *settingsWindowController() const { return m_settingsWindowController.get(); }
    SocialCoordinatorInterface *socialCoordinator() const { return m_socialCoordinator.get(); }
    LaunchSyncInterface *launchSync() const { return m_launchSync.get(); }
    AuthManager *authManager() const { return m_services.authManager; }

private:
    void syncDataOnLaunch();
    SessionPersistenceManager::FlushReport endAndSaveSessions();
    // The quit's network work, after the save (storeFinished: every write ran in time).
    void sendLastWork(bool storeFinished);
    // Runs the event loop until done() or the deadline; false when the time ran out.
    static bool waitUntil(const std::function<bool()> &done, const QDeadlineTimer &deadline);

    Services m_services;
    Factories m_factories;

    // Destroyed in reverse: the components that use the core ones go first.
    std::unique_ptr<QMenu> m_mainMenu;
    std::unique_ptr<AppTracker> m_appTracker;
    std::unique_ptr<LocationManager> m_locationManager;
    std::unique_ptr<FocusViewModel> m_focusViewModel;
    std::unique_ptr<LocationCategorizationManager> m_locationCategorizationManager;
    std::unique_ptr<SocialCoordinatorInterface> m_socialCoordinator;
    std::unique_ptr<LaunchSyncInterface> m_launchSync;
    std::unique_ptr<MainWindowControllerInterface> m_mainWindowController;
    std::unique_ptr<SettingsWindowControllerInterface> m_settingsWindowController;
    std::unique_ptr<StatusBarController> m_statusBarController;
    QPointer<WebsiteTrackingServer> m_websiteTrackingServer;

    QMetaObject::Connection m_sleepObserver;
    QMetaObject::Connection m_screenSleepObserver;
    QMetaObject::Connection m_wakeObserver;
    QMetaObject::Connection m_screenWakeObserver;
    QMetaObject::Connection m_powerOffObserver;
    NotificationCenter::Token m_signInObserver = 0;
    NotificationCenter::Token m_openMainWindowObserver = 0;
};

} // namespace tamlo
