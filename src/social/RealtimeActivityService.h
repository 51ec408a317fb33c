#pragma once

#include "backend/PollBackoff.h"

#include "backend/RealtimeClient.h"
#include "engine/FocusEngineInterface.h"
#include "location/LocationCategorizationManagerInterface.h"
#include "social/ActivityFeedItem.h"
#include "social/ActivityStatus.h"
#include "social/FriendLiveActivity.h"
#include "social/FriendServiceInterface.h"
#include "social/ReactionType.h"
#include "social/RealtimeActivityServiceInterface.h"
#include "tracking/AppTrackerInterface.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tamlo {

class BackendClient;
class Clock;
class NotificationCenter;
class ScheduledTask;
class Scheduler;
class SocialAccountInterface;

// The reactions of one feed item: how many of each kind, and the kinds the signed-in
// person gave.
struct ReactionTally
{
    QMap<ReactionType, int> counts;
    QSet<ReactionType> mine;

    friend bool operator==(const ReactionTally &, const ReactionTally &) = default;
};

// Shares the signed-in person's live focus status with their friends and follows
// theirs; holds the activity feed with its reactions and writes the feed events.
//
// The person's row of "user_activity" is written when a session starts, every 60 s
// while it runs, when the focus level changes during it, when location sharing is
// turned off, after a finished session was saved ("idle", then the feed event
// "session_completed") and, through the coordinator, at termination ("offline",
// the last write: nothing of the service goes out after it).
// Friends' rows are read at start, every 30 s and on every change the realtime
// channel "user-activity-changes" reports; a row older than 180 s reads as offline.
// The 30-second read waits for the last one, and while reads fail it backs off
// (up to eight intervals).
//
// Every backend operation reads the client and the person from the account seam
// when it runs and does nothing without them. stop() ends exactly the channel that
// start() opened and advances the epoch: replies and tasks of a start that has been
// stopped are dropped, so nothing of the previous person arrives after a sign-out
// or an account switch. Completions (done) run once the operation has ended, also
// when it did nothing or its reply was dropped, and never once the service is gone.
// Main thread only.
class RealtimeActivityService final : public QObject, public RealtimeActivityServiceInterface
{
    Q_OBJECT
public:
    static constexpr double kPollInterval = 30;      // seconds between reads of the friends' rows
    static constexpr double kBroadcastInterval = 60; // seconds between status writes while focusing
    static constexpr double kOfflineAfter = 180;     // a friend's row older than this reads as offline
    static const QString kUnknownFriendName;         // "User"
    static const QString kChannelName;               // "user-activity-changes"
    static const QString kDeepFocusAchieved;         // "deep_focus_achieved"
    static const QString kSessionCompleted;          // "session_completed"

    using Done = RealtimeActivityServiceInterface::Done;
    using ReactionMap = QHash<QUuid, ReactionTally>;

    struct Services
    {
        SocialAccountInterface &account;
        const Clock &clock;
        Scheduler &scheduler; // timers, and the realtime connection's waits
        NotificationCenter &notifications;
    };

    explicit RealtimeActivityService(Services services, QObject *parent = nullptr);
    ~RealtimeActivityService() override;

    // --- Published state (each setter emits its change signal on every assignment)

    // One entry per friend whose row was read.
    const QHash<QUuid, FriendLiveActivity> &friendActivities() const { return m_friendActivities; }
    void setFriendActivities(QHash<QUuid, FriendLiveActivity> activities) override;
    // The newest feed events (at most 20), newest first, with their reactions.
    const QList<ActivityFeedItem> &recentFeedItems() const { return m_recentFeedItems; }
    void setRecentFeedItems(QList<ActivityFeedItem> items) override;
    // Whether "deep_focus_achieved" was written in the current focusing period.
    bool hasEmittedDeepFocusThisSession() const { return m_hasEmittedDeepFocusThisSession; }
    void setHasEmittedDeepFocusThisSession(bool emitted) override { m_hasEmittedDeepFocusThisSession = emitted; }

    // --- Collaborators, set by the coordinator before start (not owned)
    void setFocusViewModel(FocusEngineInterface *engine) override { m_focusViewModel = engine; }
    void setAppTracker(AppTrackerInterface *tracker) override { m_appTracker = tracker; }
    void setFriendService(FriendServiceInterface *friends) override { m_friendService = friends; }
    // The place pipeline, once the application has made it.
    void setLocationCategorizationManager(LocationCategorizationManagerInterface *manager) { m_placeManager = manager; }
    FocusEngineInterface *focusViewModel() const { return m_focusViewModel; }
    AppTrackerInterface *appTracker() const { return m_appTracker; }
    FriendServiceInterface *friendService() const { return m_friendService; }

    // --- Lifecycle

    // Observes the engine (session active, level, saved sessions) and the sharing
    // choice, starts the poll, subscribes to row changes and reads friends and feed.
    // A second start first stops what the first one set up.
    void start() override;
    // Stops timers and observers, leaves the channel start opened and drops every
    // reply still on its way. Neither writes a status nor clears published state.
    void stop() override;
    bool isStarted() const { return m_started; }
    // The channel of the current start; null before, after stop or without a client.
    RealtimeChannel *realtimeChannel() const { return m_realtimeChannel; }
    // Advanced by every stop.
    quint64 epoch() const { return m_epoch; }

