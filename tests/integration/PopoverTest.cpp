// The popover of the real program, end to end: a person signs in through the menu
// against the backend double (the browser is a stand-in that notes the address),
// works for a minute, opens the popover from the tray and reads the live card with
// a screen reader; when the computer announces a power-off the session ends and its
// banner shows in the open popover. Then today: the session list and today's figures
// on the Focus and Today pages against the sessions the program saved.
#include "AsyncWait.h"
#include "SignedInDesktop.h"

#include "engine/TextFormatting.h"
#include "platform/Clock.h"
#include "sync/FocusSessionDTO.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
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
        if (IsSkipped() || HasFatalFailure())
            return;
        if (const std::optional<QString> problem = desktop.startLogind())
            return desktopMissing(*problem);
        desktop.addApplication("alpha", "Alpha Notes");
    }

    // A session row of Jane's in the backend.
    static FocusSessionDTO sessionRow(const QDateTime &start, double wall, double active,
                                      std::optional<double> timeToDeep1, const QString &app)
    {
        FocusSessionDTO row;
        row.id = QUuid::createUuid();
        row.userId = kJane;
        row.startTime = start;
        row.endTime = start.addMSecs(qint64(wall * 1000));
        row.totalDuration = wall;
        row.deepFocusDuration = active;
        if (timeToDeep1) {
            row.reachedDeep1 = true;
            row.deep1ReachedTime = start.addMSecs(qint64(*timeToDeep1 * 1000));
        }
        row.categoryTimes = {{QStringLiteral("Writing"), active}};
        row.appUsageBreakdown = QMap<QString, double>{{app, active}};
        row.createdAt = row.endTime;
        row.updatedAt = row.endTime;
        return row;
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
    // Five half-minute sessions: a session of a minute is long for Jane.
    seedSessions(5, 30);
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
    const std::optional<AccessibleNode> focusTab = reader->waitFor(inPopover("page tab", "Focus"), 20000);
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

namespace {

// Whole minutes of a duration text ("1h 5m", "45m").
int shownMinutes(const QString &text)
{
    const QStringList parts = text.split(' ');
    int minutes = 0;
    for (const QString &part : parts) {
        if (part.endsWith('h'))
            minutes += part.chopped(1).toInt() * 60;
        else if (part.endsWith('m'))
            minutes += part.chopped(1).toInt();
    }
    return minutes;
}

} // namespace

TEST_F(PopoverTest, TodaysSessionsAndFiguresMatchWhatTheProgramSaved)
{
    // Two sessions earlier today (one deep), one across last midnight, one of twenty
    // hours yesterday and a deep one the day before: a streak of three days.
    const QDateTime now = Clock::system().now();
    const QDate today = now.toLocalTime().date();
    const QDateTime todayStart = today.startOfDay();
    const QDateTime first = std::max(now.addSecs(-50 * 60), todayStart.addSecs(60));
    const QList<FocusSessionDTO> seeded{
        sessionRow(first, 600, 540, 120, QStringLiteral("Seed Writer")),
        sessionRow(first.addSecs(15 * 60), 300, 280, std::nullopt, QStringLiteral("Seed Reader")),
        sessionRow(todayStart.addSecs(-30 * 60), 3600, 3000, 300, QStringLiteral("Night Owl")),
        sessionRow(todayStart.addSecs(-22 * 3600), 20 * 3600, 70000, 600, QStringLiteral("Marathon")),
        sessionRow(QDateTime(today.addDays(-2), QTime(12, 0)), 1800, 1700, 300, QStringLiteral("Seed Writer")),
    };
    QJsonArray rows;
    for (const FocusSessionDTO &row : seeded)
        rows.append(row.toJson(DateCoding::backend));
    backend.putRows(FocusSessionDTO::kTable, rows);

    ASSERT_TRUE(desktop.openWindow("alpha"));
    QElapsedTimer sinceStart;
    sinceStart.start();
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo.output().toStdString();
    const QString signedIn = signIn(tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();
    EXPECT_TRUE(tamlo.output().contains("[Sync] Updated FocusViewModel with 5 sessions"));

    // A minute of work, ended and saved by a power-off announcement: the program's own
    // session joins the backend's rows.
    ASSERT_TRUE(desktop.activate("alpha"));
    work(75);
    ASSERT_TRUE(desktop.sendLogind("shutdown"));
    ASSERT_TRUE(tamlo.waitFor("Session qualifies for save")) << tamlo.output().toStdString();
    ASSERT_TRUE(spinUntil([&] { return backend.rows(FocusSessionDTO::kTable).size() == 6; }, 20000))
        << tamlo.output().toStdString();

    // What the program saved for today, newest first.
    QList<FocusSessionDTO> saved;
    for (const QJsonValue &value : backend.rows(FocusSessionDTO::kTable)) {
        const FocusSessionDTO row = FocusSessionDTO::fromJson(value.toObject(), DateCoding::backend);
        if (row.startTime.toLocalTime().date() == today)
            saved << row;
    }
    ASSERT_EQ(saved.size(), 3);
    double totalSeconds = 0;
    double deepSeconds = 0;
    QStringList wallLengths;
    for (const FocusSessionDTO &row : saved) {
        totalSeconds += row.deepFocusDuration;
        if (row.deep1ReachedTime)
            deepSeconds += std::max(0.0, row.deepFocusDuration - secondsBetween(row.startTime, *row.deep1ReachedTime));
        // The card's name says its wall-clock length in words, as screen readers hear
        // it (these are short).
        const qint64 minutes = qint64(secondsBetween(row.startTime, row.endTime)) / 60;
        wallLengths << (minutes == 0   ? QStringLiteral("less than a minute")
                        : minutes == 1 ? QStringLiteral("1 minute")
                                       : QStringLiteral("%1 minutes").arg(minutes));
    }
    const int totalMinutes = int(totalSeconds) / 60;

    // The Focus page: the count, a card per session with its length from start to
    // end, and the summary's figures.
    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(showing("push button", "Completed Sessions (3)"), 20000))
        << reader->dump().toStdString();
    QStringList shownLengths;
    for (const AccessibleNode &card : reader->find({"push button", {}, QStringLiteral(" - "), true}))
        shownLengths << card.name.section(QStringLiteral(", "), -1);
    shownLengths.sort();
    wallLengths.sort();
    EXPECT_EQ(shownLengths, wallLengths) << reader->dump().toStdString();
    const std::optional<AccessibleNode> total = reader->findFirst({{}, "Total Focus", {}, true});
    ASSERT_TRUE(total) << reader->dump().toStdString();
    // A session the clicks may have started meanwhile adds its seconds.
    EXPECT_GE(shownMinutes(total->description), totalMinutes) << total->description.toStdString();
    EXPECT_LE(shownMinutes(total->description), totalMinutes + 2) << total->description.toStdString();
    const std::optional<AccessibleNode> deep = reader->findFirst({{}, "Deep Work", {}, true});
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->description, formatDuration(deepSeconds));

    // The Today page: the daily summary's totals, which count the productive
    // applications the program has seen since it started (Alpha Notes, a writing
    // tool) and their time as the deep work; the streak and one row per session.
    ASSERT_TRUE(reader->doAction(inPopover("page tab", "Today")));
    const std::optional<AccessibleNode> sessions = reader->waitFor({{}, "Sessions", {}, true}, 10000);
    ASSERT_TRUE(sessions) << reader->dump().toStdString();
    EXPECT_EQ(sessions->description, "1");
    const std::optional<AccessibleNode> todayDeep = reader->findFirst({{}, "Deep Work", {}, true});
    ASSERT_TRUE(todayDeep);
    EXPECT_LE(shownMinutes(todayDeep->description), int(sinceStart.elapsed() / 60000) + 1)
        << todayDeep->description.toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "3-day streak"))) << reader->dump().toStdString();
    for (const auto &[app, active] : {std::pair("Seed Writer", 540), std::pair("Seed Reader", 280)}) {
        const std::optional<AccessibleNode> row = reader->findFirst({{}, app, {}, true});
        ASSERT_TRUE(row) << app << reader->dump().toStdString();
        EXPECT_TRUE(row->description.endsWith(", " + formatDuration(active))) << row->description.toStdString();
    }
    EXPECT_FALSE(reader->findFirst({{}, "Night Owl", {}, true}));

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
