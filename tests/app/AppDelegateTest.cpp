// The start-up sequence with fakes and its order, the main menu's quit item, the
// one-time steps, sleep, wake, power-off, termination, opened URLs and reopening.
#include "app/AppDelegate.h"
#include "app/MainPopoverRoutes.h"
#include "ui/updates/UpdateBannerView.h"
#include "ui/updates/UpdateStateBannerSource.h"
#include "updates/UpdateNotificationManager.h"

#include "app/StatusBarController.h"
#include "ui/components/Motion.h"
#include "ui/components/UpdateBannerSlot.h"
#include "ui/popover/InsightsPage.h"
#include "ui/popover/LiveFocusCard.h"
#include "ui/popover/MainPopoverView.h"
#include <QCoreApplication>

#include "account/AuthManager.h"
#include "engine/FocusViewModel.h"
#include "insights/InsightCache.h"
#include "location/LocationManager.h"
#include "location/NearbyPlaceNameSearch.h"
#include "location/OpenStreetMapClient.h"
#include "platform/BundleInfo.h"
#include "platform/NotificationNames.h"
#include "platform/Uuid.h"
#include "social/FriendService.h"
#include "social/GroupSessionService.h"
#include "social/RealtimeActivityService.h"
#include "store/EngineSessionStore.h"
#include "store/SessionPersistenceManager.h"
#include "store/SessionSyncInterface.h"
#include "tracking/AppTracker.h"
#include "tracking/WebsiteTrackingServer.h"

#include "FakeDesktopIntegration.h"
#include "FakeFrontmostAppSource.h"
#include "FakeLocalPlaceSearch.h"
#include "FakeLocationProvider.h"
#include "FakeReverseGeocoder.h"
#include "FakeSessionFetch.h"
#include "FakeSessionStore.h"
#include "FakeSocialAccount.h"
#include "FakeSystemEvents.h"
#include "FakeUrlOpener.h"
#include "ManualScheduler.h"
#include "MemorySecretStore.h"
#include "SilentSecretStore.h"
#include "TestBundle.h"
#include "TestEnvironment.h"
#include "insights/InsightSessions.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QNetworkAccessManager>

#include <tuple>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// The coordinator's seam over three idle services.
class RecordingSocial final : public SocialCoordinatorInterface
{
public:
    RecordingSocial(bool startedAlready, const Clock &clock, Scheduler &scheduler)
        : started(startedAlready)
        , friends(account, scheduler)
        , activity({account, clock, scheduler, center})
        , groups({account, clock, scheduler, center})
    {}
    bool isStarted() const override { return started; }
    // Answered after offlineAnswerMs (never when negative).
    void goOffline(std::function<void()> done) override
    {
        ++offlineCalls;
        if (order)
            *order << QStringLiteral("offline sent");
        if (offlineAnswerMs >= 0)
            QTimer::singleShot(offlineAnswerMs, &activity, [this, done] {
                if (order)
                    *order << QStringLiteral("offline answered");
                done();
            });
    }
    bool isPublishing() const override { return publishing; }
    FriendServiceInterface *friendService() const override { return &friends; }
    RealtimeActivityService *activityService() const override { return &activity; }
    GroupSessionService *groupSessionService() const override { return &groups; }
    bool started;
    int offlineCalls = 0;
    int offlineAnswerMs = 0;
    bool publishing = false;
    QStringList *order = nullptr;
    FakeSocialAccount account;
    NotificationCenter center;
    mutable FriendService friends;
    mutable RealtimeActivityService activity;
    mutable GroupSessionService groups;
};

class RecordingMainWindow final : public MainWindowControllerInterface
{
public:
    explicit RecordingMainWindow(QStringList &sharedOrder)
        : order(sharedOrder)
    {}
    void show(FocusEngineInterface *engine, AppTrackerInterface *tracker, LocationManager *locationManager,
              LocationCategorizationManager *places, FriendServiceInterface *friends, RealtimeActivityService *activity,
              GroupSessionService *groups) override
    {
        order << QStringLiteral("showMainWindow");
        shown = engine && tracker && locationManager;
        withPlaces = places != nullptr;
        socialServices = {friends, activity, groups};
        ++showCount;
    }
    bool hasVisibleWindow() const override { return showCount > 0; }
    void bringToFront() override { ++raiseCount; }
    QStringList &order;
    int showCount = 0;
    int raiseCount = 0;
    bool shown = false;
    bool withPlaces = false;
    std::tuple<FriendServiceInterface *, RealtimeActivityService *, GroupSessionService *> socialServices;
};

class RecordingSettingsWindow final : public SettingsWindowControllerInterface
{
public:
    void show() override { ++showCount; }
    int showCount = 0;
};

class RecordingLaunchSync final : public LaunchSyncInterface
{
public:
    void syncDataOnLaunch() override { ++runs; }
    bool coversSignIn() const override { return covers; }
    int runs = 0;
    bool covers = false;
};

// The upload seam of the store, answering after answerMs (never when negative).
class DelayedSessionSync final : public QObject, public SessionSyncInterface
{
public:
    explicit DelayedSessionSync(QStringList &sharedOrder)
        : order(sharedOrder)
    {}
    bool isAuthenticated() const override { return true; }
    void syncFocusSession(const FocusSession &session, std::function<void(bool)> completion) override
    {
        order << QStringLiteral("upload sent");
        pending.append(session.id);
        if (answerMs >= 0)
            QTimer::singleShot(answerMs, this, [this, id = session.id, completion] {
                pending.removeOne(id);
                order << QStringLiteral("upload answered");
                completion(true);
            });
    }
    void queueUnfinishedUploads() override { queued += pending; }
    QStringList &order;
    int answerMs = 0;
    QList<QUuid> pending;
    QList<QUuid> queued;
};