    // --- Live activity

    // Re-reads the friends' rows into friendActivities (one query, entries replaced
    // row by row, never removed unless the friend list is empty).
    void fetchFriendActivities(Done done = {});
    // Writes the person's row with this status (focusing carries the application,
    // the session and, when shared, the place). Writes go out one at a time, so the
    // backend keeps the last one asked for: a write asked for while one is on its way
    // follows it, and replaces a waiting one (whose done runs with it). Nothing once
    // "offline" was asked for.
    void broadcastStatus(ActivityStatus status, Done done = {});
    // Writes "offline" with nothing else; needs only the account. It goes out as the
    // last write of the row, after the one on its way has been answered (so that it
    // cannot be overtaken), and from then on until the next start nothing is sent:
    // later statuses and feed events end unsent.
    void broadcastOffline(Done done = {}) override;
    // A status write or a feed event is on its way or about to start (a saved
    // session's "session_completed" included); termination waits for them.
    bool isPublishing() const { return m_publishing > 0; }
    // Subscribes to every row change of "user_activity"; each change re-reads the
    // friends' rows (its contents are not read).
    void subscribeToActivityChanges(BackendClient &client);
    // The place for a status write: the current place name when the person shares it
    // and focuses; nothing otherwise.
    std::optional<QString> sharedLocationName(FriendServiceInterface *friends, ActivityStatus status) const;

    // --- Feed

    // Reads the newest 20 feed events with their reactions into recentFeedItems; a
    // failed or unreadable read (a reply that is no list of rows) keeps them.
    void fetchFeed(Done done = {});
    // The reactions of these items; an empty map without client or person (or one
    // whose identifier is no UUID), or on error.
    void fetchReactions(const QList<QUuid> &feedItemIds, std::function<void(ReactionMap)> completion);
    // Adds the person's reaction of this kind, or removes it when given already.
    // Changes no published state. done learns whether the backend took the call
    // (false without a client or after a failed call), so a view that showed the
    // change early can take it back.
    void toggleReaction(const QUuid &feedItemId, ReactionType type, std::function<void(bool applied)> done = {});
    // Inserts one feed event about the person.
    void writeFeedEvent(const QString &eventType, const FeedPayload &payload, Done done = {});
    // "deep_focus_achieved" with the engine's elapsed seconds.
    void postDeepFocusAchieved(FocusEngineInterface *engine, Done done = {});
    // "idle", then "session_completed" with the session's facts; the place only while
    // the person shares it.
    void postSessionCompleted(const FocusSession &session, Done done = {});

    // The payloads of the two events. Without shareLocation the place is the empty
    // text, as for a session without one.
    static FeedPayload deepFocusPayload(double elapsedSeconds);
    static FeedPayload sessionCompletedPayload(const FocusSession &session, bool shareLocation);

signals:
    void friendActivitiesChanged();
    void recentFeedItemsChanged();

private:
    void setUpObservers();
    void observeSessionActive(bool active);
    void observeFocusLevel();
    void observeShareLocation();
    void startBroadcastTimer();
    // One "focusing" write for every request made in the same turn (the session and
    // the level observers both ask at a start).
    void requestFocusingBroadcast();
    // The order of the row's writes: one on its way, the last one asked for waiting.
    void queueStatus(ActivityStatus status, Done done);
    void sendStatus(ActivityStatus status, QList<Done> done);
    // Runs task on the main thread after the current call, unless a stop comes first.
    void launch(std::function<void()> task);
    void finishLater(Done done);
    bool isCurrent(quint64 epoch) const { return epoch == m_epoch; }
    NotificationCenter &notificationCenter() const;

    SocialAccountInterface &m_account;
    const Clock &m_clock;
    Scheduler &m_scheduler;
    NotificationCenter &m_notifications;

    QHash<QUuid, FriendLiveActivity> m_friendActivities;
    QList<ActivityFeedItem> m_recentFeedItems;
    QPointer<FocusEngineInterface> m_focusViewModel;
    QPointer<AppTrackerInterface> m_appTracker;
    QPointer<FriendServiceInterface> m_friendService;
    QPointer<LocationCategorizationManagerInterface> m_placeManager;
    QList<QMetaObject::Connection> m_cancellables;
    std::unique_ptr<ScheduledTask> m_broadcastTimer;
    std::unique_ptr<ScheduledTask> m_pollTimer;
    PollBackoff m_pollBackoff;
    bool m_lastActivityReadFailed = false;
    QPointer<RealtimeChannel> m_realtimeChannel;
    std::optional<quint64> m_sessionSavedObserver;
    bool m_hasEmittedDeepFocusThisSession = false;
    bool m_focusingBroadcastRequested = false;
    bool m_statusWriteInFlight = false;
    bool m_wentOffline = false; // "offline" was asked for: nothing more goes out
    int m_publishing = 0;       // writes on their way and tasks that may start one
    struct WaitingWrite
    {
        ActivityStatus status;
        QList<Done> done;
    };
    std::optional<WaitingWrite> m_waitingStatusWrite;

    bool m_started = false;
    quint64 m_epoch = 0;
    // The last values the observers saw (repeats are suppressed).
    std::optional<bool> m_lastSessionActive;
    std::optional<int> m_lastFocusLevel;
    std::optional<bool> m_lastShareLocation;
};

} // namespace tamlo
