// One session, end to end: Jane, past the first run, signs in and works a few
// minutes in Kate (a coding tool by its desktop id). Every place that shows the
// running session reads it as the engine holds it: the clocks its elapsed seconds,
// the countdown its weighted active seconds, the level bar a quarter per level, the
// activity rows each category's own seconds; the popover's Focus and Today pages
// (opening the popover leaves Kate in front) and the main window's dashboard. The
// engine's own figures, printed as it saves at quit, agree with the countdown (the
// saved duration is the weighted active time, which a clock of elapsed time may
// exceed), and after a restart every view reads the saved session as the store
// holds it: the popover's Focus and Today pages, the dashboard's completed sessions
// and the analytics page.
#include "AsyncWait.h"
#include "IntegrationFixture.h"
#include "SignedInDesktop.h"

#include "engine/FocusSession.h"
#include "engine/TextFormatting.h"
#include "platform/Clock.h"
#include "platform/Uuid.h"
#include "ui/components/SpokenText.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// "m:ss" or "h:mm:ss" in seconds; -1 for anything else.
int clockSeconds(const QString &clock)
{
    const QStringList parts = clock.split(':');
    if (parts.size() == 2)
        return parts[0].toInt() * 60 + parts[1].toInt();
    if (parts.size() == 3)
        return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt();
    return -1;
}

// "2m 31s" or "1h 2m 3s" in seconds; -1 for anything else.
int elapsedSeconds(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:(\\d+)h )?(\\d+)m (\\d+)s$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return -1;
    return match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 + match.captured(3).toInt();
}

// The clock time of day a text starts with, in minutes since midnight ("11:24 AM",
// "11:24"); -1 when there is none.
int minuteOfDay(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})(?:\\s*([AaPp])[Mm])?"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return -1;
    int hour = match.captured(1).toInt();
    const QString half = match.captured(3).toLower();
    if (half == "a" && hour == 12)
        hour = 0;
    else if (half == "p" && hour != 12)
        hour += 12;
    return hour * 60 + match.captured(2).toInt();
}

// The minutes of a duration as drawn ("1h 5m") or said ("1 hour 5 minutes").
int shownMinutesOf(const QString &text)
{
    int minutes = 0;
    const QStringList parts = text.split(' ');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const QString next = parts.value(i + 1);
        if (next.startsWith(QStringLiteral("hour")))
            minutes += part.toInt() * 60;
        else if (next.startsWith(QStringLiteral("minute")))
            minutes += part.toInt();
        else if (part.endsWith('h'))
            minutes += part.chopped(1).toInt() * 60;
        else if (part.endsWith('m'))
            minutes += part.chopped(1).toInt();
    }
    return minutes;
}

int minuteOfDay(const QDateTime &moment)
{
    const QTime time = moment.toLocalTime().time();
    return time.hour() * 60 + time.minute();
}