class AppDelegateTest : public ::testing::Test
{
protected:
    AppDelegateTest()
    {
        writeBundle(true);
        source.set(frontmostApp("com.apple.TextEdit", "TextEdit"));
    }
    ~AppDelegateTest() override
    {
        delegate.reset();
        BundleInfo::setMain(BundleInfo(QString()));
    }

    void writeBundle(bool withUrlTypes)
    {
        QJsonObject info{{"CFBundleIdentifier", "com.quellhaven.tamlo"}};
        if (withUrlTypes)
            info.insert("CFBundleURLTypes", QJsonArray{QJsonObject{{"CFBundleURLSchemes", QJsonArray{"tamlo"}}}});
        bundle = test::writeBundle(bundleDir.path(), info);
        BundleInfo::setMain(bundle);
    }

    AppDelegate::Factories factories()
    {
        AppDelegate::Factories f;
        const auto step = [this](const char *name) { return [this, name] { order << QString::fromLatin1(name); }; };
        f.removeDeprecatedCredentials = step("removeDeprecatedCredentials");
        f.createOnboardingManager = step("createOnboardingManager");
        f.resetLocationCache = step("resetLocationCache");
        f.configureAnalytics = step("configureAnalytics");
        f.createUpdater = step("createUpdater");
        f.analyticsIsConfigured = [this] { return analyticsConfigured; };
        f.flushAnalytics = [this] { order << "flushAnalytics"; };
        f.makeAppTracker = [this] {
            order << "makeAppTracker";
            return std::make_unique<AppTracker>(source, clock, scheduler);
        };
        f.makeLocationManager = [this] {
            order << "makeLocationManager";
            return std::make_unique<LocationManager>(
                std::make_unique<FakeLocationProvider>(), std::make_unique<FakeReverseGeocoder>(),
                std::make_unique<NearbyPlaceNameSearch>(openStreetMap, std::make_unique<FakeLocalPlaceSearch>()));
        };
        f.makeFocusViewModel = [this] {
            order << "makeFocusViewModel";
            return std::make_unique<FocusViewModel>(
                FocusViewModel::Services{clock, scheduler, *engineStore, cloud, NotificationCenter::defaultCenter()});
        };
        f.launchLocationCategorization = [this](QObject *, auto) { order << "launchLocationCategorization"; };
        f.makeSocialCoordinator = [this](FocusEngineInterface *engine, AppTrackerInterface *tracker) {
            order << "makeSocialCoordinator";
            EXPECT_TRUE(engine && tracker);
            auto made = std::make_unique<RecordingSocial>(socialStarted, clock, scheduler);
            social = made.get();
            return made;
        };
        f.makeStatusBarController = [this](AppDelegate &, QMenu *menu) {
            order << "makeStatusBarController";
            menuGivenToStatusBar = menu;
            return std::unique_ptr<StatusBarController>();
        };
        f.makeLaunchSync = [this](AppDelegate &) {
            order << "makeLaunchSync";
            auto made = std::make_unique<RecordingLaunchSync>();
            launchSync = made.get();
            return made;
        };
        f.makeMainWindowController = [this] {
            order << "makeMainWindowController";
            auto made = std::make_unique<RecordingMainWindow>(order);
            mainWindow = made.get();
            return made;
        };
        f.makeSettingsWindowController = [this] {
            auto made = std::make_unique<RecordingSettingsWindow>();
            settingsWindow = made.get();
            return made;
        };
        return f;
    }

    void launch()
    {
        delegate = std::make_unique<AppDelegate>(
            AppDelegate::Services{scheduler, env.defaults(), NotificationCenter::defaultCenter(), bundle, desktop,
                                  &events, realStore.get(), authManager.get(), &server, quitWait},
            factories());
        delegate->applicationDidFinishLaunching();
    }

    // A session of active work: the application in front for this long.
    void work(double seconds) { scheduler.advance(seconds); }

    // The real store on folder, its key from secrets, in place of the fake one: what
    // the engine saves goes through it.
    void useRealStore(SecretStore &secrets, const QString &folder)
    {
        realStore = std::make_unique<SessionPersistenceManager>(
            SessionPersistenceManager::Services{secrets, clock, env.defaults(), NotificationCenter::defaultCenter()},
            folder);
        realAdapter = std::make_unique<EngineSessionStore>(*realStore);
        engineStore = realAdapter.get();
    }

    // An earlier run with the keyring open: the key, yesterday's session, and the pair
    // that seals what waits.
    void saveAnEarlierRun(SecretStore &secrets, const QString &folder)
    {
        SessionPersistenceManager earlier({secrets, clock, env.defaults(), NotificationCenter::defaultCenter()},
                                          folder);
        FocusSession yesterday;
        yesterday.id = newUuid();
        yesterday.startTime = clock.now().addDays(-1);
        yesterday.endTime = yesterday.startTime.addSecs(900);
        yesterday.activeDuration = 800;
        earlier.appendSession(yesterday);
        ASSERT_TRUE(earlier.flush());
    }

