#include "app/AppDelegate.h"

#include "account/AuthManager.h"
#include "app/StatusBarController.h"
#include "engine/FocusViewModel.h"
#include "location/LocationCategorizationManager.h"
#include "location/LocationManager.h"
#include "platform/BundleInfo.h"
#include "platform/DesktopIntegration.h"
#include "platform/Log.h"
#include "platform/NotificationNames.h"
#include "platform/Scheduler.h"
#include "platform/SystemEvents.h"
#include "platform/UserDefaults.h"
#include "store/SessionPersistenceManager.h"
#include "tracking/AppTracker.h"
#include "tracking/WebsiteTrackingServer.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QTimer>

#include <utility>

namespace tamlo {

const QString AppDelegate::kHasSetLaunchAtLoginKey = QStringLiteral("hasSetLaunchAtLogin");
const QString AppDelegate::kLaunchAtLoginKey = QStringLiteral("launchAtLogin");
const QString AppDelegate::kOpenMainWindow = QStringLiteral("OpenMainWindow");

namespace {

AppDelegate *&sharedSlot()
{
    static AppDelegate *delegate = nullptr;
    return delegate;
}

// The quit item: the quit role and Ctrl+Q.
bool isQuitItem(const QAction *action)
{
    return action->menuRole() == QAction::QuitRole &&
           action->shortcut().toString().toLower() == QLatin1StringView("ctrl+q");
}

// What may be logged of an opened address: never its query or fragment, which carry
// the sign-in's authorization code.
QString addressForLog(const QUrl &url)
{
    return url.scheme() + QStringLiteral("://") + url.host() + url.path();
}

} // namespace

QString AppDelegate::saveOutcomeLine(const SessionPersistenceManager::FlushReport &report)
{
    if (report.allSaved())
        return QStringLiteral("✅ [TamloApp] Sessions saved before system event");
    QString line = !report.finished     ? QStringLiteral("⚠️ [TamloApp] Sessions not saved in time")
                   : report.unsaved > 0 ? QStringLiteral("❌ [TamloApp] Sessions could not be saved")
                                        : QStringLiteral("⚠️ [TamloApp] Sessions kept sealed for later");
    if (!report.problem.isEmpty())
        line += QStringLiteral(" (") + report.problem + u')';
    QStringList what;
    if (report.keptSealed > 0)
        what << QString::number(report.keptSealed) +
                    QStringLiteral(" sealed until the session key can be had, then they join the history");
    // Only a session whose own checkpoint is on disk comes back at the next start.
    if (report.inCheckpoint == 1)
        what << QStringLiteral("1 stays in its checkpoint for the next start");
    else if (report.inCheckpoint > 1)
        what << QString::number(report.inCheckpoint) + QStringLiteral(" stay in their checkpoints for the next start");
    // A store that did not finish in time may still write them while the program ends.
    if (const int lost = report.unsaved - report.inCheckpoint; lost > 0)
        what << QString::number(lost) + (report.finished ? QStringLiteral(" lost when the program ends")
                                                         : QStringLiteral(" not written yet, lost unless the store "
                                                                          "finishes before the program ends"));
    if (what.isEmpty())
        what << QStringLiteral("no session waits to be written");
    return line + QStringLiteral("; ") + what.join(QStringLiteral("; "));
}

AppDelegate::AppDelegate(Services services, Factories factories, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_factories(std::move(factories))
{}

AppDelegate::~AppDelegate()
{
    removeWorkspaceObservers();
    m_services.notificationCenter.removeObserver(m_signInObserver);
    m_services.notificationCenter.removeObserver(m_openMainWindowObserver);
    if (sharedSlot() == this)
        sharedSlot() = nullptr;
}

AppDelegate *AppDelegate::shared()
{
    return sharedSlot();
}

// ---------------------------------------------------------------------------------
// Start-up

// The start-up sequence, in an order tests/app checks. A tray program has no
// activation policy and desktop notifications need no permission, so neither has a step.
void AppDelegate::applicationDidFinishLaunching()
{
    sharedSlot() = this;
    setupMainMenu();
    // The URL types, and the desktop entry that makes the desktop hand us the scheme.
    const QJsonValue urlTypes = m_services.bundle.value(QStringLiteral("CFBundleURLTypes"));
    if (urlTypes.isArray()) {
        TAMLO_DEBUG(QStringLiteral("🔍 URL Types configured: ") +
                    QString::fromUtf8(QJsonDocument(urlTypes.toArray()).toJson(QJsonDocument::Compact)));
        const QStringList schemes = m_services.bundle.urlSchemes();
        if (!schemes.isEmpty())
            m_services.desktop.ensureUrlSchemeHandler(schemes);
    } else {
        TAMLO_DEBUG(QStringLiteral("⚠️ No URL Types found in Info.json!"));
    }
    if (m_factories.removeDeprecatedCredentials)
        m_factories.removeDeprecatedCredentials();
    if (m_factories.createOnboardingManager)
        m_factories.createOnboardingManager();
    // The login item, once per installation; a failure is not retried.
    if (!m_services.defaults.boolValue(kHasSetLaunchAtLoginKey)) {
        m_services.desktop.setLoginItemRegistered(true);
        m_services.defaults.setBool(kHasSetLaunchAtLoginKey, true);
        m_services.defaults.setBool(kLaunchAtLoginKey, true);
    }
    runLocationCategorizationV2Migration();
    if (m_factories.configureAnalytics)
        m_factories.configureAnalytics();
    if (m_factories.createUpdater)
        m_factories.createUpdater();
    setupTrackingComponents();
    if (m_factories.makeStatusBarController)
        m_statusBarController = m_factories.makeStatusBarController(*this, m_mainMenu.get());
    // The popover opens over the application in front: while it shows, the tracker
    // keeps that application.
    if (m_statusBarController && m_appTracker)
        connect(m_statusBarController.get(), &StatusBarController::popoverShownChanged, m_appTracker.get(),
                &AppTracker::setOwnPopoverShown);
    if (m_factories.makeLaunchSync)
        m_launchSync = m_factories.makeLaunchSync(*this);
    m_services.scheduler.singleShot(Scheduler::Duration(0), this, [this] { syncDataOnLaunch(); });
    registerWorkspaceObservers();
    // Every sign-in syncs again, unless the sync in progress covers it (the sign-in
    // restored at start is the launch sync's own).
    m_services.notificationCenter.removeObserver(m_signInObserver);
    m_signInObserver =
        m_services.notificationCenter.addObserver(notifications::kDidSignIn, this, [this](const Notification &) {
            m_services.scheduler.singleShot(Scheduler::Duration(0), this, [this] {
                if (m_launchSync && m_launchSync->coversSignIn()) {
                    TAMLO_DEBUG(QStringLiteral("[Sync] Sign-in detected; the sync in progress covers it"));
                    return;
                }
                log::print(QStringLiteral("🔄 [Sync] Sign-in detected, triggering data sync..."));
                syncDataOnLaunch();
            });
        });
    m_services.notificationCenter.removeObserver(m_openMainWindowObserver);
    m_openMainWindowObserver = m_services.notificationCenter.addObserver(
        kOpenMainWindow, this, [this](const Notification &) { openMainWindow(); });
    openMainWindow();
}

void AppDelegate::syncDataOnLaunch()
{
    if (m_launchSync)
        m_launchSync->syncDataOnLaunch();
}

void AppDelegate::setupMainMenu()
{
    if (!m_mainMenu)
        m_mainMenu = std::make_unique<QMenu>();
    for (const QAction *action : m_mainMenu->actions()) {
        if (isQuitItem(action))
            return;
    }
    m_mainMenu->addSeparator();
    QAction *quit = m_mainMenu->addAction(QStringLiteral("Quit Tamlo"));
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void AppDelegate::runLocationCategorizationV2Migration()
{
    if (m_factories.resetLocationCache)
        m_factories.resetLocationCache();
}

void AppDelegate::setupTrackingComponents()
{
    if (m_factories.makeAppTracker)
        m_appTracker = m_factories.makeAppTracker();
    // Our own windows, known by our process and our desktop id.
    if (m_appTracker)
        m_appTracker->setOwnApplication(QCoreApplication::applicationPid(), m_services.bundle.bundleIdentifier());
    if (m_factories.makeLocationManager)
        m_locationManager = m_factories.makeLocationManager();
    if (m_factories.makeFocusViewModel)
        m_focusViewModel = m_factories.makeFocusViewModel();

    setupLocationCategorization();

    m_websiteTrackingServer = m_services.websiteTrackingServer;
    if (m_websiteTrackingServer)
        m_websiteTrackingServer->start();

    if (m_appTracker)
        m_appTracker->startTracking();

    // The place pipeline is made after the launch sequence; the engine gets it as
    // soon as it exists (setupLocationCategorization).
    if (m_focusViewModel)
        m_focusViewModel->configure(m_appTracker.get(), m_locationCategorizationManager.get(),
                                    m_websiteTrackingServer.data());

    // In local mode there are no friends to follow: the social services are not made.
    if (m_factories.makeSocialCoordinator && !isLocalMode(m_services.authManager))
        m_socialCoordinator = m_factories.makeSocialCoordinator(m_focusViewModel.get(), m_appTracker.get());
}

void AppDelegate::setupLocationCategorization()
{
    TAMLO_DEBUG(QStringLiteral("🔧 [TamloApp] Setting up location categorization..."));
    if (!m_factories.launchLocationCategorization)
        return;
    const QPointer<AppDelegate> self(this);
    m_factories.launchLocationCategorization(this, [self](std::unique_ptr<LocationCategorizationManager> manager) {
        if (!self)
            return;
        self->m_locationCategorizationManager = std::move(manager);
        // Sessions carry the place whether or not a view ever opens.
        if (self->m_focusViewModel)
            self->m_focusViewModel->configure(self->m_appTracker.get(), self->m_locationCategorizationManager.get(),
                                              self->m_websiteTrackingServer.data());
    });
}

void AppDelegate::openMainWindow()
{
    if (!m_mainWindowController && m_factories.makeMainWindowController)
        m_mainWindowController = m_factories.makeMainWindowController();
    if (!m_focusViewModel || !m_appTracker || !m_locationManager) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [TamloApp] Cannot open main window - tracking components not ready"));
        return;
    }
    if (!m_mainWindowController)
        return;
    const SocialCoordinatorInterface *social = m_socialCoordinator.get();
    m_mainWindowController->show(m_focusViewModel.get(), m_appTracker.get(), m_locationManager.get(),
                                 m_locationCategorizationManager.get(), social ? social->friendService() : nullptr,
                                 social ? social->activityService() : nullptr,
                                 social ? social->groupSessionService() : nullptr);
}

void AppDelegate::showSettingsWindow()
{
    if (!m_settingsWindowController && m_factories.makeSettingsWindowController)
        m_settingsWindowController = m_factories.makeSettingsWindowController();
    if (m_settingsWindowController)
        m_settingsWindowController->show();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows)
        m_services.scheduler.singleShot(Scheduler::Duration(0), this, [this] { openMainWindow(); });
    // The desktop does not raise a program that is started again: the window comes forward here.
    else if (m_mainWindowController)
        m_mainWindowController->bringToFront();
    return true;
}

// ---------------------------------------------------------------------------------
// Sleep, wake and termination

void AppDelegate::registerWorkspaceObservers()
{
    removeWorkspaceObservers();
    SystemEvents *events = m_services.systemEvents;
    if (!events)
        return;
    m_sleepObserver = connect(events, &SystemEvents::willSleep, this, &AppDelegate::pauseCurrentSession);
    m_screenSleepObserver = connect(events, &SystemEvents::screensDidSleep, this, &AppDelegate::pauseCurrentSession);
    m_wakeObserver = connect(events, &SystemEvents::didWake, this, &AppDelegate::handleWakeEvent);
    m_screenWakeObserver = connect(events, &SystemEvents::screensDidWake, this, &AppDelegate::handleWakeEvent);
    m_powerOffObserver = connect(events, &SystemEvents::willPowerOff, this, &AppDelegate::saveCurrentSession);
    events->start();
}

void AppDelegate::removeWorkspaceObservers()
{
    for (QMetaObject::Connection *observer :
         {&m_sleepObserver, &m_screenSleepObserver, &m_wakeObserver, &m_screenWakeObserver, &m_powerOffObserver}) {
        if (*observer) {
            disconnect(*observer);
            *observer = {};
        }
    }
}

bool AppDelegate::hasWorkspaceObservers() const
{
    return m_sleepObserver || m_screenSleepObserver || m_wakeObserver || m_screenWakeObserver || m_powerOffObserver;
}

void AppDelegate::pauseCurrentSession()
{
    TAMLO_DEBUG(QStringLiteral("⏸️ [TamloApp] pauseCurrentSession() called - pausing for continuation window"));
    if (m_focusViewModel)
        m_focusViewModel->pauseSession();
}

void AppDelegate::handleWakeEvent()
{
    TAMLO_DEBUG(QStringLiteral("👋 [TamloApp] handleWakeEvent() called"));
    if (m_focusViewModel)
        m_focusViewModel->checkContinuationWindow();
}

void AppDelegate::saveCurrentSession()
{
    endAndSaveSessions();
}

SessionPersistenceManager::FlushReport AppDelegate::endAndSaveSessions()
{
    log::print(QStringLiteral("🛑 [TamloApp] saveCurrentSession() called - saving before sleep/quit"));
    SessionPersistenceManager::FlushReport report;
    report.finished = true;
    if (!m_focusViewModel) {
        log::print(QStringLiteral("⚠️ [TamloApp] No focusViewModel or sessions to save"));
        return report;
    }
    // The running session goes to the store as one more session; the store then
    // writes what is queued. The file is never replaced by the history in memory,
    // which may not hold every session yet (a launch sync still running).
    m_focusViewModel->endCurrentSessionIfActive();
    log::print(QStringLiteral("💾 [TamloApp] Saving ") + QString::number(m_focusViewModel->sessionHistory().size()) +
               QStringLiteral(" sessions synchronously..."));
    // A keyring that prompts or a file that does not answer must not hold the quit or
    // the power-off: the store says what it could not write in time, and why.
    if (m_services.sessionStore)
        report = m_services.sessionStore->flush(kSaveWait);
    log::print(saveOutcomeLine(report));
    return report;
}

void AppDelegate::applicationWillTerminate()
{
    if (m_factories.analyticsIsConfigured && m_factories.analyticsIsConfigured() && m_factories.flushAnalytics)
        m_factories.flushAnalytics();
    // The quit runs the event loop while it waits for the network below: a tick then
    // would start a session and tell friends "focusing" while the program goes.
    if (m_focusViewModel)
        m_focusViewModel->stopTracking();
    // No next save in this run: the store says what becomes of each session, and does
    // not prompt again for a keyring that refused.
    if (m_services.sessionStore)
        m_services.sessionStore->prepareForTermination();
    const SessionPersistenceManager::FlushReport saved = endAndSaveSessions();
    sendLastWork(saved.finished);
    removeWorkspaceObservers();
}

void AppDelegate::sendLastWork(bool storeFinished)
{
    // The event loop has ended; the network work of the quit runs in a short one of
    // its own, and only for what there is to send. The session's upload and its
    // "idle" and "session_completed" go first, so that "offline" is the last status
    // friends get. An upload starts once its session is written: when the store did
    // not finish in time (its line said why), the uploads wait for the store, not for
    // the backend, and nobody waits for them here.
    const QDeadlineTimer deadline(m_services.quitNetworkWait);
    SessionPersistenceManager *store = m_services.sessionStore;
    SocialCoordinatorInterface *social = m_socialCoordinator.get();
    const bool socialStarted = social && social->isStarted();
    QStringList late;
    if (store && storeFinished && !waitUntil([store] { return !store->hasUploadsInFlight(); }, deadline))
        late << QStringLiteral("the last session's upload (queued for the next start)");
    if (socialStarted) {
        if (!waitUntil([social] { return !social->isPublishing(); }, deadline))
            late << QStringLiteral("the last live status or feed event");
        auto confirmed = std::make_shared<bool>(false);
        social->goOffline([confirmed] { *confirmed = true; });
        if (!waitUntil([confirmed] { return *confirmed; }, deadline))
            late << QStringLiteral("\"offline\"");
    }
    if (!late.isEmpty())
        log::print(QStringLiteral("⚠️ [TamloApp] The backend did not answer in time: ") +
                   late.join(QStringLiteral(", ")));
    if (store)
        store->queueUnfinishedUploads();
}

bool AppDelegate::waitUntil(const std::function<bool()> &done, const QDeadlineTimer &deadline)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    if (!done() && !deadline.hasExpired()) {
        poll.start();
        loop.exec();
    }
    return done();
}

void AppDelegate::openUrls(const QList<QUrl> &urls)
{
    TAMLO_DEBUG(QStringLiteral("📱 ===== application(_:open:urls:) CALLED ====="));
    TAMLO_DEBUG(QStringLiteral("📱 Received ") + QString::number(urls.size()) + QStringLiteral(" URL(s)"));
    for (qsizetype i = 0; i < urls.size(); ++i)
        TAMLO_DEBUG(QStringLiteral("📱 URL %1: ").arg(i + 1) + addressForLog(urls[i]));
    const QPointer<AuthManager> authManager = m_services.authManager;
    m_services.scheduler.singleShot(Scheduler::Duration(0), this, [urls, authManager] {
        for (const QUrl &url : urls) {
            TAMLO_DEBUG(QStringLiteral("📱 Handling URL in application(_:open:urls:): ") + addressForLog(url));
            if (authManager)
                authManager->handleOpenURL(url);
        }
    });
}

} // namespace tamlo

#include "moc_AppDelegate.cpp"
