#pragma once

#include "platform/NetworkMonitor.h"

namespace tamlo::test {

// A network whose state the test sets; a change is reported as the real monitor
// reports it, a repeated state is not.
class FakeNetworkMonitor final : public NetworkMonitor
{
public:
    explicit FakeNetworkMonitor(bool online = true, QObject *parent = nullptr)
        : NetworkMonitor(parent)
        , m_online(online)
    {}

    bool isOnline() const override { return m_online; }

    void setOnline(bool online)
    {
        if (online == m_online)
            return;
        m_online = online;
        emit onlineChanged(online);
    }

    // Observers of the change report, for tests that check a component let go.
    int observerCount() const { return receivers(SIGNAL(onlineChanged(bool))); }

private:
    bool m_online;
};

} // namespace tamlo::test