    // The bundle names this backend (with no keys: none, local mode), and an auth
    // manager reads it.
    void makeAuthManager(const QJsonObject &backendKeys)
    {
        QJsonObject info = backendKeys;
        info.insert("CFBundleIdentifier", "com.quellhaven.tamlo");
        bundle = test::writeBundle(bundleDir.path(), info);
        BundleInfo::setMain(bundle);
        authManager = std::make_unique<AuthManager>(AuthManager::Services{
            accountSecrets, clock, scheduler, env.defaults(), accountBrowser, NotificationCenter::defaultCenter()});
    }
    // A backend that is named but never answers.
    static QJsonObject someBackend() { return {{"SUPABASE_URL", "http://127.0.0.1:9"}, {"SUPABASE_ANON_KEY", "anon"}}; }

    TestEnvironment env;
    LogCapture log;
    FakeClock clock;
    ManualScheduler scheduler{clock};
    QTemporaryDir bundleDir;
    BundleInfo bundle{QString()};
    FakeDesktopIntegration desktop;
    FakeSystemEvents events;
    FakeFrontmostAppSource source;
    FakeSessionStore fakeStore;
    SessionPersistenceManagerInterface *engineStore = &fakeStore;
    std::unique_ptr<SessionPersistenceManager> realStore;
    std::unique_ptr<EngineSessionStore> realAdapter; // the engine's view of realStore
    MemorySecretStore accountSecrets;
    FakeUrlOpener accountBrowser;
    std::unique_ptr<AuthManager> authManager;
    FakeSessionFetch cloud;
    QNetworkAccessManager network;
    OpenStreetMapClient openStreetMap{network, clock, scheduler};
    WebsiteTrackingServer server{clock, scheduler, 0};
    bool analyticsConfigured = false;
    bool socialStarted = false;
    std::chrono::milliseconds quitWait = AppDelegate::kQuitNetworkWait;

