// The popover of the real program, end to end: a person signs in through the menu
// against the backend double (the browser is a stand-in that notes the address),
// works for a minute, opens the popover from the tray and reads the live card with
// a screen reader; when the computer announces a power-off the session ends and its
// banner shows in the open popover.
#include "AsyncWait.h"
#include "SignedInDesktop.h"

#include "platform/Clock.h"
#include "sync/FocusSessionDTO.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class PopoverTest : public SignedInDesktopTest
{
protected:
    void SetUp() override
    {
        SignedInDesktopTest::SetUp();
        if (IsSkipped())
            return;
        if (const std::optional<QString> problem = desktop.startLogind())
            GTEST_SKIP() << problem->toStdString();
        desktop.addApplication("alpha", "Alpha Notes");
    }

    // Five half-minute sessions in the last days: a session of a minute is long for Jane.
    void seedShortSessions()
    {
        QJsonArray rows;
        for (int day = 1; day <= 5; ++day) {
            FocusSessionDTO row;
            row.id = QUuid::createUuid();
            row.userId = kJane;
            row.startTime = Clock::system().now().addDays(-day);
            row.endTime = row.startTime.addSecs(30);
            row.totalDuration = 30;
            row.deepFocusDuration = 30;
            row.createdAt = row.endTime;
            row.updatedAt = row.endTime;
            rows.append(row.toJson(DateCoding::backend));
        }
        backend.putRows(FocusSessionDTO::kTable, rows);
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
};

} // namespace

TEST_F(PopoverTest, SignInOpenTheLiveCardAndSeeTheSessionBannerWhenTheSessionEnds)
{
    seedShortSessions();
    ASSERT_TRUE(desktop.openWindow("alpha"));
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo.output().toStdString();

    const QString signedIn = signIn(tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();
    EXPECT_TRUE(tamlo.output().contains("[Sync] Updated FocusViewModel with 5 sessions"));

    // A minute of work in a writing application.
    ASSERT_TRUE(desktop.activate("alpha"));
    work(75);

    // The popover, opened from the tray, shows the running session.
    ASSERT_TRUE(desktop.clickTrayIcon());
    const std::optional<AccessibleNode> focusTab = reader->waitFor(showing("page tab", "Focus tab"), 20000);
    ASSERT_TRUE(focusTab) << reader->dump().toStdString();
    EXPECT_TRUE(focusTab->selected);
    EXPECT_TRUE(reader->findFirst(showing("label", "Warming up"))) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "No blocking. No pressure. Just awareness.")));
    const std::optional<AccessibleNode> flame = reader->findFirst(showing("filler", "Focus level"));
    ASSERT_TRUE(flame) << reader->dump().toStdString();
    EXPECT_EQ(flame->description, "Warming up");
    const std::optional<AccessibleNode> score = reader->findFirst(showing("filler", "Focus score"));
    ASSERT_TRUE(score);
    // Yesterday's half-minute session: tracked time, a score of 0.
    EXPECT_EQ(score->description, "Yesterday, 0");
    EXPECT_TRUE(reader->findFirst(showing("push button", "Open Dashboard")));
    EXPECT_TRUE(reader->findFirst(showing("push button", "Settings")));

    // The computer announces a power-off: the session ends and is saved, and its
    // banner shows in the open popover.
    ASSERT_TRUE(desktop.sendLogind("shutdown"));
    ASSERT_TRUE(tamlo.waitFor("Session qualifies for save")) << tamlo.output().toStdString();
    EXPECT_TRUE(reader->waitFor(showing("label", "Session insight"), 10000)) << reader->dump().toStdString();

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
