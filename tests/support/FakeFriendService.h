#pragma once

// Header-only so that tests/support itself needs no model library; suites that
// include it link tamlo_social.
#include "social/FriendServiceInterface.h"

#include <utility>

namespace tamlo::test {

// A friend service whose friends and sharing choice a test sets directly; every
// setter emits its change signal, as the real service does on every assignment.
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

private:
    QList<FriendProfile> m_friends;
    bool m_shareLocation = false;
};

} // namespace tamlo::test
