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
//
// The backend (a plugin, with a thread of its own in the GLib one) is loaded when the
// state is first asked for or watched, not before: a program without an account to
// sync never needs it.
class QtNetworkMonitor final : public NetworkMonitor
{
    Q_OBJECT
public:
    explicit QtNetworkMonitor(QObject *parent = nullptr);

    bool isOnline() const override;

    static bool isUsable(QNetworkInformation::Reachability reachability);

    // The reachability backend is loaded.
    bool isLoaded() const { return m_loaded; }

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    void load();
    void update(QNetworkInformation::Reachability reachability);

    bool m_loaded = false;
    bool m_online = true;
};

} // namespace tamlo
