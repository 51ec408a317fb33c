#pragma once

// Header-only so that tests/support itself needs no model library; suites that
// include it link tamlo_social.
#include "social/FriendServiceInterface.h"

#include <QMetaObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tamlo::test {

// A friend service whose published values a test sets directly; every setter emits
// its change signal, as the real service does on every assignment. Calls are
// recorded in calls (and in log when set, as "friends.<operation>"); loadAll
// finishes at once unless holdLoads is set, when its completion waits in heldLoads
// for the test. The actions change nothing and finish on the next turn of the event
// loop, sendRequest with sendReply, updateBuildingStatus with saveSucceeds, removeFriend
// and blockUser with actionsSucceed.
class FakeFriendService final : public FriendServiceInterface
{
public:
    using FriendServiceInterface::FriendServiceInterface;

    const QList<FriendProfile> &friends() const override { return m_friends; }
    const QList<FriendRequest> &pendingRequests() const override { return m_pendingRequests; }
    const QString &myFriendCode() const override { return m_myFriendCode; }
    const std::optional<QString> &myBuildingStatus() const override { return m_myBuildingStatus; }
    bool shareLocation() const override { return m_shareLocation; }
    bool isLoading() const override { return false; }
    const std::optional<QString> &errorMessage() const override { return m_errorMessage; }

    void setFriends(QList<FriendProfile> friends)
    {
        m_friends = std::move(friends);
        emit friendsChanged();
    }
    void setPendingRequests(QList<FriendRequest> requests)
    {
        m_pendingRequests = std::move(requests);
        emit pendingRequestsChanged();
    }
    void setMyFriendCode(QString code)
    {
        m_myFriendCode = std::move(code);
        emit myFriendCodeChanged();
    }
    void setMyBuildingStatus(std::optional<QString> status)
    {
        m_myBuildingStatus = std::move(status);
        emit myBuildingStatusChanged();
    }
    void setShareLocation(bool share)
    {
        m_shareLocation = share;
        emit shareLocationChanged();
    }
    void setErrorMessage(std::optional<QString> message)
    {
        m_errorMessage = std::move(message);
        emit errorMessageChanged();
    }

    void loadAll(std::function<void()> done = {}) override
    {
        record(QStringLiteral("loadAll"));
        if (holdLoads)
            heldLoads.push_back(std::move(done));
        else if (done)
            done();
    }
    void startPolling() override { record(QStringLiteral("startPolling")); }
    void reset() override
    {
        record(QStringLiteral("reset"));
        setFriends({});
        setShareLocation(false);
    }

    void sendRequest(const QString &code, SendDone done = {}) override
    {
        record(QStringLiteral("sendRequest ") + code);
        later([this, done = std::move(done)] {
            if (done)
                done(sendReply);
        });
    }
    void acceptRequest(const QUuid &id, Done done = {}) override { act(QStringLiteral("acceptRequest"), id, done); }
    void rejectRequest(const QUuid &id, Done done = {}) override { act(QStringLiteral("rejectRequest"), id, done); }
    void removeFriend(const QUuid &id, ActionDone done = {}) override { act(QStringLiteral("removeFriend"), id, done); }
    void blockUser(const QUuid &id, ActionDone done = {}) override { act(QStringLiteral("blockUser"), id, done); }
    void updatePrivacy(bool share, Done done = {}) override
    {
        record(share ? QStringLiteral("updatePrivacy true") : QStringLiteral("updatePrivacy false"));
        later(std::move(done));
    }
    void updateBuildingStatus(const std::optional<QString> &status, SaveDone done = {}) override
    {
        record(QStringLiteral("updateBuildingStatus ") + status.value_or(QStringLiteral("<none>")));
        later([this, done = std::move(done)] {
            if (done)
                done(saveSucceeds);
        });
    }

    // Finishes the oldest held load.
    void finishLoad()
    {
        if (heldLoads.empty())
            return;
        auto done = std::move(heldLoads.front());
        heldLoads.erase(heldLoads.begin());
        if (done)
            done();
    }

    QStringList calls;
    QStringList *log = nullptr;
    bool holdLoads = false;
    std::vector<std::function<void()>> heldLoads;
    std::optional<SendFriendRequestResponse> sendReply;
    bool saveSucceeds = true;
    bool actionsSucceed = true; // what removeFriend and blockUser report

private:
    void record(const QString &operation)
    {
        calls.append(operation);
        if (log)
            log->append(QStringLiteral("friends.") + operation);
    }
    void act(const QString &operation, const QUuid &id, Done done)
    {
        record(operation + u' ' + id.toString(QUuid::WithoutBraces));
        later(std::move(done));
    }
    void act(const QString &operation, const QUuid &id, const ActionDone &done)
    {
        act(operation, id, Done(done ? [this, done] { done(actionsSucceed); } : Done()));
    }
    void later(std::function<void()> task)
    {
        if (task)
            QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    }

    QList<FriendProfile> m_friends;
    QList<FriendRequest> m_pendingRequests;
    QString m_myFriendCode;
    std::optional<QString> m_myBuildingStatus;
    bool m_shareLocation = false;
    std::optional<QString> m_errorMessage;
};

} // namespace tamlo::test
