// A build without a backend (local mode), as its person sees it: the popover on its
// Focus and Insights pages, the first run without its sign-in step, and the main
// window's Dashboard, Insights, Friends and Settings over the sessions kept on this
// computer, with what needs an account service left out or saying so.
#include "ScreenRegistry.h"
#include "StillAuthManager.h"

#include "analytics/AnalyticsService.h"
#include "insights/InsightCache.h"
#include "platform/BundleInfo.h"
#include "platform/DesktopIntegration.h"
#include "platform/FileRevealer.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "ui/mainwindow/MainWindowController.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/onboarding/OnboardingContainerView.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/popover/InsightsPage.h"
#include "ui/popover/MainPopoverView.h"
#include "updates/UpdateNotificationManager.h"

#include "FakeAppTracker.h"
#include "FakeFocusEngine.h"

#include <QCoreApplication>

namespace tamlo::screenshots {

namespace {

// Stubs the system hooks for the settings page. Registering the login item returns an empty
// optional. The item always reads as registered, and installing the URL scheme handler always
// reports true. Nothing on the machine changes while a picture is taken.
class LocalDesktop final : public DesktopIntegration
{
public:
    std::optional<QString> setLoginItemRegistered(bool) override { return std::nullopt; }
    bool isLoginItemRegistered() const override { return true; }
    bool ensureUrlSchemeHandler(const QStringList &) override { return true; }
};

// Revealing a file does nothing, so any reveal action on the settings page has no effect here.
class LocalFiles final : public FileRevealer
{
public:
    void revealFile(const QString &) override {}
};

// Three sessions this morning and one on each of the eleven days before, at 9:00.
QList<FocusSession> localHistory(const Clock &clock)
{
    QList<FocusSession> sessions;
    const QDate today = clock.now().toLocalTime().date();
    // Each call adds one session that starts at `start` on `day` in local time and is stored in
    // UTC. Its end falls 180 seconds after its active time, so a 25-minute session gets
    // activeDuration 1500 and ends 1680 s after it starts.
    const auto worked = [&](const QDate &day, QTime start, int minutes, FocusLevel level, AppCategory category,
                            const QString &app) {
        FocusSession session;
        session.id = QUuid::createUuid();
        session.startTime = QDateTime(day, start).toUTC();
        session.endTime = session.startTime.addSecs(minutes * 60 + 180);
        session.activeDuration = minutes * 60;
        // Only a session whose level is at least deep1 gets a time to deep focus of 900 s (15
        // minutes). Warm-up sessions leave it empty. This relies on FocusLevel comparing in order
        // of depth.
        session.timeToDeep1 = level >= FocusLevel::deep1 ? std::optional<double>(900) : std::nullopt;
        session.maxLevel = level;
        session.primaryCategory = category;
        session.primaryApp = app;
        // All of the active time goes to the one app, so the breakdown always sums to
        // activeDuration.
        session.appUsageBreakdown = {{app, double(minutes * 60)}};
        sessions << session;
    };
    worked(today, QTime(9, 20), 25, FocusLevel::deep1, AppCategory::writing, QStringLiteral("Obsidian"));
    worked(today, QTime(8, 30), 40, FocusLevel::deep2, AppCategory::coding, QStringLiteral("Visual Studio Code"));
    worked(today, QTime(7, 45), 18, FocusLevel::warmUp, AppCategory::research, QStringLiteral("Firefox"));
    // Day d lasts 35 + 5 × (d % 4) minutes at FocusLevel(1 + d % 4). Day 1 gives 40 minutes at
    // level value 2, day 3 gives 50 at 4, and day 4 gives 35 at 1. Lengths and levels cycle every
    // four days.
    for (int day = 1; day <= 11; ++day)
        worked(today.addDays(-day), QTime(9, 0), 35 + 5 * (day % 4), FocusLevel(1 + day % 4), AppCategory::coding,
               QStringLiteral("Visual Studio Code"));
    return sessions;
}

// The person's engine: the history above and a session in deep focus.
test::FakeFocusEngine *localEngine(ScreenContext &context)
{
    // Parented to the screen's owner, so the engine is deleted with the screen.
    auto *engine = new test::FakeFocusEngine(context.owner);
    // The engine's clock and the history below both read context.clock. Elapsed times and "today"
    // therefore agree with the sessions' dates.
    engine->clock.set(context.clock.now());
    engine->setSessionHistory(localHistory(context.clock));
    engine->setSessionActive(true);
    engine->setFocusLevel(FocusLevel::deep1);
    // 31 min 12 s into the session, with 14 minutes left before the next level.
    engine->setElapsedSeconds(31 * 60 + 12);
    engine->setTimeToNextLevel(14 * 60);
    engine->setEffectiveDisplay(QStringLiteral("Visual Studio Code"), AppCategory::coding);
    return engine;
}

// What the screens keep: the settings' stand-ins, the defaults, the insight cache.
struct LocalKept : QObject
{
    // The auth manager is a member, so it gets no QObject parent and dies with this object. It is
    // not loading, has no error and has no address.
    explicit LocalKept(ScreenContext &context)
        : auth(false, std::nullopt, nullptr, std::nullopt, false)
        , cache(defaults, context.clock)
        , onboarding(defaults)
    {
        // Parented to the owner, so every raw pointer handed out below stays valid as long as the
        // screen does. That includes the settings factory's capture of `kept`.
        setParent(context.owner);
    }

