#pragma once

#include "engine/FocusEngineInterface.h"
#include "engine/SessionFetchInterface.h"
#include "engine/SessionPersistenceManagerInterface.h"
#include "engine/SessionSnapshot.h"
#include "location/LocationCategorizationManagerInterface.h"
#include "platform/Clock.h"
#include "platform/InputActivityMonitor.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "tracking/AppTrackerInterface.h"
#include "tracking/WebsiteTrackingInterface.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace tamlo {

struct FocusLevelDecision;

// The focus engine. Once a second it looks at the application in front, the site a
// browser reported and how long ago the keyboard or mouse was used, and from that
// starts a focus session, adds weighted active time, moves the session through the
// focus levels, pauses it when the person goes idle, continues it when they come
// back within the continuation window, ends and saves it when they do not, and
// checkpoints it every 30 seconds. Nothing is started or stopped by hand.
//
// Main thread only. Time comes from the Clock, the one-second timer from the
// Scheduler; the store, the cloud and the desktop's input activity come through
// their seams.
class FocusViewModel final : public FocusEngineInterface
{
    Q_OBJECT
public:
    struct Services
    {
        const Clock &clock;
        Scheduler &scheduler;
        SessionPersistenceManagerInterface &store;
        SessionFetchInterface &cloud;
        // Where "AuthManager.effectiveUserDidChange" is observed.
        NotificationCenter &notificationCenter;
    };

    // Tuning constants, in seconds unless stated.
    static constexpr double checkpointInterval = 30;
    static constexpr double pauseAfterIdleThreshold = 600;
    static constexpr double continuationWindowDuration = 900;
    static constexpr double downgradeCooldown = 90;
    static constexpr double maxConsumptionIdleThreshold = 1200;
    static constexpr int distractedSwitchThreshold = 6; // activations
    static constexpr double distractedSwitchWindow = 60;

    // Starts nothing. Without an input monitor, idleness is measured from the last
    // change of the application in front alone.
    explicit FocusViewModel(Services services, std::unique_ptr<InputActivityMonitor> inputMonitor = nullptr,
                            QObject *parent = nullptr);
    ~FocusViewModel() override;

    // --- FocusEngineInterface ----------------------------------------------------
    QList<FocusSession> sessionHistory() const override { return m_sessionHistory; }
    bool isSessionActive() const override { return m_isSessionActive; }
    double elapsedSeconds() const override { return m_elapsedSeconds; }
    double activeSeconds() const override { return m_activeSeconds; }
    FocusLevel focusLevel() const override { return m_focusLevel; }
    bool plateau() const override { return m_plateau; }
    std::optional<QDateTime> deep1ReachedTime() const override { return m_deep1ReachedTime; }
    double currentDeepWorkTotal() const override { return m_currentDeepWorkTotal; }
    QMap<AppCategory, double> currentSessionActivityBreakdown() const override { return m_activityBreakdown; }
    QMap<QString, double> currentSessionAppUsage() const override { return m_appUsage; }
    std::optional<double> timeToNextLevel() const override { return m_timeToNextLevel; }
    std::optional<QString> effectiveDisplayName() const override { return m_effectiveDisplayName; }
    std::optional<AppCategory> effectiveDisplayCategory() const override { return m_effectiveDisplayCategory; }
    bool isInTamlo() const override { return m_isInTamlo; }
    std::optional<QString> sessionLocationDisplayString() const override { return m_sessionLocationDisplayString; }
    std::optional<LocationCategory> sessionLocationCategory() const override { return m_sessionLocationCategory; }

    QList<FocusSession> todaysSessions() const override;
    QList<FocusSession> sessionsInPeriod(AnalyticsPeriod period) const override;

    void setSessionHistory(QList<FocusSession> sessions) override;
    bool isSyncDataOnLaunchRunning() const override { return m_isSyncDataOnLaunchRunning; }
    void setSyncDataOnLaunchRunning(bool running) override { m_isSyncDataOnLaunchRunning = running; }
    void setOnSessionEnd(SessionEndHandler handler) override { m_onSessionEnd = std::move(handler); }

