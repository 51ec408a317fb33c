#pragma once

// Header-only so that tests/support itself needs no model library; suites that
// include it link tamlo_social.
#include "social/RealtimeActivityServiceInterface.h"

#include <QStringList>

#include <utility>

namespace tamlo::test {

// The live-activity service as the coordinator drives it: the collaborators and
// published values it is given are kept for the test to read, and every call is
// recorded in calls (and in log when set, as "activity.<operation>"). Offline writes
// finish at once.
class FakeRealtimeActivityService final : public RealtimeActivityServiceInterface
{
public:
    void setFocusViewModel(FocusEngineInterface *engine) override { focusViewModel = engine; }
    void setAppTracker(AppTrackerInterface *tracker) override { appTracker = tracker; }
    void setFriendService(FriendServiceInterface *friends) override { friendService = friends; }

    void start() override
    {
        record(QStringLiteral("start"));
        running = true;
    }
    void stop() override
    {
        record(QStringLiteral("stop"));
        running = false;
    }

    void setFriendActivities(QHash<QUuid, FriendLiveActivity> activities) override
    {
        friendActivities = std::move(activities);
    }
    void setRecentFeedItems(QList<ActivityFeedItem> items) override { recentFeedItems = std::move(items); }
    void setHasEmittedDeepFocusThisSession(bool emitted) override { hasEmittedDeepFocusThisSession = emitted; }

    void broadcastOffline(Done done = {}) override
    {
        record(QStringLiteral("broadcastOffline"));
        if (done)
            done();
    }

    FocusEngineInterface *focusViewModel = nullptr;
    AppTrackerInterface *appTracker = nullptr;
    FriendServiceInterface *friendService = nullptr;
    QHash<QUuid, FriendLiveActivity> friendActivities;
    QList<ActivityFeedItem> recentFeedItems;
    bool hasEmittedDeepFocusThisSession = false;
    bool running = false;

    QStringList calls;
    QStringList *log = nullptr;

private:
    void record(const QString &operation)
    {
        calls.append(operation);
        if (log)
            log->append(QStringLiteral("activity.") + operation);
    }
};

} // namespace tamlo::test
