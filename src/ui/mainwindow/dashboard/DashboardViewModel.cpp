/*
 * Gathers the dashboard's services and turns their signals into its own, keeping today's summary,
 * timeline, yesterday's score and the social state it reads. Every value the engine publishes is
 * forwarded as changed, but heavier work (recomputing today, syncing social state) runs only while
 * m_onScreen is set. appear sets that flag, points the score service at the engine and computes
 * everything once; disappear clears it and cancels any pending clock refresh. Social service
 * changes queue a sync that copies group and activity state into one DashboardSocialState and
 * emits socialStateChanged, friendsPanelChanged and changed.
 */
#include "ui/mainwindow/dashboard/DashboardViewModel.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "ui/friends/FriendProfileActions.h"
#include "ui/mainwindow/dashboard/DashboardRules.h"

#include <QMetaObject>

namespace tamlo {

// The initialisers read m_services after the move, never the moved-from parameter; m_clockRefresh
// calls refreshToday on kClockRefreshInterval through the shared clock and scheduler.
DashboardViewModel::DashboardViewModel(DashboardServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_summary(m_services.clock)
    , m_score(m_services.clock)
    , m_clockRefresh(m_services.clock, m_services.scheduler, kClockRefreshInterval, this, [this] { refreshToday(); })
    , m_expandedSession(new SessionExpansion(this))
{
    connect(&m_summary, &DailySummaryViewModel::summaryChanged, this, &DashboardViewModel::summaryChanged);
    connect(&m_score, &FocusScoreService::currentScoreChanged, this, &DashboardViewModel::scoreChanged);

    if (FocusEngineInterface *engine = m_services.focusViewModel) {
        // Every value the engine publishes redraws the page.
        for (const auto signal :
             {&FocusEngineInterface::isSessionActiveChanged, &FocusEngineInterface::elapsedSecondsChanged,
              &FocusEngineInterface::focusLevelChanged, &FocusEngineInterface::timeToNextLevelChanged,
              &FocusEngineInterface::effectiveDisplayNameChanged,
              &FocusEngineInterface::effectiveDisplayCategoryChanged, &FocusEngineInterface::isInTamloChanged,
              &FocusEngineInterface::sessionLocationDisplayStringChanged, &FocusEngineInterface::sessionHistoryChanged})
            connect(engine, signal, this, &DashboardViewModel::changed);
        // Each elapsed-seconds tick is handed to m_clockRefresh rather than calling refreshToday
        // directly; off screen the tick only reaches changed through the loop above.
        connect(engine, &FocusEngineInterface::elapsedSecondsChanged, this, [this] {
            if (m_onScreen)
                m_clockRefresh.push();
        });
        // A finished or removed session recomputes the summary and timeline at once while on
        // screen; off screen only changed fires, and appear catches up later.
        connect(engine, &FocusEngineInterface::sessionHistoryChanged, this, [this] {
            if (m_onScreen)
                refreshToday();
        });
    }
    // Queued so the sync reads the services after the emitting call returns; each signal queues
    // its own sync, and nothing is queued while off screen.
    const auto followSocial = [this] {
        if (m_onScreen)
            scheduleSocialSync();
    };
    if (m_services.activityService)
        connect(m_services.activityService, &RealtimeActivityService::friendActivitiesChanged, this, followSocial);
    if (m_services.friendService) {
        connect(m_services.friendService, &FriendServiceInterface::friendsChanged, this, followSocial);
        // The panel reads the friend list and the code directly.
        for (const auto signal :
             {&FriendServiceInterface::friendsChanged, &FriendServiceInterface::myFriendCodeChanged})
            connect(m_services.friendService, signal, this, &DashboardViewModel::friendsPanelChanged);
    }
    if (m_services.groupSessionService) {
        connect(m_services.groupSessionService, &GroupSessionService::activeGroupChanged, this, followSocial);
        connect(m_services.groupSessionService, &GroupSessionService::groupParticipantsChanged, this, followSocial);
    }
}

DashboardViewModel::~DashboardViewModel() = default;

// The score service must have the engine before calculateYesterdayScore runs; m_onScreen is set
// first so signals raised during these calls already take the on-screen paths.
void DashboardViewModel::appear()
{
    m_onScreen = true;
    m_score.setViewModel(m_services.focusViewModel);
    TAMLO_DEBUG(QStringLiteral("✅ [FocusScoreService] Configured with viewModel"));
    m_score.calculateYesterdayScore();
    refreshToday();
    syncSocialState();
}

// Only the pending clock refresh is cancelled; social syncs already queued still run.
void DashboardViewModel::disappear()
{
    m_onScreen = false;
    m_clockRefresh.cancel();
}

void DashboardViewModel::refreshToday()
{
    // Counts every call, whether from the clock, a history change or appear.
    ++m_todayRefreshCount;
    if (m_services.focusViewModel && m_services.appTracker)
        m_summary.calculateSummary(*m_services.appTracker, *m_services.focusViewModel);
    rebuildTimeline();
    emit changed();
}

// A running session joins the buckets only when the engine is active and reports a start time; an
// active session without a start is left out, so the timeline shows finished sessions alone.
void DashboardViewModel::rebuildTimeline()
{
    const FocusEngineInterface *engine = m_services.focusViewModel;
    std::optional<RunningTimelineSession> running;
    if (engine && engine->isSessionActive()) {
        if (const std::optional<QDateTime> start = engine->sessionStartTime())
            running = RunningTimelineSession{*start, engine->focusLevel()};
    }
    m_timelineBuckets = buildTimelineBuckets(todaysSessions(), running, m_services.clock.now());
    emit timelineChanged();
}

// timelineHoverChanged fires only when move reports that the hover changed.
void DashboardViewModel::hoverTimeline(const std::optional<QDateTime> &moment)
{
    if (m_timelineHover.move(moment))
        emit timelineHoverChanged();
}

void DashboardViewModel::leaveTimeline()
{
    if (m_timelineHover.leave())
        emit timelineHoverChanged();
}

// The same id again, or nullopt twice, emits nothing.
void DashboardViewModel::setHoveredFriendId(const std::optional<QUuid> &userId)
{
    if (m_hoveredFriendId == userId)
        return;
    m_hoveredFriendId = userId;
    emit friendsPanelChanged();
}

// The first friend whose id matches is opened; an unknown id or no friend service leaves the
// current profile as it was.
void DashboardViewModel::showProfile(const QUuid &userId)
{
    if (!m_services.friendService)
        return;
    for (const FriendProfile &profile : m_services.friendService->friends()) {
        if (profile.id == userId) {
            m_selectedFriendForProfile = profile;
            emit profileChanged();
            return;
        }
    }
}

void DashboardViewModel::closeProfile()
{
    if (!m_selectedFriendForProfile)
        return;
    m_selectedFriendForProfile.reset();
    emit profileChanged();
}

// With no profile open, an empty QUuid is passed on.
void DashboardViewModel::removeSelectedFriend(FriendProfileViewModel::Outcome outcome)
{
    runFriendProfileAction(m_services.friendService, FriendProfileAction::remove,
                           m_selectedFriendForProfile ? m_selectedFriendForProfile->id : QUuid(), std::move(outcome));
}

void DashboardViewModel::blockSelectedUser(FriendProfileViewModel::Outcome outcome)
{
    runFriendProfileAction(m_services.friendService, FriendProfileAction::block,
                           m_selectedFriendForProfile ? m_selectedFriendForProfile->id : QUuid(), std::move(outcome));
}

void DashboardViewModel::toggleReaction(const QUuid &feedItemId, ReactionType type)
{
    if (m_services.activityService)
        m_services.activityService->toggleReaction(feedItemId, type);
}

// The QPointer lets a late callback skip the sync if this model is gone; the join's bool result is
// ignored. Without a group service the state is synced at once.
void DashboardViewModel::joinFriendGroup(const QUuid &userId)
{
    const QPointer<DashboardViewModel> self(this);
    const auto sync = [self](bool) {
        if (self)
            self->syncSocialState();
    };
    if (GroupSessionService *groups = m_services.groupSessionService)
        groups->joinSession(userId, sync);
    else
        syncSocialState();
}

void DashboardViewModel::leaveFriendGroup()
{
    const QPointer<DashboardViewModel> self(this);
    if (GroupSessionService *groups = m_services.groupSessionService) {
        groups->leaveGroup([self] {
            if (self)
                self->syncSocialState();
        });
    } else {
        syncSocialState();
    }
}

void DashboardViewModel::manageFriends() const
{
    if (m_services.onManageFriends)
        m_services.onManageFriends();
}

// A missing service leaves its fields default-constructed in the new state.
void DashboardViewModel::syncSocialState()
{
    DashboardSocialState state;
    if (const GroupSessionService *groups = m_services.groupSessionService) {
        state.activeGroup = groups->activeGroup();
        state.groupParticipants = groups->groupParticipants();
    }
    if (const RealtimeActivityService *activity = m_services.activityService)
        state.friendActivities = activity->friendActivities();
    setSocialState(std::move(state));
}

void DashboardViewModel::scheduleSocialSync()
{
    QMetaObject::invokeMethod(this, &DashboardViewModel::syncSocialState, Qt::QueuedConnection);
}

void DashboardViewModel::setSocialState(DashboardSocialState state)
{
    m_social = std::move(state);
    emit socialStateChanged();
    emit friendsPanelChanged();
    emit changed();
}

QList<FocusSession> DashboardViewModel::todaysSessions() const
{
    return m_services.focusViewModel ? m_services.focusViewModel->todaysSessions() : QList<FocusSession>();
}

std::optional<QString> DashboardViewModel::coWorkingWho() const
{
    const std::optional<QString> me =
        m_services.authManager ? m_services.authManager->currentUserId() : std::optional<QString>();
    return tamlo::coWorkingWho(m_social.activeGroup, m_social.groupParticipants, me);
}

// Emits completedListChanged even when the value is unchanged.
void DashboardViewModel::setCompletedExpanded(bool expanded)
{
    m_isCompletedExpanded = expanded;
    emit completedListChanged();
}

} // namespace tamlo

#include "moc_DashboardViewModel.cpp"
