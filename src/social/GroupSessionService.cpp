/*
 * Keeps the person's group membership in step with the backend. Each operation starts with one
 * procedure call or table read, decodes it through readReply and publishes the result with
 * setGroup or setGroupHistory, which emit the change signals. Every request and launched task
 * captures m_epoch, which stop advances. Group-state loads and syncs also capture m_membership,
 * which joins and leaves advance, so answers that predate either are dropped. Callbacks run their
 * completion whether the reply was used, dropped or failed.
 */
#include "social/GroupSessionService.h"

#include "backend/BackendClient.h"
#include "backend/RestQuery.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/Scheduler.h"
#include "platform/Uuid.h"
#include "social/GroupSessionServiceRows.h"
#include "social/JoinGroupResponse.h"
#include "social/SocialAccountInterface.h"
#include "social/UserActivityDTO.h"

#include <QMetaObject>

namespace tamlo {

namespace {

const QString kActivityTable = QStringLiteral("user_activity");

// The decoded reply, or nothing (logged) for a failed call or an unreadable reply.
template <typename Decode>
auto readReply(const char *operation, const BackendResult<QJsonValue> &result, Decode decode)
    -> std::optional<decltype(decode(QJsonValue()))>
{
    // A transport or backend failure is logged and reported as no reply, and the caller cannot
    // tell it from an unreadable reply.
    if (const auto *error = std::get_if<BackendError>(&result)) {
        TAMLO_DEBUG(
            QStringLiteral("GroupSessionService.%1 failed: %2").arg(QLatin1String(operation), error->description()));
        return std::nullopt;
    }
    // Only json::DecodeError is caught; any other exception thrown by decode leaves this function.
    try {
        return decode(std::get<QJsonValue>(result));
    } catch (const json::DecodeError &error) {
        TAMLO_DEBUG(QStringLiteral("GroupSessionService.%1: unreadable reply: %2")
                        .arg(QLatin1String(operation), error.message()));
        return std::nullopt;
    }
}

// A non-object reply, such as an array or null, becomes json::DecodeError, so readReply logs it as
// unreadable.
QJsonObject asObject(const QJsonValue &value)
{
    if (!value.isObject())
        throw json::DecodeError(QStringLiteral("reply: not an object"));
    return value.toObject();
}

// The group named by the person's own "user_activity" row (read as the live-activity
// service reads every row of that table).
std::optional<QUuid> groupOfActivityRow(const QJsonValue &value)
{
    // The outer optional from readReply stands for the read. This inner one is empty when the row
    // names no group, which syncGroupState treats as not being in a group.
    return UserActivityRow::fromJson(asObject(value)).groupSessionId;
}

} // namespace

GroupSessionService::GroupSessionService(Services services, QObject *parent)
    : QObject(parent)
    , m_account(services.account)
    , m_clock(services.clock)
    , m_scheduler(services.scheduler)
    , m_notifications(services.notifications)
{}

GroupSessionService::~GroupSessionService()
{
    // Removes the observer and the timer so neither calls back into a destroyed service.
    tearDown();
}

NotificationCenter &GroupSessionService::notificationCenter() const
{
    return m_notifications;
}

bool GroupSessionService::isPolling() const
{
    return m_pollTimer && m_pollTimer->isActive();
}

void GroupSessionService::launch(std::function<void()> task)
{
    // The task is queued on this object, so it runs after the current call returns. The epoch is
    // taken now, so a stop before it runs makes it do nothing.
    QMetaObject::invokeMethod(
        this,
        [this, epoch = m_epoch, task = std::move(task)] {
            if (isCurrent(epoch))
                task();
        },
        Qt::QueuedConnection);
}

void GroupSessionService::finishLater(Done done)
{
    // Unlike launch, there is no epoch check, so a completion queued before a stop still runs.
    if (done)
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}

// --- Lifecycle

void GroupSessionService::tearDown()
{
    m_pollTimer.reset();
    if (m_sessionSavedObserver) {
        notificationCenter().removeObserver(*m_sessionSavedObserver);
        m_sessionSavedObserver.reset();
    }
}

void GroupSessionService::start()
{
    // A start without a stop in between must not leave a second observer behind:
    // each one would leave the group again.
    tearDown();
    m_sessionSavedObserver = notificationCenter().addObserver(notifications::kSessionSaved, this,
                                                              [this](const Notification &) { onSessionSaved(); });
    startPolling();
    // Deferred so start returns before the first request; a stop in between cancels it.
    launch([this] { loadGroupHistory(); });
}

void GroupSessionService::stop()
{
    // The timer and observer go first so no poll or saved session starts a request. Then the epoch
    // moves so replies on their way are ignored. Last, the published state is emptied, with its
    // signals.
    tearDown();
    ++m_epoch;
    clearGroup();
    setGroupHistory({});
}

void GroupSessionService::onSessionSaved()
{
    // The group is checked when the task runs, not now, so a group joined or left in between is
    // what counts.
    launch([this] {
        if (m_activeGroup)
            leaveGroup();
    });
}

void GroupSessionService::startPolling()
{
    m_pollTimer.reset();
    m_pollTimer = m_scheduler.schedule(seconds(kPollInterval), true, this, [this] { pollTick(); });
}

void GroupSessionService::pollTick()
{
    // A group in any other state is shown as loaded and no longer refreshed.
    if (m_activeGroup && m_activeGroup->status == GroupSession::kActive)
        loadGroup(m_activeGroup->id);
}

// --- Operations

void GroupSessionService::loadGroupHistory(Done done)
{
    BackendClient *client = m_account.supabaseClient();
    if (!client) {
        finishLater(std::move(done));
        return;
    }
    // Only offset 0 is asked for, so only the first kHistoryLimit sessions are ever shown.
    client->rpc(QStringLiteral("get_group_session_history"),
                {{QStringLiteral("p_limit"), kHistoryLimit}, {QStringLiteral("p_offset"), 0}}, this,
                [this, epoch = m_epoch, done = std::move(done)](const BackendResult<QJsonValue> &result) {
                    if (isCurrent(epoch)) {
                        // On a failure setGroupHistory is not called, so the previous list stays
                        // and no signal is emitted.
                        if (auto rows = readReply("loadGroupHistory", result, decodeGroupSessionHistory)) {
                            QList<GroupSessionHistoryItem> items;
                            items.reserve(rows->size());
                            for (const GroupSessionHistoryRow &row : *rows)
                                items.append(GroupSessionHistoryItem::fromRow(row));
                            setGroupHistory(std::move(items));
                        }
                    }
                    if (done)
                        done();
                });
}

void GroupSessionService::joinSession(const QUuid &targetUserId, JoinDone done)
{
    const auto finish = [this](JoinDone d, bool joined) {
        if (d)
            QMetaObject::invokeMethod(
                this, [d = std::move(d), joined] { d(joined); }, Qt::QueuedConnection);
    };
    BackendClient *client = m_account.supabaseClient();
    const auto userText = m_account.currentUserId();
    const auto user = userText ? parseUuid(*userText) : std::nullopt;
    if (!client || !user) {
        finish(std::move(done), false);
        return;
    }
    // Advanced on send, so a group-state reply to a request made before the join is dropped.
    ++m_membership;
    client->rpc(
        QStringLiteral("join_group_session"), {{QStringLiteral("target_user_id"), uuidString(targetUserId)}}, this,
        [this, epoch = m_epoch, me = *user, targetUserId,
         done = std::move(done)](const BackendResult<QJsonValue> &result) mutable {
            const auto end = [&done](bool joined) {
                if (done)
                    done(joined);
            };
            if (!isCurrent(epoch))
                return end(false);
            // Advanced again on the answer and captured for the load below. A group-state request
            // sent between send and answer is dropped too, while the join's own load matches.
            const quint64 membership = ++m_membership;
            const auto response = readReply(
                "joinSession", result, [](const QJsonValue &v) { return JoinGroupResponse::fromJson(asObject(v)); });
            // A refusal changes nothing, even when it names a group.
            if (!response || response->error || !response->groupId)
                return end(false);
            const QUuid groupId = *response->groupId;
            // The continuation always runs, because loadGroup calls done even when it dropped or
            // failed its reply.
            loadGroup(groupId, [this, epoch, membership, me, targetUserId, groupId, done = std::move(done)]() mutable {
                if (!isCurrent(epoch)) {
                    if (done)
                        done(false);
                    return;
                }
                // Not after a leave (or another join) that came meanwhile.
                if (!m_activeGroup && membership == m_membership) {
                    // The backend named the group but could not show it: the two of us
                    // stand in for it until the next refresh.
                    GroupSession local{groupId, GroupSession::kActive, me, m_clock.now(), std::nullopt};
                    QList<GroupParticipant> participants;
                    participants.append({groupId, me, m_clock.now(), std::nullopt, std::nullopt});
                    participants.append({groupId, targetUserId, m_clock.now(), std::nullopt, std::nullopt});
                    setGroup(std::move(local), std::move(participants));
                }
                loadGroupHistory([done = std::move(done)] {
                    if (done)
                        done(true);
                });
            });
        });
}

void GroupSessionService::loadGroup(const QUuid &groupId, Done done)
{
    BackendClient *client = m_account.supabaseClient();
    if (!client) {
        finishLater(std::move(done));
        return;
    }
    client->rpc(QStringLiteral("get_group_state"), {{QStringLiteral("p_group_id"), uuidString(groupId)}}, this,
                [this, epoch = m_epoch, membership = m_membership, groupId,
                 done = std::move(done)](const BackendResult<QJsonValue> &result) {
                    // A join or leave since the request: the answer describes a
                    // membership that has changed.
                    if (isCurrent(epoch) && membership == m_membership) {
                        const auto response = readReply("loadGroup", result, [](const QJsonValue &v) {
                            return GroupStateResponse::fromJson(asObject(v));
                        });
                        // A failed call, an unreadable reply, a refusal or a reply without a group
                        // all clear the published group, unlike a failed history load.
                        if (!response || response->error || !response->group) {
                            clearGroup();
                        } else {
                            QList<GroupParticipant> present;
                            for (const GroupStateParticipant &p :
                                 response->participants.value_or(QList<GroupStateParticipant>())) {
                                // Only people without left_at are published.
                                if (!p.leftAt)
                                    present.append(p.toGroupParticipant(groupId));
                            }
                            // The group is published whatever its status; a status other than
                            // kActive stops the poll from refreshing it.
                            setGroup(response->group, std::move(present));
                        }
                    }
                    if (done)
                        done();
                });
}

void GroupSessionService::leaveGroup(Done done)
{
    BackendClient *client = m_account.supabaseClient();
    if (!client || !m_activeGroup) {
        finishLater(std::move(done));
        return;
    }
    // Advanced on send, so a poll already in flight cannot restore the group being left.
    ++m_membership;
    client->rpc(QStringLiteral("leave_group_session"), {{QStringLiteral("group_id"), uuidString(m_activeGroup->id)}},
                this, [this, epoch = m_epoch, done = std::move(done)](const BackendResult<QJsonValue> &result) mutable {
                    // Advanced again on the answer, so a poll sent while the leave was pending,
                    // when the group was still shown, is dropped too.
                    if (isCurrent(epoch))
                        ++m_membership;
                    // A failed or stale leave keeps the group shown; only done runs.
                    if (!isCurrent(epoch) ||
                        !readReply("leaveGroup", result, [](const QJsonValue &) { return true; })) {
                        if (done)
                            done();
                        return;
                    }
                    clearGroup();
                    loadGroupHistory(std::move(done));
                });
}

void GroupSessionService::syncGroupState(Done done)
{
    BackendClient *client = m_account.supabaseClient();
    const auto userText = m_account.currentUserId();
    const auto user = userText ? parseUuid(*userText) : std::nullopt;
    if (!client || !user) {
        finishLater(std::move(done));
        return;
    }
    const RestQuery query = RestQuery(kActivityTable).select().eq(QStringLiteral("user_id"), *user).single();
    client->execute(query, this,
                    [this, epoch = m_epoch, membership = m_membership,
                     done = std::move(done)](const BackendResult<QJsonValue> &result) mutable {
                        if (!isCurrent(epoch) || membership != m_membership) {
                            if (done)
                                done();
                            return;
                        }
                        // A person without a row gets an error here, as with a failed read.
                        const auto group = readReply("syncGroupState", result, groupOfActivityRow);
                        // !group means the read failed and !*group means the row names no group;
                        // both clear the group.
                        if (!group || !*group) {
                            clearGroup();
                            if (done)
                                done();
                            return;
                        }
                        loadGroup(**group, std::move(done));
                    });
}

// --- Published state

void GroupSessionService::setGroup(std::optional<GroupSession> group, QList<GroupParticipant> participants)
{
    // Between the two signals, a handler of activeGroupChanged sees the new group with the old
    // participants.
    m_activeGroup = std::move(group);
    emit activeGroupChanged();
    m_groupParticipants = std::move(participants);
    emit groupParticipantsChanged();
}

void GroupSessionService::setGroupHistory(QList<GroupSessionHistoryItem> history)
{
    m_groupHistory = std::move(history);
    emit groupHistoryChanged();
}

} // namespace tamlo

#include "moc_GroupSessionService.cpp"
