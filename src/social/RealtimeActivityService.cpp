/*
 * Keeps the signed-in person's row of user_activity current and mirrors the friends' rows and the
 * newest feed events into published state. start() wires observers on the focus engine, the
 * session-saved notification and the sharing choice, plus a poll timer and a realtime channel;
 * each of these only schedules reads or writes through launch or the backend client. Replies are
 * checked against the epoch captured when they were sent, and stop() advances it, so work of an
 * earlier start is dropped. Status writes pass through queueStatus, which keeps one on its way and
 * at most one waiting, and m_publishing counts everything that may still send.
 */
#include "social/RealtimeActivityService.h"

#include "backend/BackendClient.h"
#include "backend/RealtimeClient.h"
#include "engine/FocusEngineInterface.h"
#include "engine/FocusSession.h"
#include "location/LocationCategorizationManagerInterface.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/Numeric.h"
#include "platform/Scheduler.h"
#include "platform/Uuid.h"
#include "social/FriendServiceInterface.h"
#include "social/Reaction.h"
#include "social/SocialAccountInterface.h"
#include "social/UserActivityDTO.h"
#include "tracking/AppTrackerInterface.h"

#include <QJsonArray>

namespace tamlo {

// Shown for a row whose user is no longer in the friend list at the moment the reply arrives.
const QString RealtimeActivityService::kUnknownFriendName = QStringLiteral("User");
const QString RealtimeActivityService::kChannelName = QStringLiteral("user-activity-changes");
const QString RealtimeActivityService::kDeepFocusAchieved = QStringLiteral("deep_focus_achieved");
const QString RealtimeActivityService::kSessionCompleted = QStringLiteral("session_completed");

namespace {

const QString kActivityTable = QStringLiteral("user_activity");
const QString kFeedTable = QStringLiteral("activity_feed");
const QString kReactionsTable = QStringLiteral("reactions");
// Asks the backend to embed the actor's profile display_name through that foreign key, alongside
// every feed column.
const QString kFeedSelect = QStringLiteral("*, profiles!activity_feed_actor_user_id_fkey(display_name)");
constexpr int kFeedLimit = 20;

// Decodes every row of a reply, or fails as a whole.
template <typename Row> std::optional<QList<Row>> decodeRows(const BackendResult<QJsonValue> &result, const char *what)
{
    // A backend error and an undecodable body both yield nullopt, so callers cannot tell them
    // apart; either one is only logged.
    if (const auto *error = std::get_if<BackendError>(&result)) {
        TAMLO_DEBUG(QStringLiteral("[Activity] %1 failed: %2").arg(QLatin1String(what), error->description()));
        return std::nullopt;
    }
    try {
        // std::get cannot throw here, because the error alternative has already returned above.
        return json::decodeRows<Row>(std::get<QJsonValue>(result), QStringLiteral("the reply"));
    } catch (const json::DecodeError &error) {
        TAMLO_DEBUG(QStringLiteral("[Activity] %1: unreadable reply: %2").arg(QLatin1String(what), error.message()));
        return std::nullopt;
    }
}

// Logs only the error case; the body of a successful reply is not examined.
void logFailure(const BackendResult<QJsonValue> &result, const char *what)
{
    if (const auto *error = std::get_if<BackendError>(&result))
        TAMLO_DEBUG(QStringLiteral("[Activity] %1 failed: %2").arg(QLatin1String(what), error->description()));
}

} // namespace

// Only the four service references are stored; collaborators arrive later through setters, and
// nothing runs until start().
RealtimeActivityService::RealtimeActivityService(Services services, QObject *parent)
    : QObject(parent)
    , m_account(services.account)
    , m_clock(services.clock)
    , m_scheduler(services.scheduler)
    , m_notifications(services.notifications)
{}

RealtimeActivityService::~RealtimeActivityService()
{
    // Removes whatever a start left behind that stop() did not already clear; the channel is left
    // without a completion.
    if (m_sessionSavedObserver)
        notificationCenter().removeObserver(*m_sessionSavedObserver);
    if (m_realtimeChannel)
        m_realtimeChannel->unsubscribe(nullptr);
}

NotificationCenter &RealtimeActivityService::notificationCenter() const
{
    return m_notifications;
}

void RealtimeActivityService::setFriendActivities(QHash<QUuid, FriendLiveActivity> activities)
{
    m_friendActivities = std::move(activities);
    emit friendActivitiesChanged();
}

void RealtimeActivityService::setRecentFeedItems(QList<ActivityFeedItem> items)
{
    m_recentFeedItems = std::move(items);
    emit recentFeedItemsChanged();
}

void RealtimeActivityService::launch(std::function<void()> task)
{
    // The epoch is taken now, so a stop() between this call and the queued run turns the task into
    // a no-op.
    const quint64 epoch = m_epoch;
    // Counted before queuing and released after the run, so isPublishing covers the gap until the
    // task's own write starts its own count.
    ++m_publishing;
    QMetaObject::invokeMethod(
        this,
        [this, epoch, task = std::move(task)] {
            if (isCurrent(epoch))
                task();
            // Decremented even when a stale task is skipped, which keeps the count balanced.
            --m_publishing;
        },
        Qt::QueuedConnection);
}

void RealtimeActivityService::finishLater(Done done)
{
    // An empty Done is dropped. Otherwise it runs on a later event-loop turn, never inside the
    // caller, and Qt discards it if this object is destroyed first.
    if (done)
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}

// --- Lifecycle

void RealtimeActivityService::start()
{
    // A start without a stop in between must not leave the first one's observers,
    // timers or channel running beside the new ones.
    if (m_started)
        stop();
    m_started = true;
    // A new start may send again after an earlier broadcastOffline.
    m_wentOffline = false;
    setUpObservers();
    // The backoff starts fresh on each start, so failed reads of an earlier start do not carry
    // over into this poll.
    m_pollBackoff.reset();
    m_pollTimer = m_scheduler.schedule(seconds(kPollInterval), true, this, [this] {
        // tick() gates each interval. The read's completion, which also runs when its reply is
        // dropped, hands finished() whether that read succeeded.
        if (m_pollBackoff.tick())
            fetchFriendActivities([this] { m_pollBackoff.finished(!m_lastActivityReadFailed); });
    });
    // Without a client at start, this start opens no channel, and friends are followed only
    // through the poll.
    if (BackendClient *client = m_account.supabaseClient())
        subscribeToActivityChanges(*client);
    // Both first reads are queued rather than run here, so they carry this start's epoch and run
    // after start() returns.
    launch([this] { fetchFriendActivities(); });
    launch([this] { fetchFeed(); });
}

void RealtimeActivityService::stop()
{
    m_started = false;
    // Every reply and queued task that captured the old epoch now finds isCurrent false and only
    // completes.
    ++m_epoch;
    // Lets the next start's first focusing request queue a write again; a task still queued from
    // this start is already dead by the epoch.
    m_focusingBroadcastRequested = false;
    // A write still waiting was asked for by this start; it ends unsent.
    if (auto waiting = std::exchange(m_waitingStatusWrite, std::nullopt)) {
        // The callbacks of the dropped waiting write still run, on a later turn. A write already
        // on its way is not cancelled and finishes on its own.
        for (Done &done : waiting->done)
            finishLater(std::move(done));
    }
    m_broadcastTimer.reset();
    m_pollTimer.reset();
    // Cuts only the connections recorded in setUpObservers; the channel's connection is cut below
    // through disconnect(this).
    for (const QMetaObject::Connection &connection : std::as_const(m_cancellables))
        disconnect(connection);
    m_cancellables.clear();
    if (m_sessionSavedObserver) {
        notificationCenter().removeObserver(*m_sessionSavedObserver);
        m_sessionSavedObserver.reset();
    }
    // The channel this start opened, captured now: a later start's channel is never
    // the one that ends here.
    if (RealtimeChannel *channel = std::exchange(m_realtimeChannel, nullptr)) {
        channel->disconnect(this);
        channel->unsubscribe(nullptr);
    }
}

void RealtimeActivityService::setUpObservers()
{
    // Without an engine, no observer is set up at all, including the session-saved and sharing
    // observers further down.
    FocusEngineInterface *engine = m_focusViewModel;
    if (!engine)
        return;
    // Cleared so that the immediate calls below count as changes, even if the values equal those
    // seen by an earlier start.
    m_lastSessionActive.reset();
    m_lastFocusLevel.reset();
    m_lastShareLocation.reset();

    // Each observer gets the current value at once, then every change; repeats are dropped.
    m_cancellables.append(connect(engine, &FocusEngineInterface::isSessionActiveChanged, this,
                                  [this, engine] { observeSessionActive(engine->isSessionActive()); }));
    // Called once by hand, so a session already active at start begins the timer and requests a
    // focusing write.
    observeSessionActive(engine->isSessionActive());
    m_cancellables.append(
        connect(engine, &FocusEngineInterface::focusLevelChanged, this, [this] { observeFocusLevel(); }));
    observeFocusLevel();

    m_sessionSavedObserver =
        notificationCenter().addObserver(notifications::kSessionSaved, this, [this](const Notification &notification) {
            // Notifications that carry no FocusSession are ignored.
            if (!notification.object.canConvert<FocusSession>())
                return;
            const FocusSession session = notification.object.value<FocusSession>();
            // The session is copied into the task, so the write happens after this notification
            // returns, and only if no stop comes in between.
            launch([this, session] { postSessionCompleted(session); });
        });

    // Without a friend service, changes to sharing are not observed, and turning sharing off sends
    // no extra write.
    if (FriendServiceInterface *friends = m_friendService) {
        m_cancellables.append(
            connect(friends, &FriendServiceInterface::shareLocationChanged, this, [this] { observeShareLocation(); }));
        observeShareLocation();
    }
}

void RealtimeActivityService::observeSessionActive(bool active)
{
    // The first value after setUpObservers never equals the empty optional, so it always passes.
    if (m_lastSessionActive == active)
        return;
    m_lastSessionActive = active;
    if (active) {
        // Each active period may post deep_focus_achieved once.
        m_hasEmittedDeepFocusThisSession = false;
        startBroadcastTimer();
        requestFocusingBroadcast();
    } else {
        // Ending a session stops the periodic writes but writes no status here; the idle write
        // comes with the session-saved notification instead.
        m_broadcastTimer.reset();
    }
}

void RealtimeActivityService::observeFocusLevel()
{
    FocusEngineInterface *engine = m_focusViewModel;
    if (!engine)
        return;
    const FocusLevel level = engine->focusLevel();
    // Compared by raw value, so a level reported again unchanged does nothing.
    if (m_lastFocusLevel == rawValue(level))
        return;
    m_lastFocusLevel = rawValue(level);
    // The level is remembered even outside a session. A session that starts at an unchanged level
    // therefore gets its focusing write from the session observer, not from this one.
    if (!engine->isSessionActive())
        return;
    requestFocusingBroadcast();
    // Only the first arrival at deep3 in a period posts; leaving deep3 and returning to it in the
    // same session posts nothing more.
    if (level == FocusLevel::deep3 && !m_hasEmittedDeepFocusThisSession) {
        m_hasEmittedDeepFocusThisSession = true;
        // The engine is held through QPointer, so if it is destroyed before the queued task runs,
        // no event is written.
        launch([this, engine = QPointer<FocusEngineInterface>(engine)] {
            if (engine)
                postDeepFocusAchieved(engine);
        });
    }
}

void RealtimeActivityService::observeShareLocation()
{
    FriendServiceInterface *friends = m_friendService;
    if (!friends)
        return;
    const bool share = friends->shareLocation();
    // Only a change from true to false counts. The first observation compares against an empty
    // optional, which reads as not sharing, so starting with sharing off sends nothing.
    const bool turnedOff = m_lastShareLocation.value_or(false) && !share;
    m_lastShareLocation = share;
    if (!turnedOff)
        return;
    // Friends must stop seeing the place now, not at the next write a minute later.
    launch([this] {
        // The status is chosen when the task runs. The write carries no place, because
        // sharedLocationName now sees sharing off.
        const bool focusing = m_focusViewModel && m_focusViewModel->isSessionActive();
        broadcastStatus(focusing ? ActivityStatus::focusing : ActivityStatus::idle);
    });
}

void RealtimeActivityService::requestFocusingBroadcast()
{
    // The write reads the engine when it runs, so one carries what both asked for.
    if (std::exchange(m_focusingBroadcastRequested, true))
        return;
    // For example, when a session is already active at start, observeSessionActive and then
    // observeFocusLevel both request; the second returns at the flag, and one task sends one
    // write.
    launch([this] {
        // Cleared before the write, so a request made during the write queues another one.
        m_focusingBroadcastRequested = false;
        broadcastStatus(ActivityStatus::focusing);
    });
}

void RealtimeActivityService::startBroadcastTimer()
{
    // Repeats every 60 s. Once the engine is gone or its session has ended, the callback cancels
    // its own timer.
    m_broadcastTimer = m_scheduler.schedule(seconds(kBroadcastInterval), true, this, [this] {
        if (m_focusViewModel && m_focusViewModel->isSessionActive())
            broadcastStatus(ActivityStatus::focusing);
        else if (m_broadcastTimer)
            m_broadcastTimer->cancel();
    });
}

void RealtimeActivityService::subscribeToActivityChanges(BackendClient &client)
{
    RealtimeChannel *channel = RealtimeClient::of(client, m_scheduler).channel(kChannelName);
    channel->onPostgresChanges(RealtimeChannel::ChangeEvent::All, QStringLiteral("public"), kActivityTable);
    // The change handler drops events once a stop has advanced the epoch, even before the channel
    // has been left.
    const quint64 epoch = m_epoch;
    // Any event kind on any row triggers a full re-read, so a burst of changes starts one read per
    // change.
    connect(channel, &RealtimeChannel::postgresChange, this, [this, epoch] {
        if (isCurrent(epoch))
            fetchFriendActivities();
    });
    // Kept at once, so that a stop before the join's answer still ends it; a channel
    // it replaces is left first.
    if (RealtimeChannel *previous = std::exchange(m_realtimeChannel, channel)) {
        previous->disconnect(this);
        previous->unsubscribe(nullptr);
    }
    channel->subscribe(this, [](BackendResult<BackendDone> result) {
        // The 30-second poll keeps the friends current when the channel fails.
        if (const auto *error = std::get_if<BackendError>(&result))
            TAMLO_DEBUG(QStringLiteral("[Activity] subscription: %1").arg(error->description()));
    });
}

// --- Live activity

std::optional<QString> RealtimeActivityService::sharedLocationName(FriendServiceInterface *friends,
                                                                   ActivityStatus status) const
{
    // A place is attached only to a focusing status, and only while a friend service exists,
    // sharing is on and a place manager is set; currentPlaceName may itself return nothing.
    if (!friends || !friends->shareLocation() || status != ActivityStatus::focusing || !m_placeManager)
        return std::nullopt;
    return m_placeManager->currentPlaceName();
}

void RealtimeActivityService::broadcastStatus(ActivityStatus status, Done done)
{
    // "offline" is the last status friends get from this start.
    if (m_wentOffline) {
        // The completion still runs, on a later turn, so callers waiting on it are released.
        finishLater(std::move(done));
        return;
    }
    queueStatus(status, std::move(done));
}

void RealtimeActivityService::queueStatus(ActivityStatus status, Done done)
{
    // Two writes on their way together may reach the backend in either order, and
    // friends would then see the older status.
    if (m_statusWriteInFlight) {
        // For example, with A on its way and then B and C asked for, the waiting slot ends up with
        // status C and the completions of both B and C, which run after C's reply.
        if (!m_waitingStatusWrite)
            m_waitingStatusWrite = WaitingWrite{status, {}};
        m_waitingStatusWrite->status = status;
        m_waitingStatusWrite->done.append(std::move(done));
        return;
    }
    sendStatus(status, {std::move(done)});
}

void RealtimeActivityService::sendStatus(ActivityStatus status, QList<Done> done)
{
    const auto finish = [](const QList<Done> &callbacks) {
        for (const Done &callback : callbacks) {
            if (callback)
                callback();
        }
    };
    BackendClient *client = m_account.supabaseClient();
    const std::optional<QString> userText = m_account.currentUserId();
    FriendServiceInterface *friends = m_friendService;
    // A user id that does not parse as a UUID counts as no person.
    const std::optional<QUuid> user = userText ? parseUuid(*userText) : std::nullopt;
    // "offline" needs only the account.
    if (!client || !user || (!friends && status != ActivityStatus::offline)) {
        // Every collected completion still runs, later, even though nothing was sent.
        finishLater([finish, done] { finish(done); });
        return;
    }
    // Read before the row is built; for any status but focusing, this is nothing.
    const std::optional<QString> location = sharedLocationName(friends, status);

    UserActivityDTO row;
    row.userId = *user;
    // Only focusing fills the other fields, so idle and offline rows leave them as UserActivityDTO
    // has them.
    row.status = rawValue(status);
    if (status == ActivityStatus::focusing) {
        // Friends see the application in front, as the tracker has it, and the
        // session's clock, as the engine publishes it.
        if (m_appTracker) {
            if (const auto app = m_appTracker->currentApp()) {
                row.currentApp = app->name;
                row.currentCategory = rawValue(app->category);
            }
        }
        if (FocusEngineInterface *engine = m_focusViewModel) {
            row.sessionStartTime = engine->sessionStartTime();
            row.elapsedSeconds = truncToInt64(engine->elapsedSeconds());
            row.focusLevel = rawValue(engine->focusLevel());
        }
        row.location = location;
    }
    // Set before execute, so a status asked for from here on waits behind this write.
    m_statusWriteInFlight = true;
    // Counted until the reply arrives, whatever its outcome, so that termination waits for it.
    ++m_publishing;
    client->execute(RestQuery(kActivityTable).upsert(row.toJson()), this,
                    [this, finish, done = std::move(done)](const BackendResult<QJsonValue> &result) {
                        // A failed write is only logged. Completions run as they would after a
                        // success, and nothing is retried.
                        logFailure(result, "status write");
                        --m_publishing;
                        m_statusWriteInFlight = false;
                        finish(done);
                        // The waiting write is sent with every completion gathered for it; its own
                        // reply may in turn send a newer waiting one.
                        if (auto waiting = std::exchange(m_waitingStatusWrite, std::nullopt))
                            sendStatus(waiting->status, std::move(waiting->done));
                    });
}

void RealtimeActivityService::broadcastOffline(Done done)
{
    // It follows the status write still on its way, which could otherwise reach the
    // backend after it and show the person online once the program has gone; and
    // nothing of this service is sent after it.
    m_wentOffline = true;
    // This goes through queueStatus rather than broadcastStatus, because the offline flag set just
    // above would otherwise end this write unsent too.
    queueStatus(ActivityStatus::offline, std::move(done));
}

void RealtimeActivityService::fetchFriendActivities(Done done)
{
    // Reset first, so an early return below counts as a successful read for the poll backoff.
    m_lastActivityReadFailed = false;
    BackendClient *client = m_account.supabaseClient();
    FriendServiceInterface *friends = m_friendService;
    if (!client || !friends) {
        finishLater(std::move(done));
        return;
    }
    QList<RestValue> ids;
    // Friend ids are taken now, while display names are read from the friend list again when the
    // reply arrives.
    for (const FriendProfile &profile : friends->friends())
        ids.append(RestValue(profile.id));
    // With no friends, the published hash is emptied and no query is sent.
    if (ids.isEmpty()) {
        setFriendActivities({});
        finishLater(std::move(done));
        return;
    }
    const quint64 epoch = m_epoch;
    client->execute(RestQuery(kActivityTable).select(QStringLiteral("*")).in(QStringLiteral("user_id"), ids), this,
                    [this, epoch, done = std::move(done)](const BackendResult<QJsonValue> &result) {
                        const auto rows = decodeRows<UserActivityRow>(result, "friends' activity read");
                        // Set whatever the epoch is; the poll's completion reads this flag.
                        m_lastActivityReadFailed = !rows;
                        if (rows && isCurrent(epoch)) {
                            QHash<QUuid, QString> names;
                            if (FriendServiceInterface *service = m_friendService) {
                                for (const FriendProfile &profile : service->friends())
                                    names.insert(profile.id, profile.displayName);
                            }
                            const QDateTime now = m_clock.now();
                            for (const UserActivityRow &row : *rows) {
                                FriendLiveActivity activity;
                                activity.userId = row.userId;
                                activity.displayName = names.value(row.userId, kUnknownFriendName);
                                activity.updatedAt = row.updatedAt;
                                // A row updated exactly 180 s ago is still copied. At 181 s, only
                                // the id, name and time are set, and the rest keeps
                                // FriendLiveActivity's defaults.
                                if (secondsBetween(row.updatedAt, now) <= kOfflineAfter) {
                                    activity.status =
                                        activityStatusFromRawValue(row.status).value_or(ActivityStatus::offline);
                                    activity.currentApp = row.currentApp;
                                    activity.currentCategory = row.currentCategory;
                                    activity.sessionStartTime = row.sessionStartTime;
                                    activity.elapsedSeconds = row.elapsedSeconds;
                                    activity.location = row.location;
                                    activity.groupSessionId = row.groupSessionId;
                                    activity.focusLevel =
                                        focusLevelFromRawValue(row.focusLevel).value_or(FocusLevel::idle);
                                }
                                // Entries are inserted one by one with a signal each; entries of
                                // friends missing from the reply stay as they were.
                                m_friendActivities.insert(row.userId, activity);
                                emit friendActivitiesChanged();
                            }
                        }
                        // Runs on an error and on a dropped reply as well.
                        if (done)
                            done();
                    });
}

// --- Feed

void RealtimeActivityService::fetchFeed(Done done)
{
    BackendClient *client = m_account.supabaseClient();
    if (!client) {
        finishLater(std::move(done));
        return;
    }
    const quint64 epoch = m_epoch;
    const RestQuery query = RestQuery(kFeedTable)
                                .select(kFeedSelect)
                                .order(QStringLiteral("created_at"), RestQuery::Order::Descending)
                                .limit(kFeedLimit);
    client->execute(
        query, this, [this, epoch, done = std::move(done)](const BackendResult<QJsonValue> &result) mutable {
            const auto rows = decodeRows<FeedItemWithProfile>(result, "feed read");
            // On failure or a stale reply, the current items stay as they are.
            if (!rows || !isCurrent(epoch)) {
                if (done)
                    done();
                return;
            }
            QList<ActivityFeedItem> items;
            QList<QUuid> ids;
            for (const FeedItemWithProfile &row : *rows) {
                items.append(row.toFeedItem());
                ids.append(row.id);
            }
            // An empty reply publishes an empty list without asking for reactions.
            if (items.isEmpty()) {
                setRecentFeedItems({});
                if (done)
                    done();
                return;
            }
            // The items are copied into the completion. The epoch is checked again there, because
            // the reactions reply comes later and a stop may fall in between.
            fetchReactions(ids, [this, epoch, items, done = std::move(done)](const ReactionMap &reactions) mutable {
                if (isCurrent(epoch)) {
                    for (ActivityFeedItem &item : items) {
                        const auto it = reactions.constFind(item.id);
                        // Items without reactions keep reactionCounts and myReactions as
                        // toFeedItem set them.
                        if (it != reactions.constEnd()) {
                            item.reactionCounts = it->counts;
                            item.myReactions = it->mine;
                        }
                    }
                    setRecentFeedItems(std::move(items));
                }
                if (done)
                    done();
            });
        });
}

void RealtimeActivityService::fetchReactions(const QList<QUuid> &feedItemIds,
                                             std::function<void(ReactionMap)> completion)
{
    BackendClient *client = m_account.supabaseClient();
    const std::optional<QString> userText = m_account.currentUserId();
    if (!client || !userText) {
        // The empty map is delivered on a later turn, as a real reply would be.
        QMetaObject::invokeMethod(
            this, [completion = std::move(completion)] { completion({}); }, Qt::QueuedConnection);
        return;
    }
    QList<RestValue> ids;
    for (const QUuid &id : feedItemIds)
        ids.append(RestValue(id));
    // The identifier is only compared, never sent: one that is no UUID marks no reaction.
    const std::optional<QUuid> me = parseUuid(*userText);
    client->execute(RestQuery(kReactionsTable).select(QStringLiteral("*")).in(QStringLiteral("feed_item_id"), ids),
                    this, [me, completion = std::move(completion)](const BackendResult<QJsonValue> &result) {
                        ReactionMap map;
                        const auto reactions = decodeRows<Reaction>(result, "reactions read");
                        // A failed read yields an empty map, not an error.
                        for (const Reaction &reaction : reactions.value_or(QList<Reaction>())) {
                            // Rows whose kind is not one of the four are skipped and counted
                            // nowhere.
                            const auto type = reactionTypeFromRawValue(reaction.reactionType);
                            if (!type)
                                continue;
                            // operator[] creates an empty tally on first use. For example, fire by
                            // me, fire by a friend and clap by a friend give counts fire 2 and
                            // clap 1, with mine holding only fire.
                            ReactionTally &tally = map[reaction.feedItemId];
                            tally.counts[*type] += 1;
                            if (me && reaction.userId == *me)
                                tally.mine.insert(*type);
                        }
                        completion(std::move(map));
                    });
}

void RealtimeActivityService::toggleReaction(const QUuid &feedItemId, ReactionType type,
                                             std::function<void(bool applied)> done)
{
    BackendClient *client = m_account.supabaseClient();
    if (!client) {
        if (done)
            finishLater([done = std::move(done)] { done(false); });
        return;
    }
    const QJsonObject params{{QStringLiteral("p_feed_item_id"), uuidString(feedItemId)},
                             {QStringLiteral("p_reaction_type"), rawValue(type)}};
    client->rpc(
        QStringLiteral("toggle_reaction"), params, this, [done = std::move(done)](BackendResult<QJsonValue> result) {
            // A reply the backend sent means it toggled, even when its body is unreadable.
            const bool applied = std::holds_alternative<QJsonValue>(result);
            if (const auto *value = std::get_if<QJsonValue>(&result)) {
                try {
                    if (!value->isObject())
                        throw json::DecodeError(QStringLiteral("the reply is not an object"));
                    // The decoded value is discarded; the only thing checked is whether it
                    // decodes.
                    ToggleReactionResponse::fromJson(value->toObject());
                } catch (const json::DecodeError &error) {
                    TAMLO_DEBUG(
                        QStringLiteral("[Activity] toggle reaction: unreadable reply: %1").arg(error.message()));
                }
            } else {
                logFailure(result, "toggle reaction");
            }
            if (done)
                done(applied);
        });
}

void RealtimeActivityService::writeFeedEvent(const QString &eventType, const FeedPayload &payload, Done done)
{
    BackendClient *client = m_account.supabaseClient();
    const std::optional<QString> userText = m_account.currentUserId();
    // The event ends unsent without a client, a signed-in user id or a friend service, or once
    // offline has been asked for.
    if (!client || !userText || !m_friendService || m_wentOffline) {
        finishLater(std::move(done));
        return;
    }
    // The user id is sent as the account's text, without UUID parsing.
    const FeedEventInsert event{*userText, eventType, payload};
    ++m_publishing;
    client->execute(RestQuery(kFeedTable).insert(event.toJson()), this,
                    [this, done = std::move(done)](const BackendResult<QJsonValue> &result) {
                        --m_publishing;
                        logFailure(result, "feed event write");
                        if (done)
                            done();
                    });
}

FeedPayload RealtimeActivityService::deepFocusPayload(double elapsedSeconds)
{
    // focus_level is fixed text, since this event is only posted on reaching deep3.
    return {{QStringLiteral("focus_level"), AnyCodableValue(QStringLiteral("deep3"))},
            {QStringLiteral("elapsed_seconds"), AnyCodableValue(truncToInt64(elapsedSeconds))}};
}

FeedPayload RealtimeActivityService::sessionCompletedPayload(const FocusSession &session, bool shareLocation)
{
    qint64 deepSeconds = 0;
    // Without a time to deep1, deep_seconds stays 0. For example, activeDuration 1500 and
    // timeToDeep1 300 give 1200, and a timeToDeep1 beyond activeDuration clamps to 0.
    if (session.timeToDeep1)
        deepSeconds = std::max<qint64>(0, truncToInt64(session.activeDuration - *session.timeToDeep1));
    // The final place name wins over the session's location. Without sharing, or with neither
    // value, the text is empty.
    const QString location =
        shareLocation ? session.finalPlaceName.value_or(session.location.value_or(QString())) : QString();
    // primary_category and primary_app fall back to the text unknown.
    return {{QStringLiteral("active_duration"), AnyCodableValue(session.activeDuration)},
            {QStringLiteral("deep_seconds"), AnyCodableValue(deepSeconds)},
            {QStringLiteral("primary_category"),
             AnyCodableValue(session.primaryCategory ? rawValue(*session.primaryCategory) : QStringLiteral("unknown"))},
            {QStringLiteral("primary_app"), AnyCodableValue(session.primaryApp.value_or(QStringLiteral("unknown")))},
            {QStringLiteral("location"), AnyCodableValue(location)},
            {QStringLiteral("focus_level"), AnyCodableValue(rawValue(session.maxLevel))}};
}

void RealtimeActivityService::postDeepFocusAchieved(FocusEngineInterface *engine, Done done)
{
    // A null engine posts zero elapsed seconds.
    writeFeedEvent(kDeepFocusAchieved, deepFocusPayload(engine ? engine->elapsedSeconds() : 0), std::move(done));
}

void RealtimeActivityService::postSessionCompleted(const FocusSession &session, Done done)
{
    const quint64 epoch = m_epoch;
    // The feed event is written only after the idle write has been answered or has ended unsent,
    // and the sharing choice is read at that moment, not when the session was saved.
    broadcastStatus(ActivityStatus::idle, [this, epoch, session, done = std::move(done)]() mutable {
        // After a stop the session belongs to a person who may no longer be signed in.
        if (!isCurrent(epoch)) {
            if (done)
                done();
            return;
        }
        // The feed goes to friends as the live row does: the place only while shared.
        const bool share = m_friendService && m_friendService->shareLocation();
        writeFeedEvent(kSessionCompleted, sessionCompletedPayload(session, share), std::move(done));
    });
}

} // namespace tamlo

#include "moc_RealtimeActivityService.cpp"