    QStringList order;
    QMenu *menuGivenToStatusBar = nullptr;
    RecordingSocial *social = nullptr;
    RecordingLaunchSync *launchSync = nullptr;
    RecordingMainWindow *mainWindow = nullptr;
    RecordingSettingsWindow *settingsWindow = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

// The tracker knows our own windows by our process and our desktop id, so that our
// popover never takes the front from the application the person works in.
TEST_F(AppDelegateTest, TheTrackerKnowsOurOwnWindows)
{
    launch();
    AppTracker *tracker = delegate->appTracker();
    ASSERT_TRUE(tracker);
    EXPECT_TRUE(
        tracker->isOwnApplication(FrontmostApp{std::nullopt, QStringLiteral("x"), QCoreApplication::applicationPid()}));
    EXPECT_TRUE(
        tracker->isOwnApplication(FrontmostApp{QStringLiteral("com.quellhaven.tamlo"), QStringLiteral("Tamlo"), 0}));
    EXPECT_FALSE(tracker->isOwnApplication(frontmostApp("com.apple.TextEdit", "TextEdit")));
}

TEST_F(AppDelegateTest, TheLaunchSequenceRunsInItsOrder)
{
    EXPECT_FALSE(AppDelegate::shared());
    desktop.log = &order;
    launch();

    EXPECT_EQ(order, (QStringList{"ensureUrlSchemeHandler", "removeDeprecatedCredentials", "createOnboardingManager",
                                  "registerLoginItem", "resetLocationCache", "configureAnalytics", "createUpdater",
                                  "makeAppTracker", "makeLocationManager", "makeFocusViewModel",
                                  "launchLocationCategorization", "makeSocialCoordinator", "makeStatusBarController",
                                  "makeLaunchSync", "makeMainWindowController", "showMainWindow"}));
    EXPECT_EQ(AppDelegate::shared(), delegate.get());
    EXPECT_EQ(desktop.handledSchemes, QStringList{"tamlo"});
    EXPECT_EQ(menuGivenToStatusBar, delegate->mainMenu());

    // The tracking components: the server runs, the engine is wired without a place
    // pipeline (made later), the main window got every component but the pipeline.
    EXPECT_TRUE(server.isRunning());
    ASSERT_TRUE(delegate->focusViewModel());
    EXPECT_TRUE(delegate->focusViewModel()->isConfigured());
    EXPECT_TRUE(delegate->appTracker()->isTracking());
    EXPECT_FALSE(delegate->locationCategorizationManager());
    EXPECT_TRUE(mainWindow->shown);
    EXPECT_FALSE(mainWindow->withPlaces);
    EXPECT_EQ(mainWindow->socialServices,
              std::make_tuple(social->friendService(), social->activityService(), social->groupSessionService()));
    EXPECT_EQ(events.startCount, 1);
    EXPECT_EQ(events.observerCount(), 5);

    // The launch sync starts after the sequence has returned.
    EXPECT_EQ(launchSync->runs, 0);
    scheduler.runDue();
    EXPECT_EQ(launchSync->runs, 1);

    // The first launch registered the login item and set both flags.
    EXPECT_TRUE(env.defaults().boolValue("hasSetLaunchAtLogin"));
    EXPECT_TRUE(env.defaults().boolValue("launchAtLogin"));
}

TEST_F(AppDelegateTest, TheLoginItemIsRegisteredOncePerInstallationEvenWhenItFails)
{
    desktop.loginItemError = QStringLiteral("Could not write the entry");
    launch();
    EXPECT_EQ(desktop.calls.count("registerLoginItem"), 1);
    EXPECT_TRUE(env.defaults().boolValue("hasSetLaunchAtLogin"));
    EXPECT_TRUE(env.defaults().boolValue("launchAtLogin"));

    // The next launch leaves it alone, also when the person switched it off since.
    env.defaults().setBool("launchAtLogin", false);
    delegate.reset();
    launch();
    EXPECT_EQ(desktop.calls.count("registerLoginItem"), 1);
    EXPECT_FALSE(env.defaults().boolValue("launchAtLogin"));
}

TEST_F(AppDelegateTest, WithoutUrlTypesNoHandlerIsInstalled)
{
    writeBundle(false);
    launch();
    EXPECT_FALSE(desktop.calls.contains("ensureUrlSchemeHandler"));
}

TEST_F(AppDelegateTest, TheMainMenuGetsOneQuitItem)
{
    launch();
    QMenu *menu = delegate->mainMenu();
    ASSERT_TRUE(menu);
    const auto quitItems = [menu] {
        int count = 0;
        for (const QAction *action : menu->actions())
            count += action->text() == "Quit Tamlo";
        return count;
    };
    ASSERT_EQ(menu->actions().size(), 2); // a separator and the quit item
    EXPECT_TRUE(menu->actions()[0]->isSeparator());
    QAction *quit = menu->actions()[1];
    EXPECT_EQ(quit->text(), "Quit Tamlo");
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(quit->menuRole(), QAction::QuitRole);

    // Present already: nothing is added.
    delegate->setupMainMenu();
    EXPECT_EQ(quitItems(), 1);

    // A quit item with another key, or a Ctrl+Q item that does not quit: one is added.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    delegate->setupMainMenu();
    EXPECT_EQ(quitItems(), 2);
    for (QAction *action : menu->actions())
        action->setMenuRole(QAction::NoRole);
    delegate->setupMainMenu();
    EXPECT_EQ(quitItems(), 3);
}

TEST_F(AppDelegateTest, SleepPausesAndAWakeAfterTheWindowEndsTheSession)
{
    launch();
    work(300);
    FocusViewModel *engine = delegate->focusViewModel();
    ASSERT_TRUE(engine->isSessionActive());

    emit events.willSleep();
    EXPECT_TRUE(engine->isPaused());
    emit events.screensDidSleep(); // the second pause changes nothing
    EXPECT_TRUE(engine->isPaused());

    // A wake within the continuation window leaves the session paused.
    clock.advance(600);
    emit events.didWake();
    EXPECT_TRUE(engine->isPaused());
    EXPECT_TRUE(fakeStore.appended.isEmpty());

    // After it, the session is over and saved.
    clock.advance(400);
    emit events.screensDidWake();
    EXPECT_FALSE(engine->isPaused());
    EXPECT_EQ(fakeStore.appended.size(), 1);
}

TEST_F(AppDelegateTest, PowerOffEndsTheSessionAndWaitsForTheStore)
{
    launch();
    work(120);
    emit events.willPowerOff();

    EXPECT_EQ(fakeStore.appended.size(), 1);
    const QStringList printed = log.printed();
    const qsizetype called = printed.indexOf("🛑 [TamloApp] saveCurrentSession() called - saving before sleep/quit");
    ASSERT_GE(called, 0);
    EXPECT_GT(printed.indexOf("💾 [TamloApp] Saving 1 sessions synchronously..."), called);
    EXPECT_TRUE(printed.contains("✅ [TamloApp] Sessions saved before system event"));
    // Power-off is not termination: the observers stay.
    EXPECT_EQ(events.observerCount(), 5);
}

// A keyring that is locked for the whole run: the session that ends at the quit is
// sealed for later, and the line says so instead of pointing to a checkpoint that
// was never written.
TEST_F(AppDelegateTest, TerminationSaysTheSessionIsSealedForLaterWhenTheKeyringIsLocked)
{
    MemorySecretStore secrets;
    const QString folder = env.root() + "/data/Tamlo";
    ASSERT_NO_FATAL_FAILURE(saveAnEarlierRun(secrets, folder));
    secrets.failWith(SecretStore::Status::Locked);
    useRealStore(secrets, folder);
    launch();
    work(120);

    delegate->applicationWillTerminate();
    const QString printed = log.printed().join('\n');
    EXPECT_TRUE(
        printed.contains("⚠️ [TamloApp] Sessions kept sealed for later (the keyring did not give the session "
                         "key (scripted failure)); 1 sealed until the session key can be had, then they join "
                         "the history"))
        << printed.toStdString();
    EXPECT_TRUE(
        printed.contains("⚠️ [FocusViewModel] Session ended and kept sealed until the session key can be had"))
        << printed.toStdString();
    EXPECT_FALSE(printed.contains("checkpoint")) << printed.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/Users/local/sessions.pending"));
    realStore.reset();
}

// A FIFO where the sessions file should be neither holds the quit nor has the keyring
// blamed for it.
TEST_F(AppDelegateTest, TerminationIsNotHeldByAFifoInPlaceOfTheSessionsFile)
{
    MemorySecretStore secrets;
    const QString folder = env.root() + "/data/Tamlo";
    const QString fifo = folder + "/Users/local/sessions.json";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fifo).path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Should anything wait on it after all, the watchdog lets it go and says so.
    std::atomic<bool> done{false};
    std::atomic<bool> neededTheWatchdog{false};
    std::thread watchdog([&] {
        for (int waited = 0; waited < 300 && !done; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (!done) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                neededTheWatchdog = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const auto stopWatchdog = qScopeGuard([&] {
        done = true;
        watchdog.join();
    });
    useRealStore(secrets, folder);
    launch();
    work(120);

    delegate->applicationWillTerminate();
    EXPECT_FALSE(neededTheWatchdog);
    const QString printed = log.printed().join('\n');
    EXPECT_TRUE(printed.contains("✅ [TamloApp] Sessions saved before system event")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("sessions.json is not a regular file")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("keyring")) << printed.toStdString();
    realStore.reset();
}

// The line termination prints, for each thing the store can report.
TEST(AppDelegateSaveLine, SaysWhereEverySessionIs)
{
    using Report = SessionPersistenceManager::FlushReport;
    struct Case
    {
        Report report;
        QString line;
    };
    const Case cases[] = {
        {{true, 0, 0, {}}, "✅ [TamloApp] Sessions saved before system event"},
        {{false, 1, 0, "waiting for the keyring", 1},
         "⚠️ [TamloApp] Sessions not saved in time (waiting for the keyring); 1 stays in its checkpoint for the "
         "next start"},
        // The store may still write it while the program ends: not yet lost.
        {{false, 1, 0, "waiting for the keyring"},
         "⚠️ [TamloApp] Sessions not saved in time (waiting for the keyring); 1 not written yet, lost unless the "
         "store finishes before the program ends"},
        // A checkpoint on disk that is not the unsaved session's brings nothing back.
        {{true, 1, 0, "sessions.json is a folder"},
         "❌ [TamloApp] Sessions could not be saved (sessions.json is a folder); 1 lost when the program ends"},
        {{true, 2, 0, "sessions.json: No space left on device", 1},
         "❌ [TamloApp] Sessions could not be saved (sessions.json: No space left on device); 1 stays in its "
         "checkpoint for the next start; 1 lost when the program ends"},
        {{false, 0, 2, "reading sessions.json"},
         "⚠️ [TamloApp] Sessions not saved in time (reading sessions.json); 2 sealed until the session key can be "
         "had, "
         "then they join the history"},
        {{true, 2, 0, "sessions.json: No space left on device"},
         "❌ [TamloApp] Sessions could not be saved (sessions.json: No space left on device); 2 lost when the program "
         "ends"},
        {{true, 0, 1, "no keyring answers"},
         "⚠️ [TamloApp] Sessions kept sealed for later (no keyring answers); 1 sealed until the session key can be "
         "had, then they join the history"},
        {{false, 0, 0, "reading sessions.json"},
         "⚠️ [TamloApp] Sessions not saved in time (reading sessions.json); no session waits to be written"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppDelegate::saveOutcomeLine(c.report), c.line);
}

// Mended fault: a session the quit could not write was said to be "kept in memory
// and written with the next save", a save that never comes; it stays in its
// checkpoint for the next start, and every line says so.
TEST_F(AppDelegateTest, TerminationSaysWhatBecomesOfASessionItCouldNotWrite)
{
    MemorySecretStore secrets;
    const QString folder = env.root() + "/data/Tamlo";
    useRealStore(secrets, folder);
    launch();
    work(120); // past the session's first checkpoint
    // Something that is not a file where the sessions file goes.
    ASSERT_TRUE(QDir().mkpath(folder + "/Users/local/sessions.json"));

    delegate->applicationWillTerminate();
    const QString printed = log.printed().join('\n');
    EXPECT_FALSE(printed.contains("next save")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("kept in memory")) << printed.toStdString();
    EXPECT_TRUE(
        printed.contains(" not saved (sessions.json is a folder); it stays in its checkpoint for the next start"))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains("❌ [TamloApp] Sessions could not be saved (sessions.json is a folder); 1 stays in "
                                 "its checkpoint for the next start"))
        << printed.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/Users/local/session_checkpoint.json"));
    delegate.reset();
    engineStore = &fakeStore;
    realStore.reset();
}

// Mended fault: after the person cancelled the keyring's prompt, the quit asked the
// keyring again once its back-off had run out, and waited for the prompt. The session
// is sealed for later at once instead.
TEST_F(AppDelegateTest, TerminationDoesNotAskAgainAKeyringThatRefused)
{
    MemorySecretStore secrets;
    const QString folder = env.root() + "/data/Tamlo";
    ASSERT_NO_FATAL_FAILURE(saveAnEarlierRun(secrets, folder));
    secrets.failWith(SecretStore::Status::Locked); // the prompt cancelled
    useRealStore(secrets, folder);
    launch();
    work(120);
    realStore->flush();
    const int asked = secrets.readCount();
    ASSERT_GT(asked, 0);
    clock.advance(std::chrono::seconds(SessionCrypto::kLastRetry).count()); // past any back-off

    delegate->applicationWillTerminate();
    EXPECT_EQ(secrets.readCount(), asked);
    const QString printed = log.printed().join('\n');
    EXPECT_TRUE(printed.contains("⚠️ [TamloApp] Sessions kept sealed for later")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("1 sealed until the session key can be had")) << printed.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/Users/local/sessions.pending"));
    delegate.reset();
    engineStore = &fakeStore;
    realStore.reset();
}

TEST_F(AppDelegateTest, TerminationWaitsForASilentKeyringOnlyAFewSeconds)
{
    SilentSecretStore secrets;
    const auto releaseAtTheEnd = qScopeGuard([&] { secrets.release(); });
    useRealStore(secrets, env.root() + "/data/Tamlo");
    launch();
    work(120); // its checkpoint waits for the key

    QElapsedTimer quitting;
    quitting.start();
    delegate->applicationWillTerminate();
    EXPECT_LT(quitting.elapsed(), 3 * std::chrono::milliseconds(AppDelegate::kSaveWait).count());
    const QStringList printed = log.printed();
    EXPECT_FALSE(printed.contains("✅ [TamloApp] Sessions saved before system event"));
    EXPECT_TRUE(printed.join('\n').contains("⚠️ [TamloApp] Sessions not saved in time"))
        << printed.join('\n').toStdString();
    secrets.release();
    realStore.reset();
}

TEST_F(AppDelegateTest, AKeyringThatDoesNotAnswerHoldsNeitherTheLaunchNorTheServerNorTheTray)
{
    // Sessions from an earlier run, whose key the keyring does not give (a prompt
    // nobody sees). A launch that waited for it would end only when the watchdog
    // lets the keyring go.
    SilentSecretStore secrets;
    std::promise<void> testDone;
    auto watchdog = std::async(std::launch::async, [&secrets, done = testDone.get_future()] {
        done.wait_for(std::chrono::seconds(10));
        secrets.release();
    });
    const QString folder = env.root() + "/data/Tamlo/Users/local";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile sealed(folder + "/sessions.json");
    ASSERT_TRUE(sealed.open(QIODevice::WriteOnly));
    sealed.write(QByteArray(256, 'x'));
    sealed.close();
    useRealStore(secrets, env.root() + "/data/Tamlo");
    const auto releaseAtTheEnd = qScopeGuard([&] {
        testDone.set_value();
        delegate.reset();
        realStore.reset(); // its worker ends once the watchdog lets the keyring go
    });

    QElapsedTimer launching;
    launching.start();
    launch();
    EXPECT_LT(launching.elapsed(), 5000);
    EXPECT_TRUE(order.contains("makeStatusBarController"));
    EXPECT_TRUE(server.isRunning());
    ASSERT_TRUE(delegate->focusViewModel());
    EXPECT_TRUE(delegate->focusViewModel()->isTimerRunning());
    work(120); // the engine runs meanwhile
    EXPECT_TRUE(delegate->focusViewModel()->isSessionActive());

    delegate.reset();
    secrets.release();
    realStore.reset();
    EXPECT_EQ(QFile(folder + "/sessions.json").size(), 256); // left for the keyring's return
    engineStore = &fakeStore;
}

TEST_F(AppDelegateTest, TerminationSavesWithoutReplacingTheFileWithTheHistoryInMemory)
{
    // A real store with a session from an earlier run, and an engine whose history
    // does not hold it (a launch sync that has not finished).
    MemorySecretStore secrets;
    useRealStore(secrets, env.root() + "/data/Tamlo");
    FocusSession earlier;
    earlier.id = QUuid::createUuid();
    earlier.startTime = clock.now().addSecs(-7200);
    earlier.endTime = clock.now().addSecs(-3600);
    earlier.activeDuration = 3000;
    realStore->appendSession(earlier);
    realStore->flush();

    analyticsConfigured = true;
    socialStarted = true;
    launch();
    delegate->focusViewModel()->setSessionHistory({});
    work(120);

    delegate->applicationWillTerminate();

    EXPECT_EQ(order.mid(order.indexOf("showMainWindow") + 1), QStringList{"flushAnalytics"});
    const std::vector<FocusSession> onDisk = realStore->loadSessions();
    ASSERT_EQ(onDisk.size(), 2u);
    EXPECT_TRUE(std::any_of(onDisk.cbegin(), onDisk.cend(), [&](const FocusSession &s) { return s.id == earlier.id; }));
    EXPECT_EQ(social->offlineCalls, 1);
    EXPECT_EQ(events.observerCount(), 0);
    EXPECT_FALSE(delegate->hasWorkspaceObservers());
    delegate.reset();
    engineStore = &fakeStore;
    realStore.reset();
}

// Friends must not see the person focusing after the program has gone: the quit
// waits, briefly, for the last session's upload (and the feed work it starts), then
// for the "offline" status; what has not gone by then is queued.
TEST_F(AppDelegateTest, TerminationWaitsBrieflyForTheLastUploadThenForTheOfflineStatus)
{
    struct Case
    {
        const char *name;
        int uploadAnswerMs;
        int offlineAnswerMs;
        QStringList expected;
        bool queued;
    };
    const Case cases[] = {
        {"the backend answers", 50, 50, {"upload sent", "upload answered", "offline sent", "offline answered"}, false},
        {"the backend is silent", -1, -1, {"upload sent", "offline sent"}, true},
    };
    quitWait = std::chrono::milliseconds(600);
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemorySecretStore secrets;
        useRealStore(secrets, env.root() + "/data/Tamlo" + QString::number(++run));
        QStringList calls;
        DelayedSessionSync sync(calls);
        sync.answerMs = c.uploadAnswerMs;
        realStore->setSyncService(&sync);
        socialStarted = true;
        launch();
        social->order = &calls;
        social->offlineAnswerMs = c.offlineAnswerMs;
        work(120);

        QElapsedTimer quitting;
        quitting.start();
        delegate->applicationWillTerminate();
        EXPECT_LT(quitting.elapsed(), 5000);
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(sync.queued.size(), c.queued ? 1 : 0);
        EXPECT_EQ(log.printed().contains("⚠️ [TamloApp] The backend did not answer in time: the last session's "
                                         "upload (queued for the next start), \"offline\""),
                  c.queued);

        delegate.reset();
        engineStore = &fakeStore;
        realStore->setSyncService(nullptr);
        realStore.reset();
        log.clear();
    }
}

// Mended fault: with nothing to send (no backend, or nobody signed in) and a store
// that waited for the keyring, the quit waited on for "the backend" and blamed it.
TEST_F(AppDelegateTest, AQuitWithNothingToSendWaitsForNoBackendAndBlamesNone)
{
    const struct
    {
        const char *label;
        QJsonObject backend;
    } rows[] = {
        {"local mode", {}},
        {"signed out", someBackend()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        makeAuthManager(row.backend);
        SilentSecretStore keyring; // a prompt nobody answers
        useRealStore(keyring, env.root() + "/data/Tamlo-" + QString::fromLatin1(row.label).replace(' ', '-'));
        launch();
        work(120);

        delegate->applicationWillTerminate();
        const QStringList printed = log.printed();
        EXPECT_TRUE(
            printed.join('\n').contains("⚠️ [TamloApp] Sessions not saved in time (waiting for the keyring)"))
            << printed.join('\n').toStdString();
        for (const QString &line : printed)
            EXPECT_FALSE(line.contains("backend")) << line.toStdString();

        delegate.reset();
        engineStore = &fakeStore;
        keyring.release();
        realStore.reset();
        authManager.reset();
        log.clear();
    }
}

// Mended fault: the quit runs the event loop while it waits for the network, and the
// engine's tick started a new session then ("focusing" went to friends before
// "offline").
TEST_F(AppDelegateTest, OnceTheQuitsSaveHasBegunNoSessionStarts)
{
    socialStarted = true;
    launch();
    FocusViewModel *engine = delegate->focusViewModel();
    work(120);
    ASSERT_TRUE(engine->isSessionActive());
    QList<bool> activeAfterTheSave;
    QObject::connect(engine, &FocusEngineInterface::isSessionActiveChanged, engine,
                     [&] { activeAfterTheSave << engine->isSessionActive(); });

    delegate->applicationWillTerminate();
    // The engine's timer while the program goes (the network wait, the teardown).
    work(30);
    EXPECT_EQ(fakeStore.appended.size(), 1);
    EXPECT_EQ(activeAfterTheSave, QList<bool>{false});
    EXPECT_FALSE(engine->sessionStartTime());
    EXPECT_FALSE(engine->isTimerRunning());
}

TEST_F(AppDelegateTest, TheQuitWaitsForTheFeedWorkOfTheLastSessionBeforeSayingOffline)
{
    quitWait = std::chrono::milliseconds(2000);
    socialStarted = true;
    launch();
    social->order = &order;
    social->publishing = true; // "idle" and "session_completed" on their way
    QTimer::singleShot(100, [&] {
        order << "feed written";
        social->publishing = false;
    });
    delegate->applicationWillTerminate();
    EXPECT_EQ(order.mid(order.indexOf("feed written")),
              (QStringList{"feed written", "offline sent", "offline answered"}));
}

TEST_F(AppDelegateTest, TerminationWithoutAnEngineOrSocialServices)
{
    AppDelegate bare(AppDelegate::Services{scheduler, env.defaults(), NotificationCenter::defaultCenter(), bundle,
                                           desktop, &events, nullptr, nullptr},
                     {});
    bare.applicationWillTerminate();
    EXPECT_TRUE(log.printed().contains("⚠️ [TamloApp] No focusViewModel or sessions to save"));

    // Signed out: the social services are not started, so nobody is told.
    launch();
    delegate->applicationWillTerminate();
    EXPECT_EQ(social->offlineCalls, 0);
    EXPECT_FALSE(order.contains("flushAnalytics"));
}

TEST_F(AppDelegateTest, OpenedAddressesGoToTheSignInInOrderAfterTheCallReturns)
{
    MemorySecretStore secrets;
    FakeUrlOpener opener;
    authManager = std::make_unique<AuthManager>(
        AuthManager::Services{secrets, clock, scheduler, env.defaults(), opener, NotificationCenter::defaultCenter()});
    launch();
    scheduler.runDue();

    delegate->openUrls({QUrl("tamlo://auth-callback?code=SECRET1"), QUrl("tamlo://other?code=SECRET2")});
    EXPECT_FALSE(log.contains("AuthManager.handleOpenURL"));
    scheduler.runDue();

    // The sign-in says what it handled only in debug builds.
    if (log::kDebugEnabled) {
        const QStringList handled = log.debugLines().filter("AuthManager.handleOpenURL called");
        ASSERT_EQ(handled.size(), 2);
        EXPECT_TRUE(handled[0].endsWith("tamlo://auth-callback"));
        EXPECT_TRUE(handled[1].endsWith("tamlo://other"));
    }
    // The authorization code is never written to the log.
    EXPECT_FALSE(log.contains("SECRET"));
    delegate.reset();
    authManager.reset();
}

TEST_F(AppDelegateTest, SignInRunsTheSyncAgainAndOpenMainWindowOpensIt)
{
    launch();
    scheduler.runDue();
    ASSERT_EQ(launchSync->runs, 1);

    NotificationCenter::defaultCenter().post(notifications::kDidSignIn);
    scheduler.runDue();
    EXPECT_EQ(launchSync->runs, 2);
    EXPECT_TRUE(log.printed().contains("🔄 [Sync] Sign-in detected, triggering data sync..."));

    NotificationCenter::defaultCenter().post(AppDelegate::kOpenMainWindow);
    EXPECT_EQ(mainWindow->showCount, 2);
}

// The sign-in restored at start is announced while the launch sync waits for it:
// that run syncs it, and no second one follows.
TEST_F(AppDelegateTest, ASignInTheRunningSyncCoversStartsNoOtherRun)
{
    launch();
    scheduler.runDue();
    ASSERT_EQ(launchSync->runs, 1);
    launchSync->covers = true;

    NotificationCenter::defaultCenter().post(notifications::kDidSignIn);
    scheduler.runDue();
    EXPECT_EQ(launchSync->runs, 1);
    EXPECT_FALSE(log.printed().contains("🔄 [Sync] Sign-in detected, triggering data sync..."));
}

TEST_F(AppDelegateTest, AReopenOpensTheMainWindowWhenNoneIsVisibleAndElseRaisesIt)
{
    launch();
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(true));
    scheduler.runDue();
    EXPECT_EQ(mainWindow->showCount, 1);
    EXPECT_EQ(mainWindow->raiseCount, 1);

    EXPECT_TRUE(delegate->applicationShouldHandleReopen(false));
    EXPECT_EQ(mainWindow->showCount, 1); // on the next turn
    scheduler.runDue();
    EXPECT_EQ(mainWindow->showCount, 2);
    EXPECT_EQ(mainWindow->raiseCount, 1);
}

TEST_F(AppDelegateTest, ThePopoversButtonsReachTheMainAndSettingsWindows)
{
    launch();
    ASSERT_EQ(mainWindow->showCount, 1); // at the end of launching
    std::unique_ptr<MainPopoverView> popover(
        makeMainPopover(*delegate, PopoverServices{clock, scheduler, NotificationCenter::defaultCenter()}));
    ASSERT_EQ(popover->controller().viewModel(), delegate->focusViewModel());

    // "Open Dashboard" posts "OpenMainWindow", which the delegate answers.
    popover->dashboardButton()->click();
    EXPECT_EQ(mainWindow->showCount, 2);
    EXPECT_TRUE(mainWindow->shown);

    // The gear reaches the settings window's controller, made on first use.
    EXPECT_FALSE(delegate->settingsWindowController());
    popover->settingsButton()->click();
    ASSERT_TRUE(settingsWindow);
    EXPECT_EQ(settingsWindow->showCount, 1);
    popover->settingsButton()->click();
    EXPECT_EQ(settingsWindow->showCount, 2);
}

TEST_F(AppDelegateTest, ThePopoverShowsTheUpdateBannerWhileTheUpdateStateSaysSo)
{
    launch();
    UpdateNotificationManager updates({env.defaults(), clock, scheduler}, QStringLiteral("1.0"));
    UpdateStateBannerSource bannerSource(&updates);
    std::unique_ptr<MainPopoverView> popover(
        makeMainPopover(*delegate, PopoverServices{clock, scheduler, NotificationCenter::defaultCenter(), nullptr,
                                                   nullptr, &bannerSource}));
    // The banner's motion is the popover's own test; here it is settled at once.
    const bool animated = Motion::animationsEnabled();
    Motion::setAnimationsEnabled(false);
    const auto restore = qScopeGuard([animated] { Motion::setAnimationsEnabled(animated); });
    popover->show();
    ASSERT_TRUE(popover->updateBannerSlot());
    EXPECT_FALSE(popover->updateBanner());
    EXPECT_EQ(popover->updateBannerSlot()->height(), 0);

    updates.updaterDidFindUpdate(QStringLiteral("1.4.2"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(popover->updateBanner());
    EXPECT_TRUE(popover->updateBanner()->isVisible());
    EXPECT_GT(popover->updateBannerSlot()->height(), 0);
    // Its close button dismisses it for the run.
    auto *banner = qobject_cast<UpdateBannerView *>(popover->updateBanner());
    ASSERT_TRUE(banner);
    banner->closeButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(popover->updateBanner());
    EXPECT_EQ(popover->updateBannerSlot()->height(), 0);
    EXPECT_TRUE(updates.bannerDismissedThisSession());
}

// A build without a backend: no social services are made, and the popover's
// Insights page, with a week of history, neither makes an AI client nor asks for
// the week's insights; it says they need an account service. With a backend the
// services are made and the same page asks.
TEST_F(AppDelegateTest, InLocalModeNeitherTheSocialServicesNorTheAIClientStart)
{
    QList<FocusSession> week;
    for (int day = 1; day <= 8; ++day)
        week << insightSession(calendarDaysBefore(clock.now(), day), 1800, FocusLevel::deep1);
    InsightCache cache(env.defaults(), clock);
    const struct
    {
        const char *label;
        QJsonObject backend;
        bool started;
    } rows[] = {
        {"no backend", {}, false},
        {"a backend", someBackend(), true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        makeAuthManager(row.backend);
        ASSERT_EQ(authManager->hasAccountService(), row.started);
        order.clear();
        launch();
        EXPECT_EQ(order.contains("makeSocialCoordinator"), row.started);
        EXPECT_EQ(delegate->socialCoordinator() != nullptr, row.started);
        if (!row.started) {
            EXPECT_EQ(mainWindow->socialServices, std::make_tuple(nullptr, nullptr, nullptr));
        }

        delegate->focusViewModel()->setSessionHistory(week);
        std::unique_ptr<MainPopoverView> popover(
            makeMainPopover(*delegate, PopoverServices{clock, scheduler, NotificationCenter::defaultCenter(), nullptr,
                                                       nullptr, nullptr, &cache}));
        auto *insights = qobject_cast<InsightsPage *>(popover->page(PopoverPage::insights));
        ASSERT_TRUE(insights);
        insights->model().loadInsights();
        EXPECT_EQ(insights->model().isGeneratingWeeklyInsights(), row.started);
        EXPECT_EQ(insights->accountServiceNote()->isVisibleTo(insights), !row.started);
        EXPECT_EQ(insights->emptyState()->isVisibleTo(insights), row.started);
        insights->model().regenerateInsights();
        EXPECT_EQ(insights->model().isRegeneratingInsights(), row.started);
        popover.reset();
        delegate.reset();
        authManager.reset();
        // The AI client's calls go on without the popover and find the auth manager gone.
        QCoreApplication::processEvents();
    }
}