    void pauseSession() override;
    void checkContinuationWindow() override;
    void endCurrentSessionIfActive() override;
    void stopTracking() override;
    bool isTrackingStopped() const { return m_isTrackingStopped; }

    // --- Wiring ------------------------------------------------------------------

    // Stores the three sources on every call (each may be absent); a place pipeline
    // handed over in a later call is subscribed to from then on. The first call
    // also observes changes of the signed-in person, loads the history of the store's
    // current owner (the local owner while nobody is signed in) and a session rebuilt
    // from its checkpoint without waiting for them (the history follows once read),
    // starts input monitoring, the one-second timer and the
    // activation observer, and, on the next turn of the event loop, subscribes to the
    // place pipeline.
    void configure(AppTrackerInterface *appTracker, LocationCategorizationManagerInterface *locationManager,
                   WebsiteTrackingInterface *websiteTracker);
    bool isConfigured() const { return m_isConfigured; }

    // One step of the state machine; the one-second timer calls it, tests and the
    // benchmark call it directly. Nothing once tracking has stopped.
    void tick();

    // --- Internal state, read by tests and diagnostics ------------------------------

    std::optional<QDateTime> sessionStartTime() const override { return m_sessionStartTime; }
    FocusLevel maxLevelReached() const { return m_maxLevelReached; }
    std::optional<QDateTime> deep2Deep3StartTime() const { return m_deep2Deep3StartTime; }
    double timeInDeep2Deep3() const { return m_timeInDeep2Deep3; }
    std::optional<QDateTime> lastPlateauShownDate() const { return m_lastPlateauShownDate; }
    QMap<AppCategory, double> deepCategoryTime() const { return m_deepCategoryTime; }
    bool currentSessionFinalized() const { return m_currentSessionFinalized; }
    std::optional<QDateTime> lastCheckpointTime() const { return m_lastCheckpointTime; }
    QDateTime lastUserInputTime() const { return m_lastUserInputTime; }
    QDateTime lastTickTime() const { return m_lastTickTime; }
    QString lastObservedAppID() const { return m_lastObservedAppID; }
    bool isPaused() const { return m_isPaused; }
    std::optional<QDateTime> pauseStartedAt() const { return m_pauseStartedAt; }
    std::optional<QDateTime> continuationWindowStart() const { return m_continuationWindowStart; }
    double totalBreakTime() const { return m_totalBreakTime; }
    int sessionBreakCount() const { return m_sessionBreakCount; }
    std::optional<QDateTime> lastDowngradeAt() const { return m_lastDowngradeAt; }
    QList<QDateTime> appSwitchTimes() const { return m_appSwitchTimes; }
    bool isTimerRunning() const { return m_timer && m_timer->isActive(); }
    bool isInputMonitoring() const { return m_isInputMonitoring; }

private:
    // Each operation reads the clock once; the steps it runs share that moment.
    void pauseSessionAt(const QDateTime &now);
    void continueSessionAt(const QDateTime &now);
    void finalizePausedSessionAt(const QDateTime &now);
    bool shouldDowngradeAt(const QDateTime &now) const;
    void downgradeToWarmUpAt(const QDateTime &now);
    // Re-levels the session by the rules' decision for its current active seconds.
    void updateFocusLevelAt(const QDateTime &now, const FocusLevelDecision &decision);
    bool plateauShownOnDayOf(const QDateTime &now) const;
    void startSessionAt(const QDateTime &now);
    void saveCurrentSessionAt(const QDateTime &end, const QDateTime &now,
                              SessionPersistenceManagerInterface::SaveOutcome outcome = {});
    void saveCheckpointAt(const QDateTime &now);
    void recordAppSwitch();
    void resetSessionState();

