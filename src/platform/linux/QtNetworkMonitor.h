#pragma once

#include "platform/NetworkMonitor.h"

#include <QNetworkInformation>

namespace tamlo {

// Network reachability through QNetworkInformation (NetworkManager's connectivity
// state on most desktops). Without a backend that reports reachability, or while it
// reports "unknown", the computer counts as online: the backend calls then decide.
//
// "Site" (a network without confirmed internet access: a captive portal, or a
// connectivity check that is blocked) counts as online too, so that a failing
// check never stops uploads for good; only "disconnected" and "local" are offline.
class QtNetworkMonitor final : public NetworkMonitor
{
    Q_OBJECT
public:
    explicit QtNetworkMonitor(QObject *parent = nullptr);

    bool isOnline() const override { return m_online; }

    static bool isUsable(QNetworkInformation::Reachability reachability);

private:
    void update(QNetworkInformation::Reachability reachability);

    bool m_online = true;
};

} // namespace tamlo
