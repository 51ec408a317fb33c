#include "platform/linux/QtNetworkMonitor.h"

#include <gtest/gtest.h>

using namespace tamlo;
using Reachability = QNetworkInformation::Reachability;

TEST(QtNetworkMonitor, OnlyDisconnectedAndLocalAreOffline)
{
    const struct
    {
        Reachability reachability;
        bool online;
    } cases[] = {
        {Reachability::Unknown, true}, {Reachability::Disconnected, false}, {Reachability::Local, false},
        {Reachability::Site, true},    {Reachability::Online, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtNetworkMonitor::isUsable(c.reachability), c.online) << int(c.reachability);
}

TEST(QtNetworkMonitor, FollowsTheServiceOrAssumesOnline)
{
    QtNetworkMonitor monitor;
    const bool online = monitor.isOnline();
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (info && info->supports(QNetworkInformation::Feature::Reachability))
        EXPECT_EQ(online, QtNetworkMonitor::isUsable(info->reachability()));
    else
        EXPECT_TRUE(online);
}

// The backend, with its thread, comes when someone first asks or watches.
TEST(QtNetworkMonitor, LoadsTheServiceWhenFirstAskedOrWatched)
{
    QtNetworkMonitor asked, watched, unused;
    EXPECT_FALSE(asked.isLoaded());
    asked.isOnline();
    EXPECT_TRUE(asked.isLoaded());
    EXPECT_FALSE(watched.isLoaded());
    QObject::connect(&watched, &NetworkMonitor::onlineChanged, &watched, [](bool) {});
    EXPECT_TRUE(watched.isLoaded());
    EXPECT_FALSE(unused.isLoaded());
}
