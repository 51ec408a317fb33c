#pragma once

#include "social/FriendProfile.h"
#include "social/FriendRequest.h"
#include "social/SendFriendRequestResponse.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tamlo {

// The friend service as its users see it: the published friends, received requests,
// friend code, building status, location-sharing choice, busy flag and error text,
// each with its change signal; the friend actions the Friends page runs; and the
// load, poll and reset the social coordinator calls. The live-activity service reads
// the friends and the sharing choice. FriendService implements it; tests and the
// screenshot program use fakes.
class FriendServiceInterface : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void()>;
    using SendDone = std::function<void(std::optional<SendFriendRequestResponse>)>;
    // saved: the backend took the change.
    using SaveDone = std::function<void(bool saved)>;
    // succeeded: the backend took the action.
    using ActionDone = std::function<void(bool succeeded)>;

    using QObject::QObject;
    ~FriendServiceInterface() override = default;

    // --- Published state
    virtual const QList<FriendProfile> &friends() const = 0;
    // Received requests still open, newest first.
    virtual const QList<FriendRequest> &pendingRequests() const = 0;
    // Empty until loaded.
    virtual const QString &myFriendCode() const = 0;
    virtual const std::optional<QString> &myBuildingStatus() const = 0;
    // Friends may see the person's place while they focus.
    virtual bool shareLocation() const = 0;
    // True while a friend request waits for the backend.
    virtual bool isLoading() const = 0;
    // The last failure of an action the person started.
    virtual const std::optional<QString> &errorMessage() const = 0;

    // --- Coordinator
    // Loads everything the service publishes; done runs once every load has ended.
    virtual void loadAll(Done done = {}) = 0;
    // Refreshes requests and friends at regular intervals; replaces an earlier timer.
    virtual void startPolling() = 0;
    // Stops polling and empties the published state.
    virtual void reset() = 0;

    // --- Actions; each completion runs once the action has ended, after the call returned
    // The reply goes to done; absent when nothing was sent, the call failed or the
    // reply was dropped.
    virtual void sendRequest(const QString &code, SendDone done = {}) = 0;
    virtual void acceptRequest(const QUuid &requestId, Done done = {}) = 0;
    virtual void rejectRequest(const QUuid &requestId, Done done = {}) = 0;
    virtual void removeFriend(const QUuid &friendId, ActionDone done = {}) = 0;
    virtual void blockUser(const QUuid &userId, ActionDone done = {}) = 0;
    // Shows the choice at once; a failed save shows the confirmed value again.
    virtual void updatePrivacy(bool share, Done done = {}) = 0;
    // The same for the building status (absent clears it).
    virtual void updateBuildingStatus(const std::optional<QString> &status, SaveDone done = {}) = 0;

signals:
    void friendsChanged();
    void pendingRequestsChanged();
    void myFriendCodeChanged();
    void myBuildingStatusChanged();
    void shareLocationChanged();
    void isLoadingChanged();
    void errorMessageChanged();
};

} // namespace tamlo
