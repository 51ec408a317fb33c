#pragma once

#include "social/ActivityFeedItem.h"
#include "social/FriendLiveActivity.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <functional>

namespace tamlo {

class AppTrackerInterface;
class FocusEngineInterface;
class FriendServiceInterface;

// What the social coordinator does with the live-activity service: hands it its
// collaborators, starts and stops it, empties its published state after a stop and
// asks it to publish "offline" at termination. RealtimeActivityService implements
// it; tests use a fake.
class RealtimeActivityServiceInterface
{
public:
    using Done = std::function<void()>;

    virtual ~RealtimeActivityServiceInterface() = default;

    // Not owned; the service drops them when they are destroyed.
    virtual void setFocusViewModel(FocusEngineInterface *engine) = 0;
    virtual void setAppTracker(AppTrackerInterface *tracker) = 0;
    virtual void setFriendService(FriendServiceInterface *friends) = 0;

    // A second start first stops what the first one set up.
    virtual void start() = 0;
    // Leaves published state as it is.
    virtual void stop() = 0;

    virtual void setFriendActivities(QHash<QUuid, FriendLiveActivity> activities) = 0;
    virtual void setRecentFeedItems(QList<ActivityFeedItem> items) = 0;
    virtual void setHasEmittedDeepFocusThisSession(bool emitted) = 0;

    // Writes the person's "offline" status; done runs once the write has ended.
    virtual void broadcastOffline(Done done = {}) = 0;
};

} // namespace tamlo
