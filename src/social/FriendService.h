#pragma once

#include "backend/PollBackoff.h"

#include "backend/BackendResult.h"
#include "social/FriendProfile.h"
#include "social/FriendRequest.h"
#include "social/FriendServiceInterface.h"
#include "social/SendFriendRequestResponse.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tamlo {

class BackendClient;

class ScheduledTask;
class Scheduler;
class SocialAccountInterface;

// The signed-in person's friends, the friend requests they have received, their
// friend code, location-sharing choice and building status, all kept in the hosted
// backend; and the friend actions (send a request by code, accept, reject, remove,
// block, switch location sharing, set the building status).
//
// Every operation reads the backend client and the current user from the account
// seam when it runs and does nothing without what it needs. User identifiers go
// into filters and parameters re-rendered from parsed UUIDs (upper case); a user
// identifier that is no UUID counts as nobody signed in.
//
// reset() advances the epoch: a reply to a call started before it (a sign-out or an
// account switch) is dropped, so it never shows the previous person's data. A remove
// or block (when sent and when answered) drops the friend and request lists read
// before it, so a poll answered late never brings the person back. Every
// completion still runs once the operation has ended, after the call returned, and
// never once the service is gone. Main thread only.
class FriendService final : public FriendServiceInterface
{
    Q_OBJECT

public:
    static constexpr double kPollInterval = 15; // seconds between refreshes of requests and friends

    // errorMessage texts.
    static const QString kSelfRequestMessage;          // "You can't send a friend request to yourself"
    static const QString kSendFailedMessage;           // "Failed to send request"
    static const QString kUserNotFoundMessage;         // "No user found with that code"
    static const QString kAlreadyFriendsMessage;       // "You're already friends"
    static const QString kRequestAlreadySentMessage;   // "Request already sent"
    static const QString kSomethingWentWrongMessage;   // "Something went wrong"
    static const QString kAcceptFailedMessage;         // "Failed to accept friend request"
    static const QString kRejectFailedMessage;         // "Failed to reject request"
    static const QString kRemoveFailedMessage;         // "Failed to remove friend"
    static const QString kBlockFailedMessage;          // "Failed to block user"
    static const QString kPrivacyFailedMessage;        // "Failed to update location sharing"
    static const QString kBuildingStatusFailedMessage; // "Failed to update building status"

    using Done = FriendServiceInterface::Done;
    using SendDone = FriendServiceInterface::SendDone;
    using SaveDone = FriendServiceInterface::SaveDone;

    // account and scheduler must outlive the service.
    FriendService(SocialAccountInterface &account, Scheduler &scheduler, QObject *parent = nullptr);
    ~FriendService() override;

    // --- Published state (each setter emits its change signal on every assignment)
    const QList<FriendProfile> &friends() const override { return m_friends; }
    const QList<FriendRequest> &pendingRequests() const override { return m_pendingRequests; }
    const QString &myFriendCode() const override { return m_myFriendCode; }
    const std::optional<QString> &myBuildingStatus() const override { return m_myBuildingStatus; }
    bool shareLocation() const override { return m_shareLocation; }
    // True while sendRequest waits for the backend.
    bool isLoading() const override { return m_isLoading; }
    // The last failure of an action the person started; cleared by sendRequest and reset.
    const std::optional<QString> &errorMessage() const override { return m_errorMessage; }

    // Advanced by every reset; replies of calls started in an older epoch are dropped.
    quint64 epoch() const { return m_epoch; }
    bool isPolling() const;

    // --- Operations

    // Friends, received requests, location-sharing choice, friend code and building
    // status, loaded together; done runs when all five have ended, whatever their
    // outcome. A failed load keeps its value and shows no message.
    void loadAll(Done done = {}) override;
    // Refreshes requests, then friends, every kPollInterval (first one interval from
    // now); replaces an earlier timer. A tick passes while the last refresh is on its
    // way, and while refreshes fail the wait doubles, up to eight intervals.
    void startPolling() override;
    // A refresh of the poll is on its way; the polls that failed in a row.
    bool isPollRefreshing() const { return m_pollRefreshing; }
    int pollFailures() const { return m_pollBackoff.failures(); }
    // Stops polling, drops replies still on their way and empties the published state
    // (isLoading keeps its value).
    void reset() override;

