#pragma once

#include "account/AuthManagerInterface.h"
#include "engine/DailySummary.h"
#include "engine/FocusEngineInterface.h"
#include "engine/FocusScore.h"
#include "location/UserPlaceOverrideStore.h"
#include "social/FriendLiveActivity.h"
#include "social/FriendServiceInterface.h"
#include "social/GroupSession.h"
#include "social/GroupSessionService.h"
#include "social/RealtimeActivityService.h"
#include "tracking/AppTrackerInterface.h"
#include "ui/mainwindow/dashboard/RefreshThrottle.h"
#include "ui/onboarding/OnboardingManager.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>

namespace tamlo {

class Clock;
class Scheduler;

// What the dashboard is made with; any service may be absent or go away while the
// page shows, and is checked before each use.
struct DashboardServices
{
    const Clock *clock = nullptr;
    Scheduler *scheduler = nullptr;
    QPointer<FocusEngineInterface> focusViewModel;
    QPointer<AppTrackerInterface> appTracker;
    QPointer<FriendServiceInterface> friendService;
    QPointer<RealtimeActivityService> activityService;
    QPointer<GroupSessionService> groupSessionService;
    QPointer<AuthManagerInterface> authManager;
    QPointer<OnboardingManager> onboardingManager;
    QPointer<UserPlaceOverrideStore> placeOverrides;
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
    const std::optional<QUuid> &expandedSessionId() const { return m_expandedSessionId; }
    void setExpandedSessionId(std::optional<QUuid> id);

    // How many times today was refreshed (for the refresh's callers to observe).
    int todayRefreshCount() const { return m_todayRefreshCount; }

signals:
    // Something the page shows changed: the engine published, or a refresh or copy ran.
    void changed();
    void summaryChanged();
    void scoreChanged();
    void socialStateChanged();
    void completedListChanged();

private:
    DashboardServices m_services;
    DailySummaryViewModel m_summary;
    FocusScoreService m_score;
    RefreshThrottle m_clockRefresh;
    DashboardSocialState m_social;
    bool m_onScreen = false;
    bool m_isCompletedExpanded = true;
    std::optional<QUuid> m_expandedSessionId;
    int m_todayRefreshCount = 0;
};

} // namespace tamlo
