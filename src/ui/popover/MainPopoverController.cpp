/*
 * Keeps the popover's state and turns its services' signals into its own: the constructor connects
 * the engine, the place source, the banner manager, today's summary and the app tracker, and
 * registers an observer for the regeneration request that the destructor removes. appear()
 * refreshes today's summary and yesterday's score, installs the session-end handler again and
 * starts a repeating one-second task that drives timerTick() until disappear() drops it. Today's
 * history is cached and rebuilt lazily. The pager's heights feed the scroll lock through the plain
 * rules of MainPopoverRules, and the place button turns the row's action into a permission
 * request, the desktop's settings or the help text.
 */
#include "ui/popover/MainPopoverController.h"

#include "engine/FocusEngineInterface.h"
#include "engine/SessionFigures.h"
#include "insights/NotificationManager.h"
#include "platform/Clock.h"
#include "platform/LocationSettings.h"
#include "platform/Scheduler.h"
#include "tracking/AppTrackerInterface.h"

namespace tamlo {

const QString MainPopoverController::kClearAndRegenerateInsights = QStringLiteral("ClearAndRegenerateInsights");

MainPopoverController::MainPopoverController(Services services, FocusEngineInterface *viewModel,
                                             AppTrackerInterface *appTracker, PopoverPlaceSource *places,
                                             QObject *parent)
    : QObject(parent)
    , m_clock(services.clock)
    , m_scheduler(services.scheduler)
    , m_notificationManager(services.notificationManager)
    , m_notificationCenter(services.notificationCenter)
    , m_locationSettings(services.locationSettings)
    , m_viewModel(viewModel)
    , m_appTracker(appTracker)
    , m_places(places)
    , m_dailySummary(services.clock)
    , m_focusScoreService(services.clock)
    , m_timeUpdate(services.clock.now())
{
    if (viewModel) {
        // Nothing is emitted here; clearing the cache only makes the next todaysHistory() call
        // rebuild it from the new history.
        connect(viewModel, &FocusEngineInterface::sessionHistoryChanged, this, [this] { m_todaysHistory.reset(); });
        connect(viewModel, &FocusEngineInterface::focusLevelChanged, this, &MainPopoverController::focusStateChanged);
        // Level and plateau share one signal, so listeners read both again on either change.
        connect(viewModel, &FocusEngineInterface::plateauChanged, this, &MainPopoverController::focusStateChanged);
    }
    if (places)
        connect(places, &PopoverPlaceSource::changed, this, &MainPopoverController::placeChanged);
    if (m_notificationManager) {
        connect(m_notificationManager, &NotificationManager::currentNotificationChanged, this,
                &MainPopoverController::extrasChanged);
        connect(m_notificationManager, &NotificationManager::isVisibleChanged, this,
                &MainPopoverController::extrasChanged);
        connect(m_notificationManager, &NotificationManager::currentExperimentChanged, this,
                &MainPopoverController::extrasChanged);
    }
    connect(&m_dailySummary, &DailySummaryViewModel::summaryChanged, this, &MainPopoverController::extrasChanged);
    // A newly tracked application changes today's summary; counted only while shown.
    if (appTracker) {
        // While hidden the tick is off and changes are ignored here; appear() takes a fresh count
        // and refreshes the summary itself, so nothing tracked meanwhile is lost.
        connect(appTracker, &AppTrackerInterface::trackedAppsChanged, this, [this] {
            const int count = m_appTracker ? int(m_appTracker->trackedApps().size()) : 0;
            if (isTicking() && count != m_trackedAppCount) {
                m_trackedAppCount = count;
                refreshDailySummary();
            }
        });
    }
    if (m_notificationCenter) {
        // The token is kept so the destructor removes exactly this observer. m_regenerateInsights
        // is read at each post, so a function set after construction still runs.
        m_regenerateObserver =
            m_notificationCenter->addObserver(kClearAndRegenerateInsights, this, [this](const Notification &) {
                if (m_regenerateInsights)
                    m_regenerateInsights();
            });
    }
}

MainPopoverController::~MainPopoverController()
{
    if (m_notificationCenter)
        m_notificationCenter->removeObserver(m_regenerateObserver);
}

// ---------------------------------------------------------------------------------
// Tabs and pager

void MainPopoverController::selectTab(Tab tab)
{
    // Selecting the tab already shown emits nothing.
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    // Back on Focus, the visible height is the one measured when the pager was last laid out.
    if (tab == Tab::focus)
        m_focusViewportHeight = m_lastViewportHeight;
    // Both signals go out on every change, because the scroll lock depends on the tab even when no
    // height moved.
    emit selectedTabChanged();
    emit scrollLockChanged();
}

void MainPopoverController::reportContentHeight(double height)
{
    // Measurements on other tabs are dropped, as are changes of a point or less: with 300 stored,
    // 300.6 keeps 300 and emits nothing, while 302 is stored and emitted.
    if (m_selectedTab != Tab::focus || !keepsContentHeight(m_focusContentHeight, height))
        return;
    m_focusContentHeight = height;
    emit scrollLockChanged();
}

void MainPopoverController::reportViewportHeight(double height)
{
    // Stored before the tab check, so selectTab(Tab::focus) can take a height measured while
    // another tab was shown.
    m_lastViewportHeight = height;
    if (m_selectedTab != Tab::focus || height == m_focusViewportHeight)
        return;
    m_focusViewportHeight = height;
    emit scrollLockChanged();
}

bool MainPopoverController::isScrollLocked() const
{
    // Qualified with tamlo:: because this member's own name would otherwise hide the free rule.
    return tamlo::isScrollLocked(m_selectedTab, m_focusContentHeight, m_focusViewportHeight);
}

PopoverExtras MainPopoverController::extras() const
{
    PopoverExtras extras;
    extras.hasSummary = m_dailySummary.summary().has_value();
    // Without a banner manager both flags stay false, so only the summary can raise the insets.
    if (m_notificationManager) {
        extras.hasNotification = m_notificationManager->currentNotification().has_value();
        extras.hasExperiment = m_notificationManager->currentExperiment().has_value();
    }
    return extras;
}

int MainPopoverController::pageBottomInset() const
{
    return tamlo::pageBottomInset(m_selectedTab, extras());
}

// ---------------------------------------------------------------------------------
// Today's figures

const TodaysHistory &MainPopoverController::todaysHistory()
{
    const QDateTime now = m_clock.now();
    // Rebuilt when there is no cache or the cached day is not today's local date, so the first
    // call after midnight recomputes even with an unchanged history; without an engine it is built
    // from an empty list.
    if (!m_todaysHistory || m_todaysHistory->day != now.toLocalTime().date())
        m_todaysHistory =
            tamlo::todaysHistory(m_viewModel ? m_viewModel->sessionHistory() : QList<FocusSession>(), now);
    return *m_todaysHistory;
}

std::optional<TodaysSummaryFigures> MainPopoverController::todaysFigures()
{
    const std::optional<DailySummary> &summary = m_dailySummary.summary();
    // No figures at all until today's summary exists, even while a session runs.
    if (!summary)
        return std::nullopt;
    LiveFocus live;
    live.totalFocusTime = summary->totalFocusTime;
    if (m_viewModel) {
        // A value here marks running deep work; its seconds become the live deep-work total, and 0
        // stands in the sum otherwise.
        const std::optional<double> deep = runningDeepWorkSeconds(*m_viewModel);
        live.isSessionActive = m_viewModel->isSessionActive();
        live.isInDeepFocus = deep.has_value();
        live.currentDeepWorkTotal = deep.value_or(0);
    }
    // todaysHistory() may rebuild the cache on this call.
    return todaysSummaryFigures(todaysHistory(), live);
}

// ---------------------------------------------------------------------------------
// The place row

PlaceRowPresentation MainPopoverController::placeRow() const
{
    // Without a place source the row is the notDetermined permission button, so a press asks for
    // permission through nothing and does nothing.
    if (!m_places)
        return placeItem(LocationAuthorizationStatus::notDetermined, std::nullopt, false);
    return placeItem(m_places->authorizationStatus(), m_places->displayLocation(), m_places->isBusy());
}

void MainPopoverController::pressPlaceButton()
{
    const std::optional<PermissionAction> action = placeRow().action;
    // Named, unknown and detecting rows carry no action, so pressing them does nothing.
    if (!action)
        return;
    if (*action == PermissionAction::openLocationSettings) {
        // The help appears when no settings object was given or open() returns false; a successful
        // open leaves the help as it was.
        if (!m_locationSettings || !m_locationSettings->open())
            setShowsLocationHelp(true);
        return;
    }
    if (m_places)
        m_places->requestPermission();
}

void MainPopoverController::dismissLocationHelp()
{
    setShowsLocationHelp(false);
}

void MainPopoverController::setShowsLocationHelp(bool shown)
{
    // Setting the same value again emits nothing.
    if (m_showsLocationHelp == shown)
        return;
    m_showsLocationHelp = shown;
    emit locationHelpChanged();
}

// ---------------------------------------------------------------------------------
// Lifecycle

void MainPopoverController::refreshDailySummary()
{
    // Needs both the tracker and the engine; with either gone the summary keeps its last value.
    if (m_appTracker && m_viewModel)
        m_dailySummary.calculateSummary(*m_appTracker, *m_viewModel);
}

void MainPopoverController::appear()
{
    refreshDailySummary();
    // The score service is given the engine before calculateYesterdayScore() runs.
    m_focusScoreService.setViewModel(m_viewModel);
    m_focusScoreService.calculateYesterdayScore();
    // Each appearance hands the engine a handler bound to this controller's score service.
    if (m_viewModel)
        installSessionEndHandler(*m_viewModel, m_notificationManager, &m_focusScoreService);
    // A pending suggestion is kept.
    if (m_notificationManager && m_viewModel && !m_notificationManager->currentExperiment()) {
        // The manager is asked only when no suggestion is pending, and a suggestion is set only
        // when one is generated.
        if (std::optional<ExperimentSuggestion> suggestion =
                m_notificationManager->generateExperimentSuggestion(m_viewModel->sessionHistory()))
            m_notificationManager->setCurrentExperiment(std::move(suggestion));
    }
    // The baseline against which trackedAppsChanged compares while shown.
    m_trackedAppCount = m_appTracker ? int(m_appTracker->trackedApps().size()) : 0;
    // A second appear() without disappear() keeps the running task instead of scheduling another.
    if (!m_tick)
        m_tick = m_scheduler.schedule(seconds(1), true, this, [this] { timerTick(); });
    // What a closed popover did not follow: the place pipeline and the clock.
    m_timeUpdate = m_clock.now();
    emit timeUpdated();
}

void MainPopoverController::disappear()
{
    // Destroying the task stops the tick, and isTicking() turns false.
    m_tick.reset();
}

void MainPopoverController::timerTick()
{
    // Order: time stamp, summary, reminder, then one timeUpdated so listeners see all three
    // together.
    m_timeUpdate = m_clock.now();
    refreshDailySummary();
    if (m_notificationManager && m_viewModel)
        m_notificationManager->checkGentleReminder(*m_viewModel);
    emit timeUpdated();
}

void MainPopoverController::installSessionEndHandler(FocusEngineInterface &engine,
                                                     NotificationManager *notificationManager,
                                                     FocusScoreService *scoreService)
{
    // The engine keeps this closure, so it holds only weak pointers and may outlive the manager,
    // the engine or the score service.
    engine.setOnSessionEnd([notificationManager = QPointer<NotificationManager>(notificationManager),
                            viewModel = QPointer<FocusEngineInterface>(&engine),
                            scoreService = QPointer<FocusScoreService>(scoreService)](const FocusSession &session) {
        handleSessionEnd(notificationManager, viewModel, scoreService, session);
    });
}

void MainPopoverController::handleSessionEnd(const QPointer<NotificationManager> &notificationManager,
                                             const QPointer<FocusEngineInterface> &viewModel,
                                             const QPointer<FocusScoreService> &scoreService,
                                             const FocusSession &session)
{
    // A missing score service is allowed; a missing banner manager or engine ends the call.
    if (!notificationManager || !viewModel)
        return;
    // The history is read once and shared by the banners and the suggestion.
    const QList<FocusSession> history = viewModel->sessionHistory();
    notificationManager->onSessionEnded(session, history);
    // A new suggestion replaces a pending one.
    if (std::optional<ExperimentSuggestion> suggestion = notificationManager->generateExperimentSuggestion(history))
        notificationManager->setCurrentExperiment(std::move(suggestion));
    if (scoreService)
        scoreService->calculateYesterdayScore();
}

} // namespace tamlo

#include "moc_MainPopoverController.cpp"
