#include "platform/linux/QtNetworkMonitor.h"

#include "AsyncWait.h"
#include "PrivateBus.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tamlo;
using namespace tamlo::test;
using Reachability = QNetworkInformation::Reachability;

TEST(QtNetworkMonitor, OnlyDisconnectedAndLocalAreOffline)
{
    // Unknown counts as online. Only Disconnected and Local count as offline.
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

// The monitor over the desktop's network service: a NetworkManager stand-in on a
// private bus, given to this process as its system bus before anything reads it.
TEST(QtNetworkMonitor, FollowsTheNetworkServiceAndCountsACaptivePortalAsOnline)
{
    // QNetworkInformation is one instance per process. Once it exists, it is bound to whatever
    // system bus it read first.
    if (QNetworkInformation::instance())
        GTEST_SKIP() << "the network service was read before this test; run it alone (as ctest does)";
    PrivateBus bus;
    if (const std::optional<QString> problem = bus.start(QStringLiteral("fake_networkmanager.py")))
        GTEST_SKIP() << problem->toStdString();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());

    QtNetworkMonitor monitor;
    EXPECT_TRUE(monitor.isOnline());
    ASSERT_TRUE(QNetworkInformation::instance());
    std::vector<bool> reported;
    QObject::connect(&monitor, &NetworkMonitor::onlineChanged, [&](bool online) { reported.push_back(online); });

    const struct
    {
        const char *condition;
        bool online;
    } steps[] = {{"offline", false}, {"online", true}, {"local", false}, {"portal", true}, {"offline", false}};
    qsizetype changes = 0;
    for (const auto &step : steps) {
        const size_t before = reported.size();
        bus.send(QString::fromLatin1(step.condition));
        // Counts "changed" lines so that each step waits for one more confirmation than the step
        // before.
        ASSERT_TRUE(spinUntil([&] { return bus.lines().count(QStringLiteral("changed")) > changes; }, 10000))
            << step.condition;
        ++changes;
        EXPECT_TRUE(spinUntil([&] { return reported.size() > before; }, 10000)) << step.condition;
        // A captive portal ("portal") counts as online, while "local" counts as offline.
        EXPECT_EQ(monitor.isOnline(), step.online) << step.condition;
    }
    // One report for each change, none for the same state again.
    EXPECT_EQ(reported, (std::vector<bool>{false, true, false, true, false}));
}

// The backend, with its thread, comes when someone first asks or watches.
TEST(QtNetworkMonitor, LoadsTheServiceWhenFirstAskedOrWatched)
{
    // Each monitor loads the backend only for its own first use: asking isOnline() or connecting
    // to onlineChanged loads it, and an unused monitor stays unloaded.
    QtNetworkMonitor asked, watched, unused;
    EXPECT_FALSE(asked.isLoaded());
    asked.isOnline();
    EXPECT_TRUE(asked.isLoaded());
    EXPECT_FALSE(watched.isLoaded());
    QObject::connect(&watched, &NetworkMonitor::onlineChanged, &watched, [](bool) {});
    EXPECT_TRUE(watched.isLoaded());
    EXPECT_FALSE(unused.isLoaded());
}
