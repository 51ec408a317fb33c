// The Analytics page of the real program, end to end: Jane, past the first run, has
// three sessions in the backend (yesterday, the day before and three weeks ago). She
// signs in, opens the Analytics tab and a screen reader reads the metric strip, the
// category slices with their shares, the daily values, the top applications and the
// places; the 30-day pill brings the older session in.
#include "AsyncWait.h"
#include "SignedInDesktop.h"

#include "sync/FocusSessionDTO.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSettings>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class AnalyticsTest : public SignedInDesktopTest
{
protected:
    void SetUp() override
    {
        SignedInDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSettings settings(desktop.home() + "/config/Tamlo/Tamlo.conf", QSettings::IniFormat);
        settings.setValue("onboarding_completed_v2", true);
    }

    // A session of Jane's at 10:00 local time that many days ago.
    static FocusSessionDTO sessionRow(int daysAgo, double wall, double active, std::optional<double> timeToDeep1,
                                      const QString &app, const QString &place)
    {
        FocusSessionDTO row;
        row.id = QUuid::createUuid();
        row.userId = kJane;
        row.startTime = QDateTime(Clock::system().now().toLocalTime().date().addDays(-daysAgo), QTime(10, 0)).toUTC();
        row.endTime = row.startTime.addMSecs(qint64(wall * 1000));
        row.totalDuration = wall;
        row.deepFocusDuration = active;
        if (timeToDeep1) {
            row.reachedDeep1 = true;
            row.deep1ReachedTime = row.startTime.addMSecs(qint64(*timeToDeep1 * 1000));
        }
        row.appUsageBreakdown = QMap<QString, double>{{app, active}};
        row.location = place;
        row.createdAt = row.endTime;
        row.updatedAt = row.endTime;
        return row;
    }

    // The description of the painted figure (a filler to screen readers) of that name.
    QString description(const QString &name)
    {
        const std::optional<AccessibleNode> node = reader->findFirst(showing("filler", name));
        return node ? node->description : QStringLiteral("(nothing named %1)").arg(name);
    }
};

} // namespace

TEST_F(AnalyticsTest, AScreenReaderReadsThePeriodsFiguresAndTheThirtyDayPillAddsTheOlderSession)
{
    QJsonArray rows;
    for (const FocusSessionDTO &row :
         {sessionRow(1, 3600, 3000, 600, QStringLiteral("Xcode"), QStringLiteral("Home")),
          sessionRow(2, 1800, 1500, std::nullopt, QStringLiteral("Pages"), QStringLiteral("Office")),
          sessionRow(20, 3600, 3000, 600, QStringLiteral("Slack"), QStringLiteral("Home"))})
        rows.append(row.toJson(DateCoding::backend));
    backend.putRows(FocusSessionDTO::kTable, rows);

    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    const QString signedIn = signIn(tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();
    EXPECT_TRUE(tamlo.output().contains("[Sync] Updated FocusViewModel with 3 sessions"))
        << tamlo.output().toStdString();

    const AccessibleQuery tab = showing("page tab", "Analytics");
    ASSERT_TRUE(reader->waitFor(tab, 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(tab)) << reader->lastError().toStdString();

    // The last 7 days: yesterday's 50 minutes (deep after 10) and the 25 before.
    ASSERT_TRUE(reader->waitFor(showing("filler", "Total Focus"), 10000)) << reader->dump().toStdString();
    // The figures drawn as "1h 15m" and "37m", said in words.
    EXPECT_EQ(description("Total Focus"), "1 hour 15 minutes");
    EXPECT_EQ(description("Deep Work"), "53%");
    EXPECT_EQ(description("Sessions"), "2");
    EXPECT_EQ(description("Avg Session"), "37 minutes");
    EXPECT_EQ(description("Category breakdown"),
              "Total 1 hour 15 minutes. Coding 67%, 50 minutes; Writing 33%, 25 minutes");
    EXPECT_EQ(description("Top apps chart"), "Xcode 50 minutes, 67%; Pages 25 minutes, 33%");
    EXPECT_EQ(description("Locations chart"), "Home 50 minutes, 1 session; Office 25 minutes, 1 session");
    const QString days = description("Daily focus");
    EXPECT_EQ(days.count(';'), 6) << days.toStdString();
    EXPECT_TRUE(days.endsWith(": 50 minutes; " + days.section("; ", -1, -1))) << days.toStdString();
    EXPECT_TRUE(days.contains(": 25 minutes; ")) << days.toStdString();
    // The trend's figures in tenths of an hour, said as they are drawn.
    EXPECT_TRUE(
        description("Daily Trend summary").startsWith("Total 1.2 hours; Daily avg 0.2 hours; Best day 0.8 hours, "))
        << description("Daily Trend summary").toStdString();

    // The 30-day pill (drawn "30d", said "30 days"): three weeks ago joins in.
    const AccessibleQuery thirty = showing("page tab", "30 days");
    ASSERT_TRUE(reader->doAction(thirty)) << reader->lastError().toStdString();
    EXPECT_TRUE(reader->waitFor(thirty, 10000, [](const AccessibleNode &node) { return node.selected; }));
    EXPECT_TRUE(reader->waitFor(showing("filler", "Sessions"), 10000, [](const AccessibleNode &node) {
        return node.description == "3";
    })) << reader->dump().toStdString();
    EXPECT_EQ(description("Total Focus"), "2 hours 5 minutes");
    EXPECT_EQ(description("Locations chart"), "Home 1 hour 40 minutes, 2 sessions; Office 25 minutes, 1 session");
    EXPECT_EQ(description("Daily focus").count(';'), 29);

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
