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
    const QNetworkInformation *info = QNetworkInformation::instance();
    if (info && info->supports(QNetworkInformation::Feature::Reachability))
        EXPECT_EQ(monitor.isOnline(), QtNetworkMonitor::isUsable(info->reachability()));
    else
        EXPECT_TRUE(monitor.isOnline());
}