class OneSessionTest : public SignedInDesktopTest
{
protected:
    void SetUp() override
    {
        SignedInDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSettings settings(desktop.home() + "/config/Tamlo/Tamlo.conf", QSettings::IniFormat);
        settings.setValue("onboarding_completed_v2", true);
        desktop.addApplication("kate", "Kate");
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

    QString descriptionOf(const QString &name)
    {
        const std::optional<AccessibleNode> node = reader->findFirst({{}, name, {}, true});
        return node ? node->description : QStringLiteral("(nothing named %1)").arg(name);
    }

    // Jane's sessions as the store sealed them.
    std::optional<std::vector<FocusSession>> storedSessions()
    {
        const std::optional<QByteArray> key = readSessionKey(desktop.toolEnvironment());
        if (!key)
            return std::nullopt;
        return readSealedSessions(desktop.home() + "/data/Tamlo/Users/" + uuidString(kJane) + "/sessions.json", *key);
    }

    // Closes the main window (Ctrl+W; the program stays in the tray), so a screen
    // reader reads the popover alone; a start without arguments brings it back.
    void closeMainWindow()
    {
        const QString window = desktop.x11().waitForWindows({"--name", "^Tamlo$"}).value(0);
        desktop.x11().run("xdotool", {"windowactivate", "--sync", window, "key", "--clearmodifiers", "ctrl+w"});
        spinUntil([] { return false; }, 1500);
    }
    bool reopenMainWindow()
    {
        RunningProgram again(environment());
        return again.started() && again.waitForExit() == 0;
    }

    // The fillers of that name (the figures of stat strips and cards): what each says.
    QStringList figures(const QString &name)
    {
        QStringList said;
        for (const AccessibleNode &node : reader->find({QStringLiteral("filler"), name, {}, true}))
            said << node.description;
        return said;
    }

    // What the popover's filler of that name reads.
    QString popoverFigure(const QString &name)
    {
        const std::optional<AccessibleNode> node = reader->findFirst(inPopover(QStringLiteral("filler"), name));
        return node ? node->description : QStringLiteral("(nothing named %1 in the popover)").arg(name);
    }

    // Every filler of that name reads that (and there is one).
    ::testing::AssertionResult allRead(const QString &name, const QString &value)
    {
        const QStringList said = figures(name);
        if (said.isEmpty())
            return ::testing::AssertionFailure() << "nothing named " << name.toStdString();
        for (const QString &one : said)
            if (one != value)
                return ::testing::AssertionFailure() << name.toStdString() << " reads " << one.toStdString();
        return ::testing::AssertionSuccess();
    }

    // The showing labels in the order a screen reader meets them.
    QList<AccessibleNode> labels() { return reader->find({QStringLiteral("label"), {}, {}, true}); }
};

// The popover's activity rows as read: category, share in percent and seconds.
struct ActivityRowRead
{
    QString category;
    int share = -1;
    int seconds = -1;
};
QList<ActivityRowRead> activityRows(const QList<AccessibleNode> &shown)
{
    QList<ActivityRowRead> rows;
    for (qsizetype i = 2; i < shown.size(); ++i) {
        if (shown[i].description != "Time in the application")
            continue;
        const QString share = shown[i - 1].name;
        rows.append(
            {shown[i - 2].name, share.endsWith('%') ? share.chopped(1).toInt() : -1, elapsedSeconds(shown[i].name)});
    }
    return rows;
}

// Categories whose time counts at half weight in the active time.
bool halfWeight(const QString &category)
{
    return category == "Tamlo" || category == "Communication" || category == "Admin" || category == "Other";
}

} // namespace

