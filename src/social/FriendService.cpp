/*
 * Holds the signed-in person's friends, received requests, friend code, building status and
 * location-sharing setting, loads them from the backend and carries out friend actions. Every
 * backend completion compares m_epoch, which reset() bumps, so replies arriving after a reset
 * change nothing. List reads also compare m_listChanges, so a read begun before a remove or block
 * cannot bring the old list back. Actions go through runAction, which reports failure in
 * errorMessage and reloads or edits the lists on success. When no call can be made, the Done is
 * still invoked through a queued call.
 */
#include "social/FriendService.h"

#include "backend/BackendClient.h"
#include "backend/RestQuery.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/Uuid.h"
#include "social/FriendServiceRows.h"
#include "social/SocialAccountInterface.h"

#include <QMetaObject>

#include <algorithm>
#include <memory>

namespace tamlo {

// User-facing texts placed in errorMessage. sendErrorText picks the user-not-found,
// already-friends and already-sent texts from the reply's error code.
const QString FriendService::kSelfRequestMessage = QStringLiteral("You can't send a friend request to yourself");
const QString FriendService::kSendFailedMessage = QStringLiteral("Failed to send request");
const QString FriendService::kUserNotFoundMessage = QStringLiteral("No user found with that code");
const QString FriendService::kAlreadyFriendsMessage = QStringLiteral("You're already friends");
const QString FriendService::kRequestAlreadySentMessage = QStringLiteral("Request already sent");
const QString FriendService::kSomethingWentWrongMessage = QStringLiteral("Something went wrong");
const QString FriendService::kAcceptFailedMessage = QStringLiteral("Failed to accept friend request");
const QString FriendService::kRejectFailedMessage = QStringLiteral("Failed to reject request");
const QString FriendService::kRemoveFailedMessage = QStringLiteral("Failed to remove friend");
const QString FriendService::kBlockFailedMessage = QStringLiteral("Failed to block user");
const QString FriendService::kPrivacyFailedMessage = QStringLiteral("Failed to update location sharing");
const QString FriendService::kBuildingStatusFailedMessage = QStringLiteral("Failed to update building status");

namespace {

// The completion of an action that says whether the backend took it.
FriendService::Done reportingSuccess(FriendService::ActionDone done, std::shared_ptr<bool> succeeded)
{
    // The flag is shared with the action's success branch, which sets it before calling this
    // completion. A backend failure, a stale epoch or a missing client leaves it false, so done
    // receives false.
    return [done = std::move(done), succeeded = std::move(succeeded)] {
        if (done)
            done(*succeeded);
    };
}

// Table names and select clauses. The select strings join the profile through a named foreign key
// so each row carries the person's details with it.
const QString kProfiles = QStringLiteral("profiles");
const QString kFriendRequests = QStringLiteral("friend_requests");
const QString kFriendships = QStringLiteral("friendships");
const QString kRequestSelect = QStringLiteral("*, profiles!friend_requests_sender_profile_fkey(display_name)");
const QString kFriendSelect = QStringLiteral(
    "friend_id, profiles!friendships_friend_profile_fkey(id, display_name, friend_code, building_status)");

// The decoded reply, or nothing (logged) for a failed call or an unreadable reply.
template <typename Decode>
auto readReply(const char *operation, const BackendResult<QJsonValue> &result, Decode decode)
    -> std::optional<decltype(decode(QJsonValue()))>
{
    // A backend error is logged with the operation name and yields nothing. Only json::DecodeError
    // thrown by decode is caught, so decoders must report a bad shape by throwing that type.
    if (const auto *error = std::get_if<BackendError>(&result)) {
        TAMLO_DEBUG(QStringLiteral("FriendService.%1 failed: %2").arg(QLatin1String(operation), error->description()));
        return std::nullopt;
    }
    try {
        return decode(std::get<QJsonValue>(result));
    } catch (const json::DecodeError &error) {
        TAMLO_DEBUG(
            QStringLiteral("FriendService.%1: unreadable reply: %2").arg(QLatin1String(operation), error.message()));
        return std::nullopt;
    }
}

// Throws rather than returning an empty object, so readReply logs a reply of the wrong shape and
// the apply step is skipped.
QJsonObject asObject(const QJsonValue &value)
{
    if (!value.isObject())
        throw json::DecodeError(QStringLiteral("reply: not an object"));
    return value.toObject();
}

QString asText(const QJsonValue &value)
{
    if (!value.isString())
        throw json::DecodeError(QStringLiteral("reply: not a text"));
    return value.toString();
}

// Any successful reply counts, whatever its body, so only a backend error makes an action fail.
bool succeeded(const char *operation, const BackendResult<QJsonValue> &result)
{
    return readReply(operation, result, [](const QJsonValue &) { return true; }).has_value();
}

// A code outside the three known ones shows the generic "Something went wrong" text.
QString sendErrorText(const QString &error)
{
    if (error == SendFriendRequestResponse::kUserNotFound)
        return FriendService::kUserNotFoundMessage;
    if (error == SendFriendRequestResponse::kAlreadyFriends)
        return FriendService::kAlreadyFriendsMessage;
    if (error == SendFriendRequestResponse::kRequestAlreadySent)
        return FriendService::kRequestAlreadySentMessage;
    return FriendService::kSomethingWentWrongMessage;
}

} // namespace

FriendService::FriendService(SocialAccountInterface &account, Scheduler &scheduler, QObject *parent)
    : FriendServiceInterface(parent)
    , m_account(account)
    , m_scheduler(scheduler)
{}

FriendService::~FriendService() = default;

bool FriendService::isPolling() const
{
    // Polling counts only while the timer handle exists and is active; reset() drops it and
    // startPolling() replaces it.
    return m_pollTimer && m_pollTimer->isActive();
}

std::optional<QUuid> FriendService::currentUser() const
{
    const auto text = m_account.currentUserId();
    // An account id that does not parse as a UUID is treated like having no signed-in user.
    return text ? parseUuid(*text) : std::nullopt;
}

void FriendService::finishLater(Done done)
{
    // Queued rather than called directly, so done runs after the caller has returned, as it would
    // after a real reply. Because this object is the context, Qt drops the call if the object is
    // destroyed first.
    if (done)
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}

// --- Loads

std::optional<std::pair<BackendClient *, QUuid>> FriendService::signedInClient(Done &done)
{
    // When the client or the user is missing, done is moved out and scheduled here. The caller
    // must then return at once and not use done again.
    BackendClient *client = m_account.supabaseClient();
    const auto user = currentUser();
    if (!client || !user) {
        finishLater(std::move(done));
        return std::nullopt;
    }
    return std::pair{client, *user};
}

template <typename Decode, typename Apply>
BackendCompletion<QJsonValue> FriendService::applyReply(const char *operation, Decode decode, Apply apply, Done done,
                                                        bool listRead)
{
    // The lambda snapshots m_epoch and m_listChanges when the call is made and compares them when
    // the reply arrives. After reset() the reply is ignored, and a list read is also ignored when
    // a remove or block ran in between. done runs in every case so chained loads keep going.
    return [this, operation, listRead, epoch = m_epoch, changes = m_listChanges, decode = std::move(decode),
            apply = std::move(apply), done = std::move(done)](BackendResult<QJsonValue> result) {
        // Failures are counted before the staleness check, so the poll backoff also sees errors
        // from replies that are otherwise ignored.
        if (std::holds_alternative<BackendError>(result))
            ++m_failedReads;
        if (epoch == m_epoch && (!listRead || changes == m_listChanges)) {
            if (auto value = readReply(operation, result, decode))
                apply(std::move(*value));
        }
        if (done)
            done();
    };
}

void FriendService::loadAll(Done done)
{
    // The five run together; done follows the last of them.
    auto remaining = std::make_shared<int>(5);
    // Each of the five calls ends by invoking one once, from its reply or through finishLater. The
    // counter therefore falls 5, 4, 3, 2, 1, 0, and done runs only at zero.
    const Done one = [remaining, done = std::move(done)] {
        if (--*remaining == 0 && done)
            done();
    };
    fetchFriends(one);
    fetchPendingRequests(one);
    fetchPrivacySettings(one);
    loadFriendCode(one);
    fetchBuildingStatus(one);
}

void FriendService::fetchPendingRequests(Done done)
{
    const auto target = signedInClient(done);
    if (!target)
        return;
    const auto [client, user] = *target;
    // Only open requests addressed to this person, newest first, with rows lacking created_at
    // placed last.
    const RestQuery query =
        RestQuery(kFriendRequests)
            .select(kRequestSelect)
            .eq(QStringLiteral("receiver_id"), user)
            .eq(QStringLiteral("status"), QStringLiteral("pending"))
            .order(QStringLiteral("created_at"), RestQuery::Order::Descending, RestQuery::Nulls::Last);
    client->execute(query, this,
                    applyReply(
                        "fetchPendingRequests", decodeFriendRequests,
                        [this](QList<FriendRequest> requests) { setPendingRequests(std::move(requests)); },
                        std::move(done), true));
}

void FriendService::fetchFriends(Done done)
{
    const auto target = signedInClient(done);
    if (!target)
        return;
    const auto [client, user] = *target;
    // This person's friendship rows, each carrying the friend's profile from the join in
    // kFriendSelect.
    const RestQuery query = RestQuery(kFriendships).select(kFriendSelect).eq(QStringLiteral("user_id"), user);
    client->execute(query, this,
                    applyReply(
                        "fetchFriends", decodeFriendProfiles,
                        [this](QList<FriendProfile> profiles) { setFriends(std::move(profiles)); }, std::move(done),
                        true));
}

void FriendService::loadFriendCode(Done done)
{
    const auto target = signedInClient(done);
    if (!target)
        return;
    const auto [client, user] = *target;
    // The reply must be a bare JSON string; asText turns anything else into a logged decode
    // failure, and the code stays as it was. This is not a list read, so a remove or block does
    // not discard it.
    client->rpc(QStringLiteral("generate_friend_code"), {{QStringLiteral("target_user_id"), uuidString(user)}}, this,
                applyReply(
                    "loadFriendCode", asText, [this](const QString &code) { setMyFriendCode(code); }, std::move(done)));
}

void FriendService::fetchPrivacySettings(Done done)
{
    const auto target = signedInClient(done);
    if (!target)
        return;
    const auto [client, user] = *target;
    // single() asks for one profile row, which asObject then requires to be a JSON object.
    const RestQuery query =
        RestQuery(kProfiles).select(QStringLiteral("share_location")).eq(QStringLiteral("id"), user).single();
    client->execute(query, this,
                    applyReply(
                        "fetchPrivacySettings", [](const QJsonValue &v) { return PrivacyRow::fromJson(asObject(v)); },
                        [this](const PrivacyRow &row) {
                            // The saved value is the backend's last known setting, which
                            // updatePrivacy restores when a later write fails.
                            m_savedShareLocation = row.shareLocation;
                            setShareLocation(row.shareLocation);
                        },
                        std::move(done)));
}

void FriendService::fetchBuildingStatus(Done done)
{
    const auto target = signedInClient(done);
    if (!target)
        return;
    const auto [client, user] = *target;
    const RestQuery query =
        RestQuery(kProfiles).select(QStringLiteral("building_status")).eq(QStringLiteral("id"), user).single();
    client->execute(query, this,
                    applyReply(
                        "fetchBuildingStatus", [](const QJsonValue &v) { return StatusRow::fromJson(asObject(v)); },
                        [this](const StatusRow &row) {
                            // Kept as the last confirmed status, which updateBuildingStatus falls
                            // back to when a save fails.
                            m_savedBuildingStatus = row.buildingStatus;
                            setMyBuildingStatus(row.buildingStatus);
                        },
                        std::move(done)));
}

// --- Polling

void FriendService::startPolling()
{
    // Any earlier timer is destroyed first, so repeated calls never leave two timers running. The
    // backoff and the refreshing flag start over.
    m_pollTimer.reset();
    m_pollBackoff.reset();
    m_pollRefreshing = false;
    m_pollTimer = m_scheduler.schedule(seconds(kPollInterval), true, this, [this] { pollTick(); });
}

void FriendService::pollTick()
{
    // One refresh at a time, and fewer while they fail.
    if (!m_pollBackoff.tick())
        return;
    m_pollRefreshing = true;
    // The failure count is taken before the refresh, so the backoff is told of success only when
    // no read failed while the refresh ran.
    const quint64 failedBefore = m_failedReads;
    refresh([this, failedBefore] {
        m_pollRefreshing = false;
        m_pollBackoff.finished(m_failedReads == failedBefore);
    });
}

void FriendService::refresh(Done done)
{
    // The two reads run one after the other, requests first. done is handed to the friends read,
    // so it runs after both.
    fetchPendingRequests([this, done = std::move(done)]() mutable { fetchFriends(std::move(done)); });
}

void FriendService::reset()
{
    // Dropping the timer stops polling. Bumping m_epoch makes every reply still in flight change
    // nothing, although its Done still runs.
    m_pollTimer.reset();
    m_pollBackoff.reset();
    m_pollRefreshing = false;
    ++m_epoch;
    // Saved values are cleared too, so a later failed write cannot roll back to the previous
    // account's setting.
    m_savedShareLocation = false;
    m_savedBuildingStatus.reset();
    setFriends({});
    setPendingRequests({});
    setMyFriendCode(QString());
    setMyBuildingStatus(std::nullopt);
    setShareLocation(false);
    setErrorMessage(std::nullopt);
}

// --- Actions

void FriendService::sendRequest(const QString &code, SendDone done)
{
    // Completions are queued so a refused request reports after sendRequest has returned, just as
    // a reply would.
    const auto finish = [this](SendDone d, const std::optional<SendFriendRequestResponse> &response) {
        if (d)
            QMetaObject::invokeMethod(
                this, [d = std::move(d), response] { d(response); }, Qt::QueuedConnection);
    };
    // Without a client the caller gets nothing, and no error message is shown.
    BackendClient *client = m_account.supabaseClient();
    if (!client) {
        finish(std::move(done), std::nullopt);
        return;
    }
    // A code equal to this person's own friend code is refused locally, with no backend call.
    if (code == m_myFriendCode) {
        setErrorMessage(kSelfRequestMessage);
        finish(std::move(done), std::nullopt);
        return;
    }
    // The spinner goes on and any old error is cleared before the call; end turns the spinner off
    // on every path.
    setLoading(true);
    setErrorMessage(std::nullopt);
    const quint64 epoch = m_epoch;
    client->rpc(QStringLiteral("send_friend_request"), {{QStringLiteral("code"), code}}, this,
                [this, epoch, done = std::move(done)](const BackendResult<QJsonValue> &result) mutable {
                    const auto end = [this, epoch](const SendDone &d,
                                                   std::optional<SendFriendRequestResponse> response) {
                        // The spinner belongs to the call; the reply only to the person who made it.
                        setLoading(false);
                        if (d)
                            d(epoch == m_epoch ? std::move(response) : std::nullopt);
                    };
                    // After reset() the reply is ignored: no message is set and the caller
                    // receives nothing.
                    if (epoch != m_epoch) {
                        end(done, std::nullopt);
                        return;
                    }
                    const auto response = readReply("sendRequest", result, [](const QJsonValue &v) {
                        return SendFriendRequestResponse::fromJson(asObject(v));
                    });
                    // A failed call or an unreadable reply shows the generic send failure, not one
                    // of the coded messages.
                    if (!response) {
                        setErrorMessage(kSendFailedMessage);
                        end(done, std::nullopt);
                        return;
                    }
                    // A reply with an error code is passed to the caller as is, so the caller can
                    // read the code as well as the message.
                    if (response->error) {
                        setErrorMessage(sendErrorText(*response->error));
                        end(done, response);
                        return;
                    }
                    const Done finished = [end, done, response] { end(done, response); };
                    // An auto-accepted request means the two are already friends, so the friends
                    // list reloads before the request list; otherwise only the request list
                    // reloads. The spinner and the caller's done wait for these reads.
                    if (response->status == SendFriendRequestResponse::kAutoAccepted)
                        fetchFriends([this, finished] { fetchPendingRequests(finished); });
                    else
                        fetchPendingRequests(finished);
                });
}

void FriendService::runAction(const char *name, const QString &procedure, const QJsonObject &params,
                              const QString &failureMessage, std::function<void(Done)> onSuccess, Done done)
{
    BackendClient *client = m_account.supabaseClient();
    if (!client) {
        finishLater(std::move(done));
        return;
    }
    client->rpc(procedure, params, this,
                [this, name, failureMessage, epoch = m_epoch, onSuccess = std::move(onSuccess),
                 done = std::move(done)](const BackendResult<QJsonValue> &result) mutable {
                    // A reply after reset() finishes without touching state or showing an error.
                    if (epoch != m_epoch) {
                        if (done)
                            done();
                        return;
                    }
                    if (!succeeded(name, result)) {
                        setErrorMessage(failureMessage);
                        if (done)
                            done();
                        return;
                    }
                    // onSuccess takes over done and must call it, after its reloads or local
                    // edits.
                    onSuccess(std::move(done));
                });
}

void FriendService::acceptRequest(const QUuid &requestId, Done done)
{
    // Accepting turns the sender into a friend, so both lists reload, friends first, and done runs
    // after the second read.
    runAction(
        "acceptRequest", QStringLiteral("accept_friend_request"),
        {{QStringLiteral("request_id"), uuidString(requestId)}}, kAcceptFailedMessage,
        [this](Done d) { fetchFriends([this, d = std::move(d)]() mutable { fetchPendingRequests(std::move(d)); }); },
        std::move(done));
}

void FriendService::rejectRequest(const QUuid &requestId, Done done)
{
    // Rejecting changes only the request list, which reloads.
    runAction(
        "rejectRequest", QStringLiteral("reject_friend_request"),
        {{QStringLiteral("request_id"), uuidString(requestId)}}, kRejectFailedMessage,
        [this](Done d) { fetchPendingRequests(std::move(d)); }, std::move(done));
}

void FriendService::removeFriend(const QUuid &friendId, ActionDone done)
{
    // The counter rises here so list reads already in flight are discarded. It rises again on
    // success, so reads started while the call ran are discarded too. The friend is then removed
    // from a copy of the list instead of reloading it.
    ++m_listChanges;
    const auto succeeded = std::make_shared<bool>(false);
    runAction(
        "removeFriend", QStringLiteral("remove_friend"), {{QStringLiteral("target_friend_id"), uuidString(friendId)}},
        kRemoveFailedMessage,
        [this, friendId, succeeded](const Done &d) {
            ++m_listChanges;
            *succeeded = true;
            QList<FriendProfile> remaining = m_friends;
            remaining.removeIf([&](const FriendProfile &p) { return matchesFriendId(p, friendId); });
            setFriends(std::move(remaining));
            if (d)
                d();
        },
        reportingSuccess(std::move(done), succeeded));
}

void FriendService::blockUser(const QUuid &userId, ActionDone done)
{
    ++m_listChanges;
    const auto succeeded = std::make_shared<bool>(false);
    runAction(
        "blockUser", QStringLiteral("block_user"), {{QStringLiteral("target_id"), uuidString(userId)}},
        kBlockFailedMessage,
        [this, userId, succeeded](const Done &d) {
            // The same double bump as in removeFriend keeps an older list read from bringing the
            // blocked person back.
            ++m_listChanges;
            *succeeded = true;
            QList<FriendProfile> friends = m_friends;
            friends.removeIf([&](const FriendProfile &p) { return matchesFriendId(p, userId); });
            setFriends(std::move(friends));
            // Blocking also drops pending requests from that person, so they leave both lists at
            // once.
            QList<FriendRequest> requests = m_pendingRequests;
            requests.removeIf([&](const FriendRequest &r) { return matchesSenderId(r, userId); });
            setPendingRequests(std::move(requests));
            if (d)
                d();
        },
        reportingSuccess(std::move(done), succeeded));
}

void FriendService::updatePrivacy(bool share, Done done)
{
    const auto target = signedInClient(done);
    if (!target)
        return;
    const auto [client, user] = *target;
    // The switch shows its new state before the backend answers.
    setShareLocation(share);
    const RestQuery query =
        RestQuery(kProfiles).update({{QStringLiteral("share_location"), share}}).eq(QStringLiteral("id"), user);
    client->execute(query, this,
                    [this, share, epoch = m_epoch, done = std::move(done)](const BackendResult<QJsonValue> &result) {
                        if (epoch == m_epoch) {
                            if (succeeded("updatePrivacy", result)) {
                                // Only a confirmed write moves the saved value that later failures
                                // roll back to.
                                m_savedShareLocation = share;
                            } else {
                                // Never show location sharing in a state the backend did not take.
                                if (m_shareLocation == share)
                                    setShareLocation(m_savedShareLocation);
                                setErrorMessage(kPrivacyFailedMessage);
                            }
                        }
                        if (done)
                            done();
                    });
}

void FriendService::updateBuildingStatus(const std::optional<QString> &status, SaveDone done)
{
    BackendClient *client = m_account.supabaseClient();
    // Without a client the save reports false through the queue, and no change is shown.
    if (!client) {
        if (done)
            finishLater([done = std::move(done)] { done(false); });
        return;
    }
    // Shown at once, as with location sharing. A failed save restores m_savedBuildingStatus only
    // if no newer status has been shown since.
    setMyBuildingStatus(status);
    client->rpc(QStringLiteral("update_building_status"), BuildingStatusParams{status}.toJson(), this,
                [this, status, epoch = m_epoch, done = std::move(done)](const BackendResult<QJsonValue> &result) {
                    // A reply after reset() reports false, and so does a backend failure.
                    bool saved = false;
                    if (epoch == m_epoch) {
                        saved = succeeded("updateBuildingStatus", result);
                        if (saved) {
                            m_savedBuildingStatus = status;
                        } else {
                            if (m_myBuildingStatus == status)
                                setMyBuildingStatus(m_savedBuildingStatus);
                            setErrorMessage(kBuildingStatusFailedMessage);
                        }
                    }
                    if (done)
                        done(saved);
                });
}

// --- Published state

void FriendService::setFriends(QList<FriendProfile> value)
{
    // Each setter emits its signal even when the value is unchanged, so every completed load
    // notifies its listeners.
    m_friends = std::move(value);
    emit friendsChanged();
}

void FriendService::setPendingRequests(QList<FriendRequest> value)
{
    m_pendingRequests = std::move(value);
    emit pendingRequestsChanged();
}

void FriendService::setMyFriendCode(const QString &value)
{
    m_myFriendCode = value;
    emit myFriendCodeChanged();
}

void FriendService::setMyBuildingStatus(const std::optional<QString> &value)
{
    m_myBuildingStatus = value;
    emit myBuildingStatusChanged();
}

void FriendService::setShareLocation(bool value)
{
    m_shareLocation = value;
    emit shareLocationChanged();
}

void FriendService::setLoading(bool value)
{
    m_isLoading = value;
    emit isLoadingChanged();
}

void FriendService::setErrorMessage(const std::optional<QString> &value)
{
    m_errorMessage = value;
    emit errorMessageChanged();
}

} // namespace tamlo

#include "moc_FriendService.cpp"