    // The steps of a tick.
    struct Activity
    {
        std::optional<TrackedApp> app; // in front
        std::optional<QString> name;   // the usage key: the application's name or the site's domain
        std::optional<AppCategory> category;
        bool onSite = false;
    };
    Activity effectiveActivity();
    void publishActivity(const Activity &activity);
    // A change of the application in front counts as input; true on such a change.
    bool noteAppChangeAt(const std::optional<TrackedApp> &app, const QDateTime &now);
    // A paused session ends once its continuation window is over and continues on
    // recent input or a change of application; false while it stays paused or ended.
    bool continuesAfterPauseAt(const QDateTime &now, double idle, bool appChanged);
    double idleLimit(const std::optional<TrackedApp> &app);
    // Adds the tick's seconds to the session; returns them weighted.
    double countTime(const Activity &activity, double seconds);
    void measureDeepStretchAt(const QDateTime &now);
    void countDeepWork(AppCategory category, double weightedSeconds);
    void checkpointIfDueAt(const QDateTime &now);
    std::pair<std::optional<AppCategory>, std::optional<QString>> primaryCategoryAndApp() const;
    std::optional<AppCategory> categoryForUsageKey(const std::optional<QString> &key) const;
    // A usage key's category: the rules', else (when they say Other) the one its
    // application had in front.
    AppCategory usageKeyCategory(const QString &key) const;

    // Inputs.
    void handleUserChange(const Notification &notification);
    void loadFirstHistory();
    void syncSessionsForNewUser();
    void startInputMonitoring();
    void stopInputMonitoring();
    void startTimer();
    void observeAppActivation();
    void observeLocationChanges();
    void handleLocationCategoryChange(const std::optional<LocationCategory> &category);
    void handlePlaceNameChange(const std::optional<QString> &name);
    void captureSessionLocation();
    void absorbInputActivity();
    void connectActivation();
    std::optional<QString> topUsageKey() const;

    // Pure lookups remembered for the last key, so that a steady tick allocates nothing.
    AppCategory domainCategory(const QString &domain);
    bool isSystemProcessName(const QString &name);
    bool isContentConsumption(const QString &bundleId, const QString &name);

    // Published setters: each emits its signal when the value changes.
    void setIsSessionActive(bool value) { publish(m_isSessionActive, value, &FocusViewModel::isSessionActiveChanged); }
    void setElapsedSeconds(double value) { publish(m_elapsedSeconds, value, &FocusViewModel::elapsedSecondsChanged); }
    void setActiveSeconds(double value) { publish(m_activeSeconds, value, &FocusViewModel::activeSecondsChanged); }
    void setFocusLevel(FocusLevel level) { publish(m_focusLevel, level, &FocusViewModel::focusLevelChanged); }
    void setPlateau(bool value) { publish(m_plateau, value, &FocusViewModel::plateauChanged); }
    void setDeep1ReachedTime(std::optional<QDateTime> value)
    {
        publish(m_deep1ReachedTime, std::move(value), &FocusViewModel::deep1ReachedTimeChanged);
    }
    void setCurrentDeepWorkTotal(double value)
    {
        publish(m_currentDeepWorkTotal, value, &FocusViewModel::currentDeepWorkTotalChanged);
    }
    void setActivityBreakdown(QMap<AppCategory, double> value)
    {
        publish(m_activityBreakdown, std::move(value), &FocusViewModel::currentSessionActivityBreakdownChanged);
    }
    void setAppUsage(QMap<QString, double> value)
    {
        publish(m_appUsage, std::move(value), &FocusViewModel::currentSessionAppUsageChanged);
    }
    void setTimeToNextLevel(std::optional<double> value)
    {
        publish(m_timeToNextLevel, value, &FocusViewModel::timeToNextLevelChanged);
    }
    void setEffectiveDisplayName(const std::optional<QString> &value)
    {
        publish(m_effectiveDisplayName, value, &FocusViewModel::effectiveDisplayNameChanged);
    }
    void setEffectiveDisplayCategory(std::optional<AppCategory> value)
    {
        publish(m_effectiveDisplayCategory, value, &FocusViewModel::effectiveDisplayCategoryChanged);
    }
    void setIsInTamlo(bool value) { publish(m_isInTamlo, value, &FocusViewModel::isInTamloChanged); }
    void setSessionLocationDisplayString(std::optional<QString> value)
    {
        publish(m_sessionLocationDisplayString, std::move(value), &FocusViewModel::sessionLocationDisplayStringChanged);
    }
    void setSessionLocationCategory(std::optional<LocationCategory> value)
    {
        publish(m_sessionLocationCategory, value, &FocusViewModel::sessionLocationCategoryChanged);
    }

