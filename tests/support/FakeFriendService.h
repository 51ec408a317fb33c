#pragma once

// Header-only so that tests/support itself needs no model library; suites that
// include it link tamlo_social.
#include "social/FriendServiceInterface.h"

#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace tamlo::test {

// A friend service whose friends and sharing choice a test sets directly; every
// setter emits its change signal, as the real service does on every assignment.
// The coordinator's calls are recorded in calls (and in log when set, as
// "friends.<operation>"); loadAll finishes at once unless holdLoads is set, when its
// completion waits in heldLoads for the test.
class FakeFriendService final : public FriendServiceInterface
{
public:
    using FriendServiceInterface::FriendServiceInterface;

    const QList<FriendProfile> &friends() const override { return m_friends; }
    bool shareLocation() const override { return m_shareLocation; }

    void setFriends(QList<FriendProfile> friends)
    {
        m_friends = std::move(friends);
        emit friendsChanged();
    }
    void setShareLocation(bool share)
    {
        m_shareLocation = share;
        emit shareLocationChanged();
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

private:
    void record(const QString &operation)
    {
        calls.append(operation);
        if (log)
            log->append(QStringLiteral("friends.") + operation);
    }

    QList<FriendProfile> m_friends;
    bool m_shareLocation = false;
};

} // namespace tamlo::test
