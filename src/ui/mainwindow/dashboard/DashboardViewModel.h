#pragma once

#include "account/AuthManagerInterface.h"
#include "engine/DailySummary.h"
#include "engine/FocusEngineInterface.h"
#include "engine/FocusScore.h"
#include "social/FriendLiveActivity.h"
#include "social/FriendServiceInterface.h"
#include "social/GroupSession.h"
#include "social/GroupSessionService.h"
#include "social/RealtimeActivityService.h"
#include "tracking/AppTrackerInterface.h"
#include "ui/components/ChartGeometry.h"
#include "ui/friends/FriendProfileViewModel.h"
#include "ui/mainwindow/dashboard/RefreshThrottle.h"
#include "ui/mainwindow/dashboard/TimelineRules.h"
#include "ui/onboarding/OnboardingManager.h"
#include "ui/shared/SessionExpansion.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace tamlo {

class Clock;
class Scheduler;

// What the dashboard is made with: the clock and the scheduler, and services that may
// be absent or go away while the page shows, each checked before use.
struct DashboardServices
{
    const Clock &clock;
    Scheduler &scheduler;
    QPointer<FocusEngineInterface> focusViewModel;
    QPointer<AppTrackerInterface> appTracker;
    QPointer<FriendServiceInterface> friendService;
    QPointer<RealtimeActivityService> activityService;
    QPointer<GroupSessionService> groupSessionService;
    QPointer<AuthManagerInterface> authManager;
    QPointer<OnboardingManager> onboardingManager;
    // Counts the person's place overrides in a store made for the count, so a change
    // of the override file shows at the next refresh; empty: none are counted.
    std::function<qsizetype()> countPlaceOverrides;
    // "Manage" and "Add Friends" of the friends panel: the window shows the Friends tab.
    std::function<void()> onManageFriends;
};

// The dashboard's copies of the social services' state.
struct DashboardSocialState
{
    std::optional<GroupSession> activeGroup;
    QList<GroupParticipant> groupParticipants;
    QHash<QUuid, FriendLiveActivity> friendActivities;
};

// The dashboard page's state and data flow, without widgets: its own summary model
// and score service, today's refreshes (on appearing, on each change of the history,
// and at most once per 5 seconds from the running clock), the copies of the social
// state, and the completed list's fold and open card. Refreshes and copies run only
// while the page is on screen (between appear and disappear).
class DashboardViewModel final : public QObject
{
    Q_OBJECT
public:
    static constexpr Scheduler::Duration kClockRefreshInterval{5000};

    explicit DashboardViewModel(DashboardServices services, QObject *parent = nullptr);
    ~DashboardViewModel() override;

    const DashboardServices &services() const { return m_services; }
    FocusEngineInterface *engine() const { return m_services.focusViewModel; }

    // The page came on screen: attach the engine to the score service, compute
    // yesterday's score, today's summary and the social copies, and start following.
    void appear();
    // The page left the screen: nothing more is refreshed until it appears again.
    void disappear();
    bool isOnScreen() const { return m_onScreen; }

    // Today's summary again (and the timeline, once the page has one).
    void refreshToday();
    // Copies the services' state now, or in a step of its own on the main thread.
    void syncSocialState();
    void scheduleSocialSync();

    const std::optional<DailySummary> &summary() const { return m_summary.summary(); }
    const FocusScoreService &scoreService() const { return m_score; }
    // The engine's today's sessions, newest first; empty without an engine.
    QList<FocusSession> todaysSessions() const;
    // The co-working banner's who, absent while it is not shown.
    std::optional<QString> coWorkingWho() const;

    const DashboardSocialState &socialState() const { return m_social; }
    void setSocialState(DashboardSocialState state);

    bool isCompletedExpanded() const { return m_isCompletedExpanded; }
    void setCompletedExpanded(bool expanded);
    // The completed session whose card is open; its cards share it, so opening one
    // closes the other. Kept while the list is folded.
    SessionExpansion &sessionExpansion() { return *m_expandedSession; }
    std::optional<QUuid> expandedSessionId() const { return m_expandedSession->id(); }
    void setExpandedSessionId(std::optional<QUuid> id) { m_expandedSession->setId(id); }

    // How many times today was refreshed (for the refresh's callers to observe).
    int todayRefreshCount() const { return m_todayRefreshCount; }

    // --- The focus-depth timeline: today's buckets as of the last refresh, and the
    // moment under the pointer (a position without a moment keeps it, leaving clears it).
    const std::vector<FocusDepthBucket> &timelineBuckets() const { return m_timelineBuckets; }
    const std::optional<QDateTime> &timelineHoverDate() const { return m_timelineHover.value(); }
    void hoverTimeline(const std::optional<QDateTime> &moment);
    void leaveTimeline();

    // --- The friends panel
    const std::optional<QUuid> &hoveredFriendId() const { return m_hoveredFriendId; }
    void setHoveredFriendId(const std::optional<QUuid> &userId);
    // Opens the profile sheet of the friend with this identifier, if the person has one.
    void showProfile(const QUuid &userId);
    void closeProfile();
    const std::optional<FriendProfile> &selectedFriendForProfile() const { return m_selectedFriendForProfile; }
    // The sheet's actions, for the selected friend; the outcome reports a failure.
    void removeSelectedFriend(FriendProfileViewModel::Outcome outcome);
    void blockSelectedUser(FriendProfileViewModel::Outcome outcome);
    void toggleReaction(const QUuid &feedItemId, ReactionType type);
    // Join a focusing friend's group or leave the person's; the copies follow at once.
    void joinFriendGroup(const QUuid &userId);
    void leaveFriendGroup();
    void manageFriends() const;

signals:
    // Something the page shows changed: the engine published, or a refresh or copy ran.
    void changed();
    void summaryChanged();
    void scoreChanged();
    void socialStateChanged();
    void completedListChanged();
    // The buckets were rebuilt; the pointer moved to another moment or left.
    void timelineChanged();
    void timelineHoverChanged();
    void friendsPanelChanged();
    void profileChanged();

private:
    void rebuildTimeline();

    DashboardServices m_services;
    DailySummaryViewModel m_summary;
    FocusScoreService m_score;
    RefreshThrottle m_clockRefresh;
    DashboardSocialState m_social;
    bool m_onScreen = false;
    bool m_isCompletedExpanded = true;
    SessionExpansion *m_expandedSession;
    int m_todayRefreshCount = 0;
    std::vector<FocusDepthBucket> m_timelineBuckets;
    ChartHover<QDateTime> m_timelineHover;
    std::optional<QUuid> m_hoveredFriendId;
    std::optional<FriendProfile> m_selectedFriendForProfile;
};

} // namespace tamlo