TEST_F(OneSessionTest, EveryViewReadsTheSessionAsTheEngineAndTheStoreHoldIt)
{
    ASSERT_TRUE(desktop.openWindow("kate"));
    std::optional<RunningProgram> tamlo(std::in_place, environment());
    ASSERT_TRUE(tamlo->started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo->output().toStdString();
    const QString signedIn = signIn(*tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();

    // A few minutes at work in Kate.
    closeMainWindow();
    ASSERT_TRUE(desktop.activate("kate"));
    work(150);

    // --- The popover opens over Kate: its Focus page reads the running session.
    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(inPopover("page tab", "Focus"), 20000)) << reader->dump().toStdString();
    QElapsedTimer sincePopover;
    sincePopover.start();
    // The clock, the countdown and the activity rows, read at once.
    std::optional<int> popoverElapsed;
    std::optional<int> popoverLeft;
    const QList<AccessibleNode> shown = labels();
    for (const AccessibleNode &label : shown) {
        if (label.description == "Elapsed time")
            popoverElapsed = elapsedSeconds(label.name);
        if (label.description == "Time to the next level")
            popoverLeft = elapsedSeconds(label.name);
    }
    ASSERT_TRUE(popoverElapsed && popoverLeft) << reader->dump().toStdString();
    ASSERT_GE(*popoverElapsed, 120);
    // Each row holds its category's own seconds and their share of the elapsed time;
    // the rows add up to at most the elapsed time (a moment without an application
    // in front has no row). The screen reader reads one label after the other while
    // the card refreshes every second: a few seconds apart at most.
    constexpr int kReadingSeconds = 3;
    const QList<ActivityRowRead> rows = activityRows(shown);
    ASSERT_FALSE(rows.isEmpty()) << reader->dump().toStdString();
    int rowSeconds = 0;
    int halfWeightSeconds = 0;
    int codingSeconds = 0;
    for (const ActivityRowRead &row : rows) {
        rowSeconds += row.seconds;
        if (halfWeight(row.category))
            halfWeightSeconds += row.seconds;
        if (row.category == "Coding")
            codingSeconds = row.seconds;
        EXPECT_LE(std::abs(row.share - 100 * row.seconds / *popoverElapsed), 2)
            << row.category.toStdString() << " " << row.share << "% of " << *popoverElapsed;
    }
    EXPECT_LE(rowSeconds, *popoverElapsed + kReadingSeconds);
    EXPECT_GE(codingSeconds, 120) << reader->dump().toStdString();
    // The countdown runs on the weighted active time: the elapsed time less half of
    // the half-weight categories' seconds (the program's own window at sign-in).
    const int popoverOver = *popoverElapsed + *popoverLeft - 25 * 60;
    EXPECT_LE(std::abs(popoverOver - halfWeightSeconds / 2), kReadingSeconds)
        << *popoverElapsed << " + " << *popoverLeft << ", half weight " << halfWeightSeconds;
    EXPECT_TRUE(reader->findFirst(showing("label", "Warming up"))) << reader->dump().toStdString();
    // The level bar fills a quarter at warming up, whatever the time in the level.
    EXPECT_EQ(descriptionOf("Level progress"), "Warming up, 25%");
    // What is in front: Kate, a coding tool.
    EXPECT_TRUE(reader->findFirst(showing("label", "Kate"))) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "Coding"))) << reader->dump().toStdString();
    // Today's summary counts the running session with its elapsed time. A figure
    // read from the screen can be a few refreshes old on a loaded machine, so the
    // upper bound of what the session holds by now allows for that.
    constexpr int kShownLagSeconds = 5;
    const auto withinMinutes = [](const QString &total, int fromSeconds, int toSeconds) {
        const int minutes = shownMinutesOf(total);
        return minutes >= fromSeconds / 60 && minutes <= toSeconds / 60;
    };
    for (const QString &total : figures("Total Focus"))
        EXPECT_TRUE(withinMinutes(total, *popoverElapsed,
                                  *popoverElapsed + int(sincePopover.elapsed() / 1000) + kShownLagSeconds))
            << total.toStdString() << " against " << *popoverElapsed;

    // The popover never takes the front: while it stays open the session's time in
    // Tamlo (its activity row, present only when the program was in front) does not grow.
    const auto tamloSeconds = [&]() -> int {
        for (const ActivityRowRead &row : activityRows(labels()))
            if (row.category == "Tamlo")
                return row.seconds;
        return 0;
    };
    const int tamloBefore = tamloSeconds();
    spinUntil([] { return false; }, 6000);
    EXPECT_EQ(tamloSeconds(), tamloBefore) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "Kate"))) << reader->dump().toStdString();

    // The Today page: the same total; its "Sessions" is the daily summary's count of
    // the productive applications seen since the start (Kate), not of sessions.
    ASSERT_TRUE(reader->doAction(inPopover("page tab", "Today")));
    ASSERT_TRUE(reader->waitFor(showing("filler", "Sessions"), 10000)) << reader->dump().toStdString();
    EXPECT_EQ(popoverFigure("Sessions"), "1") << reader->dump().toStdString();
    for (const QString &total : figures("Total Focus"))
        EXPECT_TRUE(withinMinutes(total, *popoverElapsed,
                                  *popoverElapsed + int(sincePopover.elapsed() / 1000) + kShownLagSeconds))
            << total.toStdString() << " against " << *popoverElapsed;
    desktop.pressKey("Escape");

    // --- The main window's dashboard (the program itself in front now, at half weight).
    ASSERT_TRUE(reopenMainWindow());
    ASSERT_TRUE(reader->waitFor(showing("label", "Current Session"), 20000)) << reader->dump().toStdString();
    spinUntil([] { return false; }, 1500);
    std::optional<int> dashboardElapsed;
    QList<int> countdowns;
    for (const AccessibleNode &label : labels()) {
        if (label.description == "Elapsed time")
            dashboardElapsed = clockSeconds(label.name);
        if (label.name.startsWith("Next level in "))
            countdowns << clockSeconds(label.name.section("Next level in ", 1));
    }
    QElapsedTimer sinceDashboard;
    sinceDashboard.start();
    const int popoverToDashboard = int(sincePopover.elapsed() / 1000);
    ASSERT_TRUE(dashboardElapsed) << reader->dump().toStdString();
    EXPECT_GE(*dashboardElapsed, *popoverElapsed);
    EXPECT_LE(*dashboardElapsed, *popoverElapsed + popoverToDashboard + 1);
    // The card's countdown and the flow section's run on the active time, which
    // grows at half the clock's pace while the program itself is in front: the
    // clock gains on the countdown by at most half the time since the popover.
    ASSERT_FALSE(countdowns.isEmpty()) << reader->dump().toStdString();
    for (const int left : countdowns) {
        const int over = *dashboardElapsed + left - 25 * 60;
        EXPECT_GE(over, popoverOver - kReadingSeconds) << *dashboardElapsed << " + " << left;
        EXPECT_LE(over, popoverOver + popoverToDashboard / 2 + kReadingSeconds) << *dashboardElapsed << " + " << left;
    }
    // What the session is counted for stays Kate; the program itself in front
    // follows it with "· paused".
    EXPECT_TRUE(reader->findFirst(showing("label", "Kate"))) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "· paused"))) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "Warming up"))) << reader->dump().toStdString();
    // Today's total counts the running session's elapsed time (the page sums the day
    // every five seconds while it shows).
    for (const QString &total : figures("Total Focus"))
        EXPECT_TRUE(
            withinMinutes(total, *dashboardElapsed - 6, *dashboardElapsed + int(sinceDashboard.elapsed() / 1000) + 1))
            << total.toStdString() << " against " << *dashboardElapsed;

    // --- Quit: the engine's own figures as it saves the session. Its duration is the
    // active time the countdown ran on, which the elapsed clock may exceed.
    const int dashboardActive = 25 * 60 - countdowns.first();
    EXPECT_EQ(tamlo->stop(SIGTERM), 0) << tamlo->output().toStdString();
    const QRegularExpressionMatch saved =
        QRegularExpression(QStringLiteral("Duration: (\\d+)s, Level: (\\w+)")).match(tamlo->output());
    ASSERT_TRUE(saved.hasMatch()) << tamlo->output().toStdString();
    const int engineFocus = saved.captured(1).toInt();
    EXPECT_EQ(saved.captured(2), "warmUp");
    EXPECT_GE(engineFocus, dashboardActive - kReadingSeconds);
    EXPECT_LE(engineFocus, dashboardActive + int(sinceDashboard.elapsed() / 1000) + kReadingSeconds);
    EXPECT_LE(engineFocus, *dashboardElapsed + int(sinceDashboard.elapsed() / 1000) + 1);

    // The store holds it as the engine saved it.
    const std::optional<std::vector<FocusSession>> stored = storedSessions();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    const FocusSession session = stored->front();
    EXPECT_EQ(int(session.activeDuration), engineFocus);
    EXPECT_EQ(session.primaryApp, "Kate");
    EXPECT_EQ(session.primaryCategory, AppCategory::coding);
    EXPECT_EQ(session.maxLevel, FocusLevel::warmUp);
    const QString duration = formatDuration(session.activeDuration);
    // Session cards say their length from start to end in words: "3 minutes".
    const QString spokenLength = spokenMinutes(secondsBetween(session.startTime, session.endTime));
    // What the session was about, as its record says: the dominant category and that
    // category's application with the most time.
    ASSERT_TRUE(session.dominantCategory());
    const AppCategory about = *session.dominantCategory();
    ASSERT_TRUE(session.topApp(about));
    const QString header = rawValue(about) + ", Warming up, " + *session.topApp(about);
    ASSERT_FALSE(session.topApps().empty());
    // The analytics page's categories: the recorded seconds of every application.
    double recorded = 0;
    for (const double seconds : *session.appUsageBreakdown)
        recorded += seconds;

    // --- After a restart every view reads the saved session as the store holds it.
    tamlo.emplace(environment());
    ASSERT_TRUE(tamlo->started());
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    ASSERT_TRUE(tamlo->waitFor("[Sync] Updated FocusViewModel with")) << tamlo->output().toStdString();
    ASSERT_TRUE(desktop.trayIcon()) << tamlo->output().toStdString();
    // Today's totals hold the saved session and the one that began with the restart.
    const auto todaysTotal = [&](const QString &total) {
        return withinMinutes(total, int(session.activeDuration),
                             int(session.activeDuration) + int(sinceRestart.elapsed() / 1000));
    };

    // The popover's Focus page: the session's card, its times, length, category and
    // application, and today's summary.
    closeMainWindow();
    ASSERT_TRUE(desktop.clickTrayIcon());
    // The card writes its times in the short time style joined by " - ".
    const std::optional<AccessibleNode> card =
        reader->waitFor({QStringLiteral("push button"), {}, QStringLiteral(" - "), true}, 20000);
    ASSERT_TRUE(card) << reader->dump().toStdString();
    const QString range = card->name.section(QStringLiteral(", "), 0, -2);
    EXPECT_EQ(card->name.section(QStringLiteral(", "), -1), spokenLength) << card->name.toStdString();
    EXPECT_EQ(minuteOfDay(range), minuteOfDay(session.startTime)) << range.toStdString();
    EXPECT_EQ(minuteOfDay(range.section(QStringLiteral(" - "), 1)), minuteOfDay(session.endTime))
        << range.toStdString();
    EXPECT_EQ(card->description, header);
    ASSERT_TRUE(reader->doAction({QStringLiteral("push button"), card->name, {}, true}))
        << reader->lastError().toStdString();
    // Open, its application shares: the key with the most seconds first.
    EXPECT_TRUE(reader->waitFor(
        {QStringLiteral("label"), {}, session.topApps().front().name + QStringLiteral(": "), true}, 10000))
        << reader->dump().toStdString();
    for (const QString &total : figures("Total Focus"))
        EXPECT_TRUE(todaysTotal(total)) << total.toStdString() << " against " << duration.toStdString();

    // The Today page: the row with the same application, times and focus time.
    ASSERT_TRUE(reader->doAction(inPopover("page tab", "Today")));
    const std::optional<AccessibleNode> row = reader->waitFor(showing("filler", "Kate"), 10000);
    ASSERT_TRUE(row) << reader->dump().toStdString();
    // The Today page writes the same times in the fixed pattern "h:mm a" joined by
    // " – " (the cards in the locale's short time style: "16:44 - 16:48" beside
    // "4:44 PM – 4:48 PM" where the locale's clock runs to 24).
    const QString rowRange = row->description.section(QStringLiteral(", "), 0, -2);
    EXPECT_EQ(row->description.section(QStringLiteral(", "), -1), duration) << row->description.toStdString();
    EXPECT_TRUE(
        rowRange.contains(QRegularExpression(QStringLiteral("^\\d{1,2}:\\d{2} [AP]M \u2013 \\d{1,2}:\\d{2} [AP]M$"))))
        << rowRange.toStdString();
    EXPECT_EQ(minuteOfDay(rowRange), minuteOfDay(session.startTime)) << rowRange.toStdString();
    EXPECT_EQ(minuteOfDay(rowRange.section(QStringLiteral(" \u2013 "), 1)), minuteOfDay(session.endTime))
        << rowRange.toStdString();
    // Kate, in front again since the restart, is the one productive application.
    EXPECT_EQ(popoverFigure("Sessions"), "1") << reader->dump().toStdString();
    for (const QString &total : figures("Total Focus"))
        EXPECT_TRUE(todaysTotal(total)) << total.toStdString() << " against " << duration.toStdString();
    desktop.pressKey("Escape");

    // The dashboard: the completed session's card and the day's figures.
    ASSERT_TRUE(reopenMainWindow());
    const std::optional<AccessibleNode> dashboardCard =
        reader->waitFor({QStringLiteral("push button"), range + QStringLiteral(", ") + spokenLength, {}, true}, 20000);
    ASSERT_TRUE(dashboardCard) << reader->dump().toStdString();
    EXPECT_EQ(dashboardCard->description, card->description);
    EXPECT_TRUE(allRead("Sessions", "1"));
    for (const QString &total : figures("Total Focus"))
        EXPECT_TRUE(todaysTotal(total)) << total.toStdString() << " against " << duration.toStdString();

    // The analytics page (finished sessions only): the same total; its categories and
    // applications by the seconds the session recorded, coding in Kate first.
    const AccessibleQuery analytics = showing("page tab", "Analytics");
    ASSERT_TRUE(reader->doAction(analytics)) << reader->lastError().toStdString();
    ASSERT_TRUE(reader->waitFor(showing("filler", "Category breakdown"), 10000)) << reader->dump().toStdString();
    // The statistic drawn as "3m" is said "3 minutes".
    EXPECT_TRUE(allRead("Total Focus", spokenHoursAndMinutes(session.activeDuration)));
    EXPECT_TRUE(allRead("Sessions", "1"));
    const QString categories = descriptionOf("Category breakdown");
    // Said in words there: "Total 3 minutes. Coding …".
    EXPECT_TRUE(categories.startsWith("Total " + spokenMinutes(recorded) + ". Coding ")) << categories.toStdString();
    const QString apps = descriptionOf("Top apps chart");
    EXPECT_TRUE(apps.startsWith("Kate ")) << apps.toStdString();

    EXPECT_EQ(tamlo->stop(SIGTERM), 0) << tamlo->output().toStdString();
}
