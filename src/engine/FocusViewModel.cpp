#include "engine/FocusViewModel.h"
#include "engine/FocusLevelRules.h"
#include "platform/Log.h"
#include "platform/NotificationNames.h"
#include "platform/Numeric.h"
#include "platform/Uuid.h"
#include "tracking/AppTracker.h"
#include "tracking/DomainCategories.h"
#include "tracking/KnownBrowsers.h"

#include <QSet>

#include <algorithm>

namespace tamlo {

namespace {

// The session history and the cloud fetch look back this many calendar days.
constexpr int kHistoryDays = 65;
constexpr int kCloudFetchLimit = 1000;

// A paused session continues when the person was active within this many seconds.
constexpr double kContinueIdleLimit = 300;

// Finalize keeps sessions of at least this many active seconds; the end at
// termination keeps only longer ones.
constexpr double kMinimumSavedSeconds = 60;

// A session is fragmented when less than this share of its wall-clock time was active.
constexpr double kFragmentedRatio = 0.7;

bool isDeep2OrDeep3(FocusLevel level)
{
    return level == FocusLevel::deep2 || level == FocusLevel::deep3;
}

bool isDeepLevel(FocusLevel level)
{
    return level == FocusLevel::deep1 || isDeep2OrDeep3(level);
}

bool isHalfWeightCategory(AppCategory category)
{
    switch (category) {
    case AppCategory::tamlo:
    case AppCategory::communication:
    case AppCategory::admin:
    case AppCategory::other:
        return true;
    default:
        return false;
    }
}

// history with the sessions of more it does not hold yet (by identifier; the copy in
// history stays), newest first.
QList<FocusSession> mergedHistory(QList<FocusSession> history, const QList<FocusSession> &more)
{
    QSet<QUuid> ids;
    for (const FocusSession &session : std::as_const(history))
        ids.insert(session.id);
    for (const FocusSession &session : more) {
        if (!ids.contains(session.id)) {
            ids.insert(session.id);
            history.append(session);
        }
    }
    sortNewestFirst(history);
    return history;
}

// Adds seconds to key's entry, a missing entry starting at 0; true when the map changed.
template <typename Key> bool addToEntry(QMap<Key, double> &map, const Key &key, double seconds)
{
    const auto it = map.find(key);
    if (it == map.end()) {
        map.insert(key, seconds);
        return true;
    }
    const double before = it.value();
    it.value() += seconds;
    return it.value() != before;
}

QString optionalText(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("nil");
}

} // namespace

FocusViewModel::FocusViewModel(Services services, std::unique_ptr<InputActivityMonitor> inputMonitor, QObject *parent)
    : FocusEngineInterface(parent)
    , m_clock(services.clock)
    , m_scheduler(services.scheduler)
    , m_store(services.store)
    , m_cloud(services.cloud)
    , m_notificationCenter(&services.notificationCenter)
    , m_inputMonitor(std::move(inputMonitor))
{
    const QDateTime now = m_clock.now();
    m_lastUserInputTime = now;
    m_lastOwnInputTime = now;
    m_lastTickTime = now;
}

FocusViewModel::~FocusViewModel()
{
    m_timer.reset();
    stopInputMonitoring();
    if (m_notificationCenter && m_userChangeToken != 0)
        m_notificationCenter->removeObserver(m_userChangeToken);
}

// ---------------------------------------------------------------------------------
// Wiring

void FocusViewModel::configure(AppTrackerInterface *appTracker, LocationCategorizationManagerInterface *locationManager,
                               WebsiteTrackingInterface *websiteTracker)
{
    const bool trackerChanged = m_appTracker != appTracker;
    const bool placesChanged = m_locationManager != locationManager;
    m_appTracker = appTracker;
    m_locationManager = locationManager;
    m_websiteTracker = websiteTracker;
    if (trackerChanged && m_isObservingActivations)
        connectActivation();
    // The place pipeline is made after the launch wiring; its verdicts count from
    // the moment it is handed over.
    if (placesChanged && m_isObservingLocations)
        observeLocationChanges();

    if (m_isConfigured)
        return;
    m_isConfigured = true;

    if (m_notificationCenter) {
        m_userChangeToken = m_notificationCenter->addObserver(
            notifications::kEffectiveUserDidChange, this,
            [this](const Notification &notification) { handleUserChange(notification); });
    }

    loadFirstHistory();
    startInputMonitoring();
    startTimer();
    observeAppActivation();

    m_scheduler.singleShot(Scheduler::Duration(0), this, [this] { observeLocationChanges(); });
}

void FocusViewModel::loadFirstHistory()
{
    // The store's current owner: the signed-in person, or the local owner while nobody
    // is signed in, whose sessions are the history then. Read on the store's worker:
    // the keyring may take long to give the key, and the engine, the tray and the
    // extension server run meanwhile.
    const qint64 epoch = m_store.authEpoch();
    m_store.loadHistory(this, [this, epoch](QList<FocusSession> loaded, std::optional<FocusSession> recovered) {
        // Another person became active meanwhile: their history was loaded for them.
        if (m_store.authEpoch() != epoch)
            return;
        TAMLO_DEBUG(QStringLiteral("[FocusViewModel] Loaded ") + QString::number(loaded.size()) +
                    (m_store.activeUserId() ? QStringLiteral(" sessions of the signed-in user")
                                            : QStringLiteral(" sessions kept on this computer")));
        if (recovered) {
            TAMLO_DEBUG(QStringLiteral("[FocusViewModel] Recovered session from checkpoint: ") +
                        uuidString(recovered->id));
            loaded.append(*recovered);
        } else if (m_sessionHistory.isEmpty()) {
            setSessionHistory(std::move(loaded)); // in file order
            return;
        }
        // Sessions that ended or were merged while the load ran stay as they are now.
        setSessionHistory(mergedHistory(m_sessionHistory, loaded));
    });
}

void FocusViewModel::startInputMonitoring()
{
    // A desktop without an idle-time source leaves idleness to application changes.
    if (m_inputMonitor && !m_isInputMonitoring)
        m_isInputMonitoring = m_inputMonitor->start();
}

void FocusViewModel::stopInputMonitoring()
{
    if (m_inputMonitor && m_isInputMonitoring)
        m_inputMonitor->stop();
    m_isInputMonitoring = false;
}

void FocusViewModel::startTimer()
{
    m_timer.reset();
    if (m_isTrackingStopped)
        return;
    m_timer = m_scheduler.schedule(seconds(1.0), true, this, [this] { tick(); });
}

void FocusViewModel::observeAppActivation()
{
    m_isObservingActivations = true;
    connectActivation();
}

void FocusViewModel::connectActivation()
{
    // The activations follow whichever tracker the engine reads.
    QObject::disconnect(m_activationConnection);
    m_activationConnection = {};
    if (m_appTracker) {
        m_activationConnection = connect(m_appTracker.data(), &AppTrackerInterface::applicationActivated, this,
                                         [this] { recordAppSwitch(); });
    }
}

void FocusViewModel::observeLocationChanges()
{
    m_isObservingLocations = true;
    for (const QMetaObject::Connection &connection : std::as_const(m_locationConnections))
        QObject::disconnect(connection);
    m_locationConnections.clear();
    if (!m_locationManager)
        return;
    LocationCategorizationManagerInterface *manager = m_locationManager.data();
    const QPointer<LocationCategorizationManagerInterface> source(manager);
    m_locationConnections.append(
        connect(manager, &LocationCategorizationManagerInterface::currentCategoryChanged, this, [this, source] {
            if (source)
                handleLocationCategoryChange(source->currentCategory());
        }));
    m_locationConnections.append(
        connect(manager, &LocationCategorizationManagerInterface::currentPlaceNameChanged, this, [this, source] {
            if (source)
                handlePlaceNameChange(source->currentPlaceName());
        }));
}

void FocusViewModel::handleLocationCategoryChange(const std::optional<LocationCategory> &category)
{
    if (!m_isSessionActive || category == m_sessionLocationCategory)
        return;
    TAMLO_DEBUG(
        QStringLiteral("📍 [FocusViewModel] Location category changed during session, updating cached location"));
    m_scheduler.singleShot(Scheduler::Duration(0), this, [this] { captureSessionLocation(); });
}

void FocusViewModel::handlePlaceNameChange(const std::optional<QString> &name)
{
    if (!m_isSessionActive || name == m_sessionLocationDisplayString)
        return;
    TAMLO_DEBUG(QStringLiteral("📍 [FocusViewModel] Place name changed during session: '") + optionalText(name) +
                QStringLiteral("'"));
    m_scheduler.singleShot(Scheduler::Duration(0), this, [this] { captureSessionLocation(); });
}

void FocusViewModel::captureSessionLocation()
{
    if (!m_locationManager) {
        setSessionLocationDisplayString(std::nullopt);
        setSessionLocationCategory(std::nullopt);
        return;
    }
    setSessionLocationDisplayString(m_locationManager->displayLocation());
    setSessionLocationCategory(m_locationManager->currentCategory());
    TAMLO_DEBUG(QStringLiteral("📍 [FocusViewModel] Captured session location: '") +
                optionalText(m_sessionLocationDisplayString) + QStringLiteral("' category: '") +
                (m_sessionLocationCategory ? rawValue(*m_sessionLocationCategory) : QStringLiteral("nil")) +
                QStringLiteral("'"));
}

void FocusViewModel::handleUserChange(const Notification &notification)
{
    std::optional<QString> newUserId;
    const QVariant value = notification.userInfo.value(QStringLiteral("newUserId"));
    if (value.typeId() == QMetaType::QString)
        newUserId = value.toString();

    m_scheduler.singleShot(Scheduler::Duration(0), this, [this, newUserId] {
        if (m_isSyncDataOnLaunchRunning) {
            TAMLO_DEBUG(QStringLiteral("[FocusViewModel] handleUserChange skipped — syncDataOnLaunch is active"));
            return;
        }
        TAMLO_DEBUG(QStringLiteral("[FocusViewModel] User changed, clearing session history"));
        setSessionHistory({});
        // The new person's sessions; after a sign-out, those kept on this computer.
        // Read on the store's worker: a new person's key may keep the keyring busy.
        const qint64 epoch = m_store.authEpoch();
        m_store.loadSessions(this, [this, epoch, newUserId](QList<FocusSession> loaded) {
            // Yet another person became active meanwhile: their own load follows.
            if (m_store.authEpoch() != epoch)
                return;
            // Sessions that ended while the file was read stay as they are now.
            setSessionHistory(m_sessionHistory.isEmpty() ? std::move(loaded) : mergedHistory(m_sessionHistory, loaded));
            TAMLO_DEBUG(QStringLiteral("[FocusViewModel] Loaded ") + QString::number(m_sessionHistory.size()) +
                        (newUserId ? QStringLiteral(" sessions for new user")
                                   : QStringLiteral(" sessions kept on this computer")));
            if (newUserId)
                m_scheduler.singleShot(Scheduler::Duration(0), this, [this] { syncSessionsForNewUser(); });
        });
    });
}

void FocusViewModel::syncSessionsForNewUser()
{
    if (!m_cloud.isAuthenticated())
        return;
    // A sign-in starts the launch sync too; when it began while the history loaded,
    // its fetch brings the same sessions, and one is enough.
    if (m_isSyncDataOnLaunchRunning) {
        TAMLO_DEBUG(QStringLiteral("[FocusViewModel] Cloud fetch left to the launch sync that is running"));
        return;
    }
    const QDateTime since = calendarDaysBefore(m_clock.now(), kHistoryDays);
    const qint64 epoch = m_store.authEpoch();
    m_cloud.fetchFocusSessions(since, kCloudFetchLimit, this, [this, epoch](const QList<FocusSession> &cloud) {
        if (cloud.isEmpty())
            return;
        // Another person became active during the fetch: these sessions are not theirs.
        if (m_store.authEpoch() != epoch) {
            TAMLO_DEBUG(QStringLiteral("[FocusViewModel] Dropping cloud sessions fetched for the previous user"));
            return;
        }
        // Merge into the history as it is now, which may have changed during the fetch;
        // where both sides hold a session, the local copy stays.
        setSessionHistory(mergedHistory(m_sessionHistory, cloud));
        m_store.mergeCloudSessions(cloud, epoch);
        TAMLO_DEBUG(QStringLiteral("[FocusViewModel] Synced ") + QString::number(cloud.size()) +
                    QStringLiteral(" sessions from cloud"));
    });
}

// ---------------------------------------------------------------------------------
// Derived values

QList<FocusSession> FocusViewModel::todaysSessions() const
{
    return sessionsOnDayOf(m_sessionHistory, m_clock.now());
}

QList<FocusSession> FocusViewModel::sessionsInPeriod(AnalyticsPeriod period) const
{
    return sessionsStartingFrom(m_sessionHistory, calendarDaysBefore(m_clock.now(), rawValue(period)));
}

// ---------------------------------------------------------------------------------
// The tick

void FocusViewModel::absorbInputActivity()
{
    if (!m_isInputMonitoring)
        return;
    // The monitor's answer replaces its previous one, even an earlier moment: a desktop
    // that tells idleness only once it has lasted a while calls the input before that
    // now, and the moment it really came once the notice arrives.
    if (const std::optional<QDateTime> input = m_inputMonitor->lastInputTime())
        m_lastUserInputTime = std::max(*input, m_lastOwnInputTime);
}

void FocusViewModel::tick()
{
    if (!m_appTracker || m_isTrackingStopped)
        return;

    const QDateTime now = m_clock.now();
    const double delta = secondsBetween(m_lastTickTime, now);
    m_lastTickTime = now;

    absorbInputActivity();
    const Activity activity = effectiveActivity();
    publishActivity(activity);
    // Measured after a change of application, which counts as input: a session that
    // the change continues is not paused again by the stillness before it (the
    // desktop's idle time may not show yet the input that made the change, or the
    // change came without input), so one return is one break.
    const bool appChanged = noteAppChangeAt(activity.app, now);
    const double idle = secondsBetween(m_lastUserInputTime, now);

    if (m_isPaused && !continuesAfterPauseAt(now, idle, appChanged))
        return;

    if (!m_sessionStartTime && m_focusLevel != FocusLevel::idle) {
        setFocusLevel(FocusLevel::idle);
        setIsSessionActive(false);
    }

    if (idle > idleLimit(activity.app) && m_sessionStartTime) {
        pauseSessionAt(now);
        return;
    }

    // A tick never counts more than 2 seconds, whatever the gap (sleep, a blocked
    // main thread, a clock change), and nothing when the clock went backwards.
    const double d = delta <= 0 ? 0 : std::min(delta, 2.0);

    if (!m_sessionStartTime)
        startSessionAt(now);

    if (shouldDowngradeAt(now))
        downgradeToWarmUpAt(now);

    const double w = countTime(activity, d);

    if (activity.category == AppCategory::leisure && isDeepLevel(m_focusLevel))
        setFocusLevel(FocusLevel::warmUp);

    // The stretch is measured before the decision: its plateau reads the stretch,
    // while the level and the countdown follow the active seconds alone.
    measureDeepStretchAt(now);
    const FocusLevelDecision decision = decideFocusLevel(m_activeSeconds, m_timeInDeep2Deep3);

    if (isDeepLevel(decision.level) && activity.category)
        countDeepWork(*activity.category, w);

    setTimeToNextLevel(decision.secondsToNextMark);
    setIsSessionActive(true);
    updateFocusLevelAt(now, decision);
    checkpointIfDueAt(now);
}

FocusViewModel::Activity FocusViewModel::effectiveActivity()
{
    // The reported site while a known browser is in front and the tab is not
    // private, the application otherwise.
    Activity activity;
    activity.app = m_appTracker->currentApp();
    const std::optional<TrackedApp> &app = activity.app;
    if (app && m_websiteTracker && knownBrowserBundleIds().contains(app->bundleIdentifier)) {
        if (const std::optional<WebsiteInfo> site = m_websiteTracker->currentWebsite(); site && !site->incognito) {
            activity.name = site->domain;
            activity.category = domainCategory(site->domain);
            activity.onSite = true;
            return activity;
        }
    }
    if (app) {
        activity.name = app->name;
        activity.category = app->category;
    }
    return activity;
}

void FocusViewModel::publishActivity(const Activity &activity)
{
    // While the program itself is in front the display keeps the previous activity.
    setIsInTamlo(activity.category == AppCategory::tamlo);
    if (!m_isInTamlo) {
        setEffectiveDisplayName(activity.name);
        setEffectiveDisplayCategory(activity.category);
    }
}

bool FocusViewModel::noteAppChangeAt(const std::optional<TrackedApp> &app, const QDateTime &now)
{
    // A change of application counts as input; a change of site does not.
    if (!app || app->bundleIdentifier.isEmpty() || app->bundleIdentifier == m_lastObservedAppID)
        return false;
    m_lastObservedAppID = app->bundleIdentifier;
    m_lastUserInputTime = now;
    m_lastOwnInputTime = now;
    return true;
}

bool FocusViewModel::continuesAfterPauseAt(const QDateTime &now, double idle, bool appChanged)
{
    if (!m_continuationWindowStart || secondsBetween(*m_continuationWindowStart, now) > continuationWindowDuration) {
        finalizePausedSessionAt(now);
        return false;
    }
    if (idle >= kContinueIdleLimit && !appChanged)
        return false;
    continueSessionAt(now);
    return true;
}

double FocusViewModel::idleLimit(const std::optional<TrackedApp> &app)
{
    // Reading, video and creative applications allow a longer stillness; the limit
    // follows the application in front, never the site.
    if (app && (app->category == AppCategory::contentCreation || app->category == AppCategory::research ||
                app->category == AppCategory::ai || isContentConsumption(app->bundleIdentifier, app->name)))
        return maxConsumptionIdleThreshold;
    return pauseAfterIdleThreshold;
}

double FocusViewModel::countTime(const Activity &activity, double seconds)
{
    const std::optional<AppCategory> &category = activity.category;
    const double weighted = category && isHalfWeightCategory(*category) ? seconds * 0.5 : seconds;

    setElapsedSeconds(m_elapsedSeconds + seconds);
    setActiveSeconds(m_activeSeconds + weighted);

    if (category && addToEntry(m_activityBreakdown, *category, seconds))
        emit currentSessionActivityBreakdownChanged();

    if (activity.name && !isSystemProcessName(*activity.name)) {
        const QString &name = *activity.name;
        if (!activity.onSite && category && !m_usageKeyCategories.contains(name))
            m_usageKeyCategories.insert(name, *category);
        if (addToEntry(m_appUsage, name, seconds))
            emit currentSessionAppUsageChanged();
    }
    return weighted;
}

void FocusViewModel::measureDeepStretchAt(const QDateTime &now)
{
    if (!isDeep2OrDeep3(m_focusLevel))
        return;
    if (!m_deep2Deep3StartTime)
        m_deep2Deep3StartTime = now;
    else
        m_timeInDeep2Deep3 = secondsBetween(*m_deep2Deep3StartTime, now);
}

void FocusViewModel::countDeepWork(AppCategory category, double weightedSeconds)
{
    m_deepCategoryTime[category] += weightedSeconds;
    double deepWork = 0;
    for (auto it = m_deepCategoryTime.cbegin(); it != m_deepCategoryTime.cend(); ++it) {
        if (isDeepWorkCategory(it.key()))
            deepWork += it.value();
    }
    setCurrentDeepWorkTotal(deepWork);
}

void FocusViewModel::checkpointIfDueAt(const QDateTime &now)
{
    if (m_activeSeconds > kMinimumSavedSeconds &&
        (!m_lastCheckpointTime || secondsBetween(*m_lastCheckpointTime, now) >= checkpointInterval)) {
        saveCheckpointAt(now);
        m_lastCheckpointTime = now;
    }
}

void FocusViewModel::startSessionAt(const QDateTime &now)
{
    m_sessionStartTime = now;
    setActiveSeconds(0);
    setElapsedSeconds(0);
    m_maxLevelReached = FocusLevel::warmUp;
    m_currentSessionFinalized = false;
    // The reset clears the manager's place first, so the capture finds none; the
    // place arrives with the manager's next verdict.
    if (m_locationManager)
        m_locationManager->resetForNewSession();
    captureSessionLocation();
    setActivityBreakdown({});
    setAppUsage({});
    m_usageKeyCategories.clear();
    setTimeToNextLevel(std::nullopt);
    setFocusLevel(FocusLevel::warmUp);
    setIsSessionActive(true);
}

void FocusViewModel::updateFocusLevelAt(const QDateTime &now, const FocusLevelDecision &decision)
{
    const FocusLevel level = decision.level;
    const bool plateau = decision.plateauEarned && !plateauShownOnDayOf(now);

    const FocusLevel old = m_focusLevel;

    if (isDeepLevel(level) && !m_deep1ReachedTime)
        setDeep1ReachedTime(now);

    if (isDeep2OrDeep3(level) && !isDeep2OrDeep3(old)) {
        m_deep2Deep3StartTime = now;
    } else if (!isDeep2OrDeep3(level) && isDeep2OrDeep3(old)) {
        if (m_deep2Deep3StartTime)
            m_timeInDeep2Deep3 += secondsBetween(*m_deep2Deep3StartTime, now);
        m_deep2Deep3StartTime.reset();
    }

    if (level != old) {
        setFocusLevel(level);
        if (rawValue(level) > rawValue(m_maxLevelReached))
            m_maxLevelReached = level;
    }

    if (plateau != m_plateau) {
        setPlateau(plateau);
        if (plateau) {
            m_lastPlateauShownDate = now;
            // The calendar day of the hint as a span of moments, so that the test
            // on every later tick needs no time-zone conversion.
            const QDate day = now.toLocalTime().date();
            m_plateauDayStart = day.startOfDay().toUTC();
            m_plateauDayEnd = day.addDays(1).startOfDay().toUTC();
        }
    }
}

bool FocusViewModel::plateauShownOnDayOf(const QDateTime &now) const
{
    return m_lastPlateauShownDate && m_plateauDayStart <= now && now < m_plateauDayEnd;
}

void FocusViewModel::recordAppSwitch()
{
    const QDateTime now = m_clock.now();
    m_appSwitchTimes.append(now);
    m_appSwitchTimes.removeIf([&](const QDateTime &at) { return secondsBetween(at, now) > distractedSwitchWindow; });
}

bool FocusViewModel::shouldDowngradeAt(const QDateTime &now) const
{
    if (m_lastDowngradeAt && secondsBetween(*m_lastDowngradeAt, now) < downgradeCooldown)
        return false;
    const auto recent = std::count_if(m_appSwitchTimes.cbegin(), m_appSwitchTimes.cend(), [&](const QDateTime &at) {
        return secondsBetween(at, now) <= distractedSwitchWindow;
    });
    return recent > distractedSwitchThreshold;
}

void FocusViewModel::downgradeToWarmUpAt(const QDateTime &now)
{
    if (m_deep2Deep3StartTime) {
        m_timeInDeep2Deep3 += secondsBetween(*m_deep2Deep3StartTime, now);
        m_deep2Deep3StartTime.reset();
    }
    setFocusLevel(FocusLevel::warmUp);
    setPlateau(false);
    m_appSwitchTimes.clear();
    m_lastDowngradeAt = now;
    TAMLO_DEBUG(QStringLiteral("⬇️ Downgraded to WarmUp (activeSeconds preserved: ") +
                QString::number(truncToInt64(m_activeSeconds)) + QStringLiteral("s)"));
}

void FocusViewModel::pauseSession()
{
    pauseSessionAt(m_clock.now());
}

void FocusViewModel::pauseSessionAt(const QDateTime &now)
{
    if (m_isPaused || !m_sessionStartTime)
        return;
    m_isPaused = true;
    m_pauseStartedAt = now;
    m_continuationWindowStart = now;
    if (m_deep2Deep3StartTime) {
        m_timeInDeep2Deep3 += secondsBetween(*m_deep2Deep3StartTime, now);
        m_deep2Deep3StartTime.reset();
    }
    setIsSessionActive(false);
    TAMLO_DEBUG(QStringLiteral("⏸️ Session paused - continuation window started"));
}

void FocusViewModel::continueSessionAt(const QDateTime &now)
{
    if (!m_isPaused || !m_pauseStartedAt)
        return;
    const double pause = secondsBetween(*m_pauseStartedAt, now);
    m_totalBreakTime += pause;
    m_sessionBreakCount += 1;
    m_isPaused = false;
    m_pauseStartedAt.reset();
    m_continuationWindowStart.reset();
    updateFocusLevelAt(now, decideFocusLevel(m_activeSeconds, m_timeInDeep2Deep3));
    if (isDeep2OrDeep3(m_focusLevel))
        m_deep2Deep3StartTime = now;
    setIsSessionActive(true);
    TAMLO_DEBUG(QStringLiteral("▶️ Session continued after ") + QString::number(truncToInt64(pause)) +
                QStringLiteral("s break (break #") + QString::number(m_sessionBreakCount) + QStringLiteral(")"));
}

void FocusViewModel::finalizePausedSessionAt(const QDateTime &now)
{
    if (!m_isPaused)
        return;
    // A session that ends by idleness ends when it was paused.
    QDateTime end;
    if (m_pauseStartedAt) {
        end = *m_pauseStartedAt;
    } else {
        TAMLO_DEBUG(QStringLiteral("⚠️ finalizePausedSession: pauseStartedAt was nil, using now"));
        end = now;
    }
    if (m_activeSeconds >= kMinimumSavedSeconds)
        saveCurrentSessionAt(end, now);
    TAMLO_DEBUG(QStringLiteral("🔚 Session finalized (continuation window expired)"));
    resetSessionState();
}

void FocusViewModel::checkContinuationWindow()
{
    const QDateTime now = m_clock.now();
    if (m_isPaused && m_continuationWindowStart &&
        secondsBetween(*m_continuationWindowStart, now) > continuationWindowDuration)
        finalizePausedSessionAt(now);
}

// ---------------------------------------------------------------------------------
// Ending and saving

void FocusViewModel::saveCurrentSessionAt(const QDateTime &end, const QDateTime &now,
                                          SessionPersistenceManagerInterface::SaveOutcome outcome)
{
    log::print(QStringLiteral("💾 [FocusViewModel] saveCurrentSession() called"));
    if (!m_sessionStartTime) {
        log::print(QStringLiteral("⚠️ [FocusViewModel] No sessionStartTime, aborting save"));
        return;
    }
    const QDateTime start = *m_sessionStartTime;

    FocusSession session;
    session.id = newUuid();
    session.startTime = start;
    // A wall clock set back during the session must not end it before it began.
    session.endTime = std::max(end, start);
    session.activeDuration = m_activeSeconds;
    if (m_deep1ReachedTime)
        session.timeToDeep1 = secondsBetween(start, *m_deep1ReachedTime);
    session.maxLevel = m_maxLevelReached;
    std::tie(session.primaryCategory, session.primaryApp) = primaryCategoryAndApp();
    if (!m_appUsage.isEmpty())
        session.appUsageBreakdown = m_appUsage;
    session.location = m_sessionLocationDisplayString;
    const double wall = secondsBetween(start, session.endTime);
    session.wasFragmented = m_sessionBreakCount == 0 && wall > 0 && m_activeSeconds / wall < kFragmentedRatio;
    session.breakTime = m_totalBreakTime;
    session.breakCount = m_sessionBreakCount;
    std::optional<QString> placeName;
    if (m_locationManager)
        placeName = m_locationManager->currentPlaceName();
    session.finalPlaceName = placeName ? placeName : m_sessionLocationDisplayString;
    if (m_sessionLocationCategory)
        session.finalCategory = rawValue(*m_sessionLocationCategory);

    log::print(QStringLiteral("📊 [FocusViewModel] Created session: ") + uuidString(session.id));
    log::print(QStringLiteral("📊 [FocusViewModel] Duration: ") + QString::number(truncToInt64(m_activeSeconds)) +
               QStringLiteral("s, Level: ") + caseName(m_maxLevelReached));
    log::print(QStringLiteral("📊 [FocusViewModel] App breakdown: ") + QString::number(m_appUsage.size()) +
               QStringLiteral(" apps"));

    QList<FocusSession> history = m_sessionHistory;
    history.append(session);
    log::print(QStringLiteral("📊 [FocusViewModel] Session history now has ") + QString::number(history.size()) +
               QStringLiteral(" sessions"));
    setSessionHistory(history);
    const QDateTime cutoff = calendarDaysBefore(now, kHistoryDays);
    history.removeIf([&](const FocusSession &s) { return s.startTime < cutoff; });
    setSessionHistory(std::move(history));

    log::print(QStringLiteral("💾 [FocusViewModel] Calling saveAndSyncSession..."));
    // The store deletes the checkpoint once the session is in its file.
    m_store.saveAndSyncSession(session, false, std::move(outcome));
    m_lastCheckpointTime.reset();

    // A program that is ending shows no banner: the handler's work over the history
    // would only hold up the quit.
    if (m_onSessionEnd && !m_isTrackingStopped)
        m_onSessionEnd(session);

    log::print(QStringLiteral("✅ [FocusViewModel] Session save complete"));
}

std::optional<QString> FocusViewModel::topUsageKey() const
{
    // The most seconds wins; on equal seconds the first key met stays. System
    // processes never enter the usage map (the tick leaves them out), so every key
    // is a candidate.
    std::optional<QString> top;
    double topSeconds = 0;
    for (auto it = m_appUsage.cbegin(); it != m_appUsage.cend(); ++it) {
        if (!top || it.value() > topSeconds) {
            top = it.key();
            topSeconds = it.value();
        }
    }
    return top;
}

std::pair<std::optional<AppCategory>, std::optional<QString>> FocusViewModel::primaryCategoryAndApp() const
{
    if (const std::optional<QString> top = topUsageKey())
        return {usageKeyCategory(*top), *top};
    if (m_appTracker) {
        if (const std::optional<TrackedApp> app = m_appTracker->currentApp())
            return {app->category, app->name};
    }
    return {std::nullopt, std::nullopt};
}

std::optional<AppCategory> FocusViewModel::categoryForUsageKey(const std::optional<QString> &key) const
{
    if (key)
        return usageKeyCategory(*key);
    if (m_appTracker) {
        if (const std::optional<TrackedApp> app = m_appTracker->currentApp())
            return app->category;
    }
    return std::nullopt;
}

AppCategory FocusViewModel::usageKeyCategory(const QString &key) const
{
    const auto inFront = m_usageKeyCategories.constFind(key);
    return categoryOrInFront(categorizeUsageKey(key),
                             inFront != m_usageKeyCategories.cend() ? std::optional(*inFront) : std::nullopt);
}

void FocusViewModel::saveCheckpointAt(const QDateTime &now)
{
    if (!m_sessionStartTime)
        return;
    std::optional<QString> top = topUsageKey();
    if (!top && m_appTracker) {
        if (const std::optional<TrackedApp> app = m_appTracker->currentApp())
            top = app->name;
    }

    SessionSnapshot checkpoint;
    checkpoint.sessionId = newUuid();
    checkpoint.startTime = *m_sessionStartTime;
    checkpoint.activeSeconds = m_activeSeconds;
    checkpoint.maxLevelReached = m_maxLevelReached;
    checkpoint.primaryCategory = categoryForUsageKey(top);
    checkpoint.primaryApp = top;
    if (!m_appUsage.isEmpty())
        checkpoint.appUsageBreakdown = m_appUsage;
    checkpoint.location = m_sessionLocationDisplayString;
    checkpoint.deep1ReachedTime = m_deep1ReachedTime;
    checkpoint.checkpointTime = now;
    checkpoint.isPaused = m_isPaused;
    checkpoint.pauseStartedAt = m_pauseStartedAt;
    checkpoint.continuationWindowStart = m_continuationWindowStart;
    checkpoint.totalBreakTime = m_totalBreakTime;
    checkpoint.breakCount = m_sessionBreakCount;
    m_store.saveCheckpoint(checkpoint);
}

void FocusViewModel::endCurrentSessionIfActive()
{
    const QDateTime now = m_clock.now();
    log::print(QStringLiteral("🔔 [FocusViewModel] endCurrentSessionIfActive() called"));
    log::print(QStringLiteral("🔔 [FocusViewModel] sessionStartTime: ") +
               (m_sessionStartTime ? log::describe(*m_sessionStartTime) : QStringLiteral("nil")));
    log::print(QStringLiteral("🔔 [FocusViewModel] currentSessionFinalized: ") +
               (m_currentSessionFinalized ? QStringLiteral("true") : QStringLiteral("false")));
    log::print(QStringLiteral("🔔 [FocusViewModel] activeSeconds: ") + log::describe(m_activeSeconds));

    if (!m_sessionStartTime || m_currentSessionFinalized || m_activeSeconds <= kMinimumSavedSeconds) {
        log::print(QStringLiteral("⚠️ [FocusViewModel] Skipping save: no session, already finalized, or < 60s"));
        return;
    }
    log::print(QStringLiteral("✅ [FocusViewModel] Session qualifies for save, finalizing..."));
    m_currentSessionFinalized = true;
    // What became of it is said once the store knows.
    saveCurrentSessionAt(now, now, [](SessionPersistenceManagerInterface::SaveResult result, const QString &problem) {
        switch (result) {
        case SessionPersistenceManagerInterface::SaveResult::saved:
            log::print(QStringLiteral("✅ [FocusViewModel] Session ended and saved"));
            break;
        case SessionPersistenceManagerInterface::SaveResult::keptSealed:
            log::print(QStringLiteral("⚠️ [FocusViewModel] Session ended and kept sealed until the session key can "
                                      "be had (") +
                       problem + u')');
            break;
        case SessionPersistenceManagerInterface::SaveResult::notSaved:
            log::print(QStringLiteral("❌ [FocusViewModel] Session ended but not saved (") + problem + u')');
            break;
        }
    });

    // The program is about to stop: only what a second call would test is reset.
    m_sessionStartTime.reset();
    setActiveSeconds(0);
    setElapsedSeconds(0);
    setIsSessionActive(false);
    setPlateau(false);
    setFocusLevel(FocusLevel::idle);
    m_deep2Deep3StartTime.reset();
    m_timeInDeep2Deep3 = 0;
    setDeep1ReachedTime(std::nullopt);
    m_maxLevelReached = FocusLevel::idle;
}

void FocusViewModel::stopTracking()
{
    // The quit waits for the network after the save; a tick meanwhile would start a
    // session and tell friends "focusing" while the program goes.
    m_isTrackingStopped = true;
    m_timer.reset();
}

void FocusViewModel::resetSessionState()
{
    m_sessionStartTime.reset();
    setActiveSeconds(0);
    setElapsedSeconds(0);
    setIsSessionActive(false);
    setPlateau(false);
    setFocusLevel(FocusLevel::idle);
    m_deep2Deep3StartTime.reset();
    setActivityBreakdown({});
    setAppUsage({});
    m_usageKeyCategories.clear();
    setTimeToNextLevel(std::nullopt);
    m_timeInDeep2Deep3 = 0;
    setDeep1ReachedTime(std::nullopt);
    m_maxLevelReached = FocusLevel::idle;
    m_deepCategoryTime.clear();
    setCurrentDeepWorkTotal(0);
    m_currentSessionFinalized = false;
    m_totalBreakTime = 0;
    m_sessionBreakCount = 0;
    m_isPaused = false;
    m_pauseStartedAt.reset();
    m_continuationWindowStart.reset();
}

// ---------------------------------------------------------------------------------
// Remembered lookups

AppCategory FocusViewModel::domainCategory(const QString &domain)
{
    if (!m_domainMemo.valid || m_domainMemo.domain != domain) {
        m_domainMemo = DomainMemo{domain, categorizeDomain(domain), true};
    }
    return m_domainMemo.category;
}

bool FocusViewModel::isSystemProcessName(const QString &name)
{
    if (!m_systemProcessMemo.valid || m_systemProcessMemo.name != name)
        m_systemProcessMemo = SystemProcessMemo{name, isSystemProcess(name), true};
    return m_systemProcessMemo.result;
}

bool FocusViewModel::isContentConsumption(const QString &bundleId, const QString &name)
{
    if (!m_consumptionMemo.valid || m_consumptionMemo.bundleId != bundleId || m_consumptionMemo.name != name) {
        m_consumptionMemo = ConsumptionMemo{bundleId, name, AppTracker::isContentConsumptionApp(bundleId, name), true};
    }
    return m_consumptionMemo.result;
}

// ---------------------------------------------------------------------------------
// Published history

void FocusViewModel::setSessionHistory(QList<FocusSession> sessions)
{
    publish(m_sessionHistory, std::move(sessions), &FocusViewModel::sessionHistoryChanged);
}

} // namespace tamlo

#include "moc_FocusViewModel.cpp"
