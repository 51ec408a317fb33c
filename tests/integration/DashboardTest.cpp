// The dashboard of the real program, end to end: Jane, past the first run, signs in,
// works for a minute, and a screen reader reads the running session from the
// dashboard's current-session card while its clock moves on. The focus-depth chart
// reads the session hour by hour; with Omar and Lena as friends, the friends card
// reads each friend's name and status, and Omar's row opens his profile sheet. (The
// program's share of a core with the dashboard open is measured by
// bench/DashboardCpuBench.cpp.)
#include "ActivityBackend.h"
#include "AsyncWait.h"
#include "SignedInDesktop.h"
#include "SocialBackend.h"

#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSettings>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// "m:ss" in seconds; -1 for anything else.
int clockSeconds(const QString &clock)
{
    const QStringList parts = clock.split(':');
    return parts.size() == 2 ? parts[0].toInt() * 60 + parts[1].toInt() : -1;
}

class DashboardTest : public SignedInDesktopTest
{
protected:
    void SetUp() override
    {
        SignedInDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        desktop.addApplication("alpha", "Alpha Notes");
        // The first run is behind Jane: the window opens on the main layout.
        QSettings settings(desktop.home() + "/config/Tamlo/Tamlo.conf", QSettings::IniFormat);
        settings.setValue("onboarding_completed_v2", true);
    }

    // A person at work: the pointer moves every few seconds for that long.
    void work(int seconds)
    {
        QDeadlineTimer until(seconds * 1000);
        int step = 0;
        while (!until.hasExpired()) {
            desktop.x11().run("xdotool", {"mousemove", QString::number(100 + (step % 10) * 20), "300"});
            ++step;
            spinUntil([] { return false; }, 3000);
        }
    }

    // The current-session card's clock, read as a screen reader reads it.
    std::optional<AccessibleNode> elapsedClock()
    {
        for (const AccessibleNode &node : reader->find({"label", {}, {}, true}))
            if (node.description == "Elapsed time")
                return node;
        return std::nullopt;
    }
};

} // namespace

TEST_F(DashboardTest, TheCurrentSessionCardFollowsTheRunningSession)
{
    ASSERT_TRUE(desktop.openWindow("alpha"));
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo.output().toStdString();
    const QString signedIn = signIn(tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();

    // The window opened at launch shows the dashboard, its sidebar tab selected, with
    // its checklist.
    EXPECT_TRUE(reader->waitFor(showing("page tab", "Dashboard"), 20000, [](const AccessibleNode &node) {
        return node.selected;
    })) << reader->dump().toStdString();
    const std::optional<AccessibleNode> progress = reader->waitFor(showing("label", "Getting Started progress"), 20000);
    ASSERT_TRUE(progress) << reader->dump().toStdString();
    EXPECT_EQ(progress->description, "0 of 4 done");

    // A minute of work in a writing application: the current-session card follows.
    ASSERT_TRUE(desktop.activate("alpha"));
    work(75);
    ASSERT_TRUE(reader->waitFor(showing("label", "Current Session"), 20000)) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "Warming up"))) << reader->dump().toStdString();
    const std::optional<AccessibleNode> flame = reader->findFirst(showing("filler", "Focus flame"));
    ASSERT_TRUE(flame) << reader->dump().toStdString();
    EXPECT_EQ(flame->description, "Warming up");
    const std::optional<AccessibleNode> first = elapsedClock();
    ASSERT_TRUE(first) << reader->dump().toStdString();
    EXPECT_GE(clockSeconds(first->name), 60) << first->name.toStdString();
    // A few seconds later the card shows a later time.
    work(4);
    const std::optional<AccessibleNode> later = elapsedClock();
    ASSERT_TRUE(later);
    EXPECT_GT(clockSeconds(later->name), clockSeconds(first->name)) << later->name.toStdString();

    // The focus-depth chart in words: the running session lifts the current hour.
    const std::optional<AccessibleNode> depth = reader->findFirst(showing("filler", "Focus depth today"));
    ASSERT_TRUE(depth) << reader->dump().toStdString();
    EXPECT_TRUE(depth->description.contains(QRegularExpression("^(\\d+ [ap]\\.m\\. Warm Up(, )?)+$")))
        << depth->description.toStdString();

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}

namespace {

const QUuid kLena = QUuid::fromString(QStringLiteral("{7e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b}"));

// Jane with two friends: Omar focusing, Lena without a live status.
class DashboardFriendsTest : public DashboardTest
{
protected:
    void SetUp() override
    {
        DashboardTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        social.addProfile(kJane, QStringLiteral("Jane Doe"), QStringLiteral("jane2345"));
        social.addProfile(kOmar, QStringLiteral("Omar Haddad"), QStringLiteral("omar2345"));
        social.addProfile(kLena, QStringLiteral("Lena Fischer"), QStringLiteral("lena2345"));
        social.makeFriends(kJane, kOmar);
        social.makeFriends(kJane, kLena);
        backend.putRows(QStringLiteral("user_activity"),
                        {QJsonObject{{"user_id", uuidStringLower(kOmar)},
                                     {"status", "focusing"},
                                     {"current_app", "Terminal"},
                                     {"current_category", "Coding"},
                                     {"elapsed_seconds", 1500},
                                     {"focus_level", 3},
                                     {"updated_at", backendTimestampText(Clock::system().now())}}});
    }

    SocialBackend social = installSocialBackend(backend);
    bool activity = [this] {
        installActivityBackend(backend);
        return true;
    }();
};

} // namespace

TEST_F(DashboardFriendsTest, TheFriendsCardReadsEachFriendAndOpensTheProfile)
{
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo.output().toStdString();
    const QString signedIn = signIn(tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();

    // Omar first (focusing, with the age of his status, said in words), Lena after him
    // (no live status, so no age).
    const AccessibleQuery omar{
        QStringLiteral("push button"), {}, QStringLiteral("Omar Haddad, Coding in Terminal, 25 minutes, "), true};
    ASSERT_TRUE(reader->waitFor(omar, 40000)) << reader->dump().toStdString();
    const AccessibleQuery lena = showing("push button", "Lena Fischer, Offline");
    ASSERT_TRUE(reader->findFirst(lena)) << reader->dump().toStdString();
    QStringList buttons;
    for (const AccessibleNode &node : reader->find({QStringLiteral("push button"), {}, {}, true}))
        buttons << node.name;
    const auto omarAt = std::find_if(buttons.cbegin(), buttons.cend(),
                                     [](const QString &name) { return name.startsWith("Omar Haddad, "); });
    EXPECT_LT(omarAt - buttons.cbegin(), buttons.indexOf("Lena Fischer, Offline")) << buttons.join(" | ").toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "1 online"))) << reader->dump().toStdString();

    // Omar's row opens his profile sheet.
    ASSERT_TRUE(reader->doAction(omar)) << reader->lastError().toStdString();
    ASSERT_TRUE(reader->waitFor(showing("push button", "Remove friend"), 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(showing("push button", "Close")));
    ASSERT_TRUE(reader->waitForNone(showing("push button", "Remove friend"), 20000));

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
