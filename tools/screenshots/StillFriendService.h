#pragma once

#include "social/FriendServiceInterface.h"

#include <QMetaObject>

#include <optional>
#include <utility>

namespace tamlo::screenshots {

// A friend service frozen with the values a screen gives it. Loads and actions end
// on the next turn without changing anything, except a friend request: it answers
// with sendReply and then shows sendError as its error text, as the real service
// does with a refused request.
class StillFriendService final : public FriendServiceInterface
{
public:
    using FriendServiceInterface::FriendServiceInterface;

    const QList<FriendProfile> &friends() const override { return friendList; }
    const QList<FriendRequest> &pendingRequests() const override { return requests; }
    const QString &myFriendCode() const override { return code; }
    const std::optional<QString> &myBuildingStatus() const override { return buildingStatus; }
    bool shareLocation() const override { return sharesLocation; }
    bool isLoading() const override { return loading; }
    const std::optional<QString> &errorMessage() const override { return error; }

    void loadAll(Done done = {}) override { later(std::move(done)); }
    void startPolling() override {}
    void reset() override {}

    void sendRequest(const QString &, SendDone done = {}) override
    {
        later([this, done = std::move(done)] {
            error = sendError;
            emit errorMessageChanged();
            if (done)
                done(sendReply);
        });
    }
    void acceptRequest(const QUuid &, Done done = {}) override { later(std::move(done)); }
    void rejectRequest(const QUuid &, Done done = {}) override { later(std::move(done)); }
    void removeFriend(const QUuid &, ActionDone done = {}) override { later(answer(std::move(done))); }
    void blockUser(const QUuid &, ActionDone done = {}) override { later(answer(std::move(done))); }
    void updatePrivacy(bool, Done done = {}) override { later(std::move(done)); }
    void updateBuildingStatus(const std::optional<QString> &, SaveDone done = {}) override
    {
        later([done = std::move(done)] {
            if (done)
                done(true);
        });
    }

    QList<FriendProfile> friendList;
    QList<FriendRequest> requests;
    QString code;
    std::optional<QString> buildingStatus;
    bool sharesLocation = false;
    bool loading = false;
    std::optional<QString> error;
    std::optional<SendFriendRequestResponse> sendReply;
    std::optional<QString> sendError;

private:
    // Removals and blocks fail here, so a sheet shows their error.
    Done answer(ActionDone done)
    {
        return [this, done = std::move(done)] {
            error = QStringLiteral("Failed to remove friend");
            emit errorMessageChanged();
            if (done)
                done(false);
        };
    }
    void later(std::function<void()> task)
    {
        if (task)
            QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    }
};

} // namespace tamlo::screenshots