    // Asks the backend to befriend the owner of code. The reply (absent when nothing
    // was sent, the call failed or the reply was dropped) goes to done.
    void sendRequest(const QString &code, SendDone done = {}) override;
    // Accepts a received request, then reloads friends and requests.
    void acceptRequest(const QUuid &requestId, Done done = {}) override;
    // Rejects a received request, then reloads the requests.
    void rejectRequest(const QUuid &requestId, Done done = {}) override;
    // Ends the friendship and takes the friend off the list; done learns whether the
    // backend took it.
    void removeFriend(const QUuid &friendId, ActionDone done = {}) override;
    // Blocks the person and takes them off the friends and the requests; done as above.
    void blockUser(const QUuid &userId, ActionDone done = {}) override;
    // Shows the choice at once and saves it; a failed save shows the saved value
    // again and sets errorMessage.
    void updatePrivacy(bool share, Done done = {}) override;
    // The same for the building status (absent clears it); done learns whether the
    // backend took it (false without a client, after a failure or a reset).
    void updateBuildingStatus(const std::optional<QString> &status, SaveDone done = {}) override;

    static bool matchesFriendId(const FriendProfile &profile, const QUuid &id) { return profile.id == id; }
    static bool matchesSenderId(const FriendRequest &request, const QUuid &id) { return request.senderId == id; }

private:
    void fetchPendingRequests(Done done);
    void fetchFriends(Done done);
    void loadFriendCode(Done done);
    void fetchPrivacySettings(Done done);
    void fetchBuildingStatus(Done done);
    void refresh(Done done);
    void pollTick();

    // An action's procedure call: on success onSuccess(done) runs, on failure
    // errorMessage becomes failureMessage and done runs; a dropped reply only runs done.
    void runAction(const char *name, const QString &procedure, const QJsonObject &params, const QString &failureMessage,
                   std::function<void(Done)> onSuccess, Done done);

    // The signed-in person's identifier, parsed; nothing when absent or not a UUID.
    std::optional<QUuid> currentUser() const;
    // Runs done after the current call has returned (for calls that end at once).
    void finishLater(Done done);
    // The client and the signed-in person a call needs; without them done runs
    // later and there is nothing.
    std::optional<std::pair<BackendClient *, QUuid>> signedInClient(Done &done);
    // A load's completion: the reply read with decode goes to apply unless a reset
    // came in between; done runs either way.
    // listRead: the reply is a friend or request list, dropped after a remove or
    // block that came since the call.
    template <typename Decode, typename Apply>
    BackendCompletion<QJsonValue> applyReply(const char *operation, Decode decode, Apply apply, Done done,
                                             bool listRead = false);

    void setFriends(QList<FriendProfile> value);
    void setPendingRequests(QList<FriendRequest> value);
    void setMyFriendCode(const QString &value);
    void setMyBuildingStatus(const std::optional<QString> &value);
    void setShareLocation(bool value);
    void setLoading(bool value);
    void setErrorMessage(const std::optional<QString> &value);

    SocialAccountInterface &m_account;
    Scheduler &m_scheduler;
    std::unique_ptr<ScheduledTask> m_pollTimer;
    PollBackoff m_pollBackoff;
    bool m_pollRefreshing = false;
    quint64 m_failedReads = 0; // replies that were errors, for the poll's backoff
    quint64 m_epoch = 0;
    quint64 m_listChanges = 0; // advanced by removes and blocks, sent and answered

    QList<FriendProfile> m_friends;
    QList<FriendRequest> m_pendingRequests;
    QString m_myFriendCode;
    std::optional<QString> m_myBuildingStatus;
    bool m_shareLocation = false;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;

    // What the backend last confirmed (read or saved), shown again when a save fails.
    bool m_savedShareLocation = false;
    std::optional<QString> m_savedBuildingStatus;
};

} // namespace tamlo