    StillAuthManager auth;
    // Members are built in declaration order, and cache and onboarding take `defaults` in the
    // constructor. It must stay declared above them, or they would receive an unbuilt object.
    UserDefaults defaults{makeMemoryDefaultsStorage()};
    InsightCache cache;
    OnboardingManager onboarding;
    LocalDesktop desktop;
    LocalFiles files;
    BundleInfo bundle{QString()};
};

QWidget *window(ScreenContext &context, WindowTab tab, bool onboarded, int step = 0)
{
    // Each window gets its own LocalKept, so no two screens share defaults, cache or auth state.
    auto *kept = new LocalKept(context);
    kept->onboarding.setHasCompletedOnboarding(onboarded);
    MainWindowServices services{context.clock, Scheduler::main(), kept->defaults};
    services.authManager = &kept->auth;
    services.onboardingManager = &kept->onboarding;
    services.insightCache = &kept->cache;
    // The view calls this factory later, not now. It captures `kept` by pointer and the clock by
    // reference, and both outlive the view. The nullptr slots and the two empty callbacks supply
    // nothing for the account-backed services.
    services.settingsServices = [kept, &clock = context.clock]() -> SettingsViewModel::Services {
        return {clock,
                kept->defaults,
                kept->bundle,
                kept->desktop,
                kept->files,
                nullptr,
                &kept->auth,
                nullptr,
                nullptr,
                nullptr,
                nullptr,
                [] {},
                [](QObject *, const AccountDeletionManager::ExportCompletion &) {}};
    };
    // The fake engine also serves as the focus view model, so the dashboard shows its history and
    // live session.
    services.focusViewModel = localEngine(context);
    services.appTracker = new test::FakeAppTracker(context.owner);
    auto *view = new MainWindowView(services);
    view->state()->setSelectedTab(tab);
    // The cast succeeds only when the view's face is the first-run container. The onboarded
    // screens pass step 0 anyway.
    if (auto *flow = qobject_cast<OnboardingContainerView *>(view->faceWidget())) {
        // Calls advance(0) through advance(step − 1). Step 3 makes three calls and lands on the
        // fourth step.
        for (int i = 0; i < step; ++i)
            flow->flow()->advance(i);
        // Runs the events queued by advancing, so the step shown is settled before the picture is
        // taken.
        QCoreApplication::processEvents();
    }
    return view;
}

// The popover's Insights page over the person's engine, without an AI client.
InsightsPage *insightsPage(ScreenContext &context, FocusEngineInterface *engine)
{
    // A separate LocalKept, so this page's insight cache is not shared with any window.
    auto *kept = new LocalKept(context);
    auto *page = new InsightsPage(
        new InsightsPageModel({context.clock, Scheduler::main(), &kept->cache, nullptr, true}, engine));
    // Loads at once, so the page already holds its content when captured.
    page->model().loadInsights();
    return page;
}

QWidget *popover(ScreenContext &context, Tab tab)
{
    // One engine feeds both the shell and its Insights page, so both show the same session.
    test::FakeFocusEngine *engine = localEngine(context);
    auto *popover = new MainPopoverView(MainPopoverController::Services{context.clock, Scheduler::main()}, engine,
                                        new test::FakeAppTracker(context.owner), nullptr);
    // The Insights page is installed before the tab is selected. Selecting Tab::insights then
    // shows this page.
    popover->setPage(PopoverPage::insights, insightsPage(context, engine));
    popover->controller().selectTab(tab);
    return popover;
}

} // namespace

void addLocalModeScreens(ScreenList &screens)
{
    const QSize popoverSize(MainPopoverView::kWidth, MainPopoverView::kHeight);
    screens.add(
        QStringLiteral("local-mode/popover-focus"), [](ScreenContext &context) { return popover(context, Tab::focus); },
        popoverSize, 0);
    screens.add(
        QStringLiteral("local-mode/popover-insights"),
        [](ScreenContext &context) { return popover(context, Tab::insights); }, popoverSize, 0);
    // The whole Insights page: the progress section, then the line in place of the AI texts.
    screens.add(
        QStringLiteral("local-mode/insights-page"),
        [](ScreenContext &context) { return insightsPage(context, localEngine(context)); },
        QSize(MainPopoverView::kWidth, 0), 0);
    // The factory copies tab, onboarded and step, because it is stored and can run after this call
    // has returned. Every name gets the "local-mode/" prefix.
    const auto add = [&](const char *name, WindowTab tab, bool onboarded, int step = 0) {
        screens.add(
            QStringLiteral("local-mode/%1").arg(QLatin1String(name)),
            [tab, onboarded, step](ScreenContext &context) { return window(context, tab, onboarded, step); },
            MainWindowController::kContentSize, 0);
    };
    // The fourth of six steps: the place permission, no sign-in before it.
    add("onboarding-fourth-step", WindowTab::dashboard, false, 3);
    add("dashboard", WindowTab::dashboard, true);
    add("analytics", WindowTab::analytics, true);
    add("insights", WindowTab::insights, true);
    add("friends", WindowTab::friends, true);
    add("settings", WindowTab::settings, true);
}

} // namespace tamlo::screenshots