    const Clock &m_clock;
    Scheduler &m_scheduler;
    SessionPersistenceManagerInterface &m_store;
    SessionFetchInterface &m_cloud;
    QPointer<NotificationCenter> m_notificationCenter;
    NotificationCenter::Token m_userChangeToken = 0;

    // Published state.
    bool m_isSessionActive = false;
    double m_elapsedSeconds = 0;
    FocusLevel m_focusLevel = FocusLevel::idle;
    bool m_plateau = false;
    std::optional<QDateTime> m_deep1ReachedTime;
    double m_currentDeepWorkTotal = 0;
    QList<FocusSession> m_sessionHistory;
    QMap<AppCategory, double> m_activityBreakdown;
    QMap<QString, double> m_appUsage;
    // The category each application key of the usage map had in front (found with
    // its desktop id, which the key, a name, no longer carries).
    QHash<QString, AppCategory> m_usageKeyCategories;
    std::optional<double> m_timeToNextLevel;
    std::optional<QString> m_effectiveDisplayName;
    std::optional<AppCategory> m_effectiveDisplayCategory;
    bool m_isInTamlo = false;
    std::optional<QString> m_sessionLocationDisplayString;
    std::optional<LocationCategory> m_sessionLocationCategory;

    // Sources.
    QPointer<AppTrackerInterface> m_appTracker;
    QPointer<LocationCategorizationManagerInterface> m_locationManager;
    QPointer<WebsiteTrackingInterface> m_websiteTracker;
    std::unique_ptr<InputActivityMonitor> m_inputMonitor;
    bool m_isInputMonitoring = false;
    std::unique_ptr<ScheduledTask> m_timer;
    bool m_isTrackingStopped = false;
    bool m_isObservingActivations = false;
    QMetaObject::Connection m_activationConnection;
    QList<QMetaObject::Connection> m_locationConnections;
    bool m_isObservingLocations = false;

    // The running session.
    std::optional<QDateTime> m_sessionStartTime;
    double m_activeSeconds = 0;
    FocusLevel m_maxLevelReached = FocusLevel::idle;
    std::optional<QDateTime> m_deep2Deep3StartTime;
    double m_timeInDeep2Deep3 = 0;
    std::optional<QDateTime> m_lastPlateauShownDate;
    QDateTime m_plateauDayStart; // local midnight of that day, and of the day after
    QDateTime m_plateauDayEnd;
    QMap<AppCategory, double> m_deepCategoryTime;
    bool m_isSyncDataOnLaunchRunning = false;
    bool m_isConfigured = false;
    SessionEndHandler m_onSessionEnd;
    bool m_currentSessionFinalized = false;
    std::optional<QDateTime> m_lastCheckpointTime;
    QDateTime m_lastUserInputTime;
    // The latest input the engine knows of itself (its start, a change of
    // application); the monitor's answers never move the last input before it.
    QDateTime m_lastOwnInputTime;
    QDateTime m_lastTickTime;
    QString m_lastObservedAppID;
    bool m_isPaused = false;
    std::optional<QDateTime> m_pauseStartedAt;
    std::optional<QDateTime> m_continuationWindowStart;
    double m_totalBreakTime = 0;
    int m_sessionBreakCount = 0;
    std::optional<QDateTime> m_lastDowngradeAt;
    QList<QDateTime> m_appSwitchTimes;

    struct DomainMemo
    {
        QString domain;
        AppCategory category = AppCategory::other;
        bool valid = false;
    } m_domainMemo;
    struct SystemProcessMemo
    {
        QString name;
        bool result = false;
        bool valid = false;
    } m_systemProcessMemo;
    struct ConsumptionMemo
    {
        QString bundleId;
        QString name;
        bool result = false;
        bool valid = false;
    } m_consumptionMemo;
};

} // namespace tamlo
