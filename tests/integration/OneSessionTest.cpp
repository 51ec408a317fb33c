// One session, one truth, end to end: Jane, past the first run, signs in and works a
// few minutes in XTerm (a coding tool by its desktop id). Every place that shows the
// running session reads the same focus time, level, application and category: the
// popover's Focus and Today pages (opening the popover leaves XTerm in front) and the
// main window's dashboard. The engine's own figures, printed as it saves at quit,
// agree with them, and after a restart every view reads the saved session as the
// store holds it: the popover's Focus and Today pages, the dashboard's completed
// sessions and the analytics page.
#include "AsyncWait.h"
#include "IntegrationFixture.h"
#include "SignedInDesktop.h"

#include "engine/FocusSession.h"
#include "engine/TextFormatting.h"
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
        desktop.addApplication("xterm", "XTerm");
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
        desktop.x11().run("xdotool", {"search", "--name", "^Tamlo$", "windowactivate", "--sync", "key",
                                      "--clearmodifiers", "ctrl+w"});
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

} // namespace

TEST_F(OneSessionTest, EveryViewReadsTheSessionAsTheEngineAndTheStoreHoldIt)
{
    ASSERT_TRUE(desktop.openWindow("xterm"));
    std::optional<RunningProgram> tamlo(std::in_place, environment());
    ASSERT_TRUE(tamlo->started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo->output().toStdString();
    const QString signedIn = signIn(*tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();

    // A few minutes at work in XTerm.
    closeMainWindow();
    ASSERT_TRUE(desktop.activate("xterm"));
    work(150);

    // --- The popover opens over XTerm: its Focus page reads the running session.
    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(inPopover("page tab", "Focus"), 20000)) << reader->dump().toStdString();
    QElapsedTimer sincePopover;
    sincePopover.start();
    // The clock and the countdown, read at once.
    std::optional<int> popoverFocus;
    std::optional<int> popoverLeft;
    for (const AccessibleNode &label : labels()) {
        if (label.description == "Elapsed time")
            popoverFocus = elapsedSeconds(label.name);
        if (label.description == "Time to the next level")
            popoverLeft = elapsedSeconds(label.name);
    }
    ASSERT_TRUE(popoverFocus && popoverLeft) << reader->dump().toStdString();
    ASSERT_GE(*popoverFocus, 120);
    // The focus time and the countdown add up to where deep focus begins. Each shows
    // whole seconds of the same figure, and the screen reader reads one label after
    // the other while the card refreshes every second: two seconds at most apart.
    EXPECT_LE(std::abs(*popoverFocus + *popoverLeft - 25 * 60), 2) << *popoverFocus << " + " << *popoverLeft;
    EXPECT_TRUE(reader->findFirst(showing("label", "Warming up"))) << reader->dump().toStdString();
    // The level bar moved on from its first quarter with the focus time.
    const QString bar = descriptionOf("Level progress");
    EXPECT_TRUE(bar.startsWith("Warming up, ")) << bar.toStdString();
    EXPECT_GT(bar.section(", ", 1).chopped(1).toInt(), 25) << bar.toStdString();
    // What the session works in: XTerm, a coding tool.
    EXPECT_TRUE(reader->findFirst(showing("label", "XTerm"))) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "Coding"))) << reader->dump().toStdString();
    // Today's summary counts the running session with the same focus time. A figure
    // read from the screen can be a few refreshes old on a loaded machine, so the
    // upper bound of what the session holds by now allows for that.
    constexpr int kShownLagSeconds = 5;
    const auto withinMinutes = [](const QString &total, int fromSeconds, int toSeconds) {
        const int minutes = shownMinutesOf(total);
        return minutes >= fromSeconds / 60 && minutes <= toSeconds / 60;
    };
    for (const QString &total : figures("Total Focus"))
        EXPECT_TRUE(
            withinMinutes(total, *popoverFocus, *popoverFocus + int(sincePopover.elapsed() / 1000) + kShownLagSeconds))
            << total.toStdString() << " against " << *popoverFocus;

    // The popover never takes the front: while it stays open the session's time in
    // Tamlo (its activity row, present only when the program was in front) does not grow.
    const auto tamloSeconds = [&]() -> int {
        const QList<AccessibleNode> shown = labels();
        for (qsizetype i = 0; i + 2 < shown.size(); ++i)
            if (shown[i].name == "Tamlo")
                return elapsedSeconds(shown[i + 2].name);
        return 0;
    };
    const int tamloBefore = tamloSeconds();
    spinUntil([] { return false; }, 6000);
    EXPECT_EQ(tamloSeconds(), tamloBefore) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "XTerm"))) << reader->dump().toStdString();

    // The Today page: the same total, no finished session yet.
    ASSERT_TRUE(reader->doAction(inPopover("page tab", "Today")));
    ASSERT_TRUE(reader->waitFor(showing("filler", "Sessions"), 10000)) << reader->dump().toStdString();
    EXPECT_TRUE(allRead("Sessions", "0"));
    for (const QString &total : figures("Total Focus"))
        EXPECT_TRUE(
            withinMinutes(total, *popoverFocus, *popoverFocus + int(sincePopover.elapsed() / 1000) + kShownLagSeconds))
            << total.toStdString() << " against " << *popoverFocus;
    desktop.pressKey("Escape");

    // --- The main window's dashboard (the program itself in front now, at half weight).
    ASSERT_TRUE(reopenMainWindow());
    ASSERT_TRUE(reader->waitFor(showing("label", "Current Session"), 20000)) << reader->dump().toStdString();
    spinUntil([] { return false; }, 1500);
    std::optional<int> dashboardFocus;
    QStringList countdowns;
    for (const AccessibleNode &label : labels()) {
        if (label.description == "Elapsed time")
            dashboardFocus = clockSeconds(label.name);
        if (label.name.startsWith("Next level in "))
            countdowns << label.name;
    }
    QElapsedTimer sinceDashboard;
    sinceDashboard.start();
    ASSERT_TRUE(dashboardFocus) << reader->dump().toStdString();
    EXPECT_GE(*dashboardFocus, *popoverFocus);
    EXPECT_LE(*dashboardFocus, *popoverFocus + int(sincePopover.elapsed() / 1000) + 1);
    // The card's countdown and the flow section's add up with the focus time to where
    // deep focus begins (read label by label, as above).
    ASSERT_FALSE(countdowns.isEmpty()) << reader->dump().toStdString();
    for (const QString &countdown : countdowns)
        EXPECT_LE(std::abs(*dashboardFocus + clockSeconds(countdown.section("Next level in ", 1)) - 25 * 60), 2)
            << *dashboardFocus << " + " << countdown.toStdString();
    // The session still works in XTerm; the program in front is marked, not "paused".
    EXPECT_TRUE(reader->findFirst(showing("label", "XTerm"))) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "· Tamlo in front"))) << reader->dump().toStdString();
    EXPECT_FALSE(reader->findFirst(showing("label", "· paused")));
    EXPECT_TRUE(reader->findFirst(showing("label", "Warming up"))) << reader->dump().toStdString();
    // Today's total counts the running session's focus time (the page sums the day
    // every five seconds while it shows).
    for (const QString &total : figures("Total Focus"))
        EXPECT_TRUE(
            withinMinutes(total, *dashboardFocus - 6, *dashboardFocus + int(sinceDashboard.elapsed() / 1000) + 1))
            << total.toStdString() << " against " << *dashboardFocus;

    // --- Quit: the engine's own figures as it saves the session.
    EXPECT_EQ(tamlo->stop(SIGTERM), 0) << tamlo->output().toStdString();
    const QRegularExpressionMatch saved =
        QRegularExpression(QStringLiteral("Duration: (\\d+)s, Level: (\\w+)")).match(tamlo->output());
    ASSERT_TRUE(saved.hasMatch()) << tamlo->output().toStdString();
    const int engineFocus = saved.captured(1).toInt();
    EXPECT_EQ(saved.captured(2), "warmUp");
    EXPECT_GE(engineFocus, *dashboardFocus);
    EXPECT_LE(engineFocus, *dashboardFocus + int(sinceDashboard.elapsed() / 1000) + 1);

    // The store holds it as the engine saved it.
    const std::optional<std::vector<FocusSession>> stored = storedSessions();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    const FocusSession session = stored->front();
    EXPECT_EQ(int(session.activeDuration), engineFocus);
    EXPECT_EQ(session.primaryApp, "XTerm");
    EXPECT_EQ(session.primaryCategory, AppCategory::coding);
    EXPECT_EQ(session.maxLevel, FocusLevel::warmUp);
    const QString duration = formatDuration(session.activeDuration);
    // Session cards say it in words: "3 minutes".
    const QString spokenFocus = spokenMinutes(session.activeDuration);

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

    // The popover's Focus page: the session's card, its times, focus time, application
    // and category, and today's summary.
    closeMainWindow();
    ASSERT_TRUE(desktop.clickTrayIcon());
    const std::optional<AccessibleNode> card =
        reader->waitFor({QStringLiteral("push button"), {}, QStringLiteral(" \u2013 "), true}, 20000);
    ASSERT_TRUE(card) << reader->dump().toStdString();
    const QString range = card->name.section(QStringLiteral(", "), 0, -2);
    EXPECT_EQ(card->name.section(QStringLiteral(", "), -1), spokenFocus) << card->name.toStdString();
    EXPECT_EQ(minuteOfDay(range), minuteOfDay(session.startTime)) << range.toStdString();
    EXPECT_EQ(minuteOfDay(range.section(QStringLiteral(" \u2013 "), 1)), minuteOfDay(session.endTime))
        << range.toStdString();
    EXPECT_EQ(card->description, "Coding, Warming up, XTerm");
    ASSERT_TRUE(reader->doAction({QStringLiteral("push button"), card->name, {}, true}))
        << reader->lastError().toStdString();
    // Open, its application shares: XTerm first, the main window's time as Tamlo.
    EXPECT_TRUE(reader->waitFor({QStringLiteral("label"), {}, QStringLiteral("XTerm: "), true}, 10000))
        << reader->dump().toStdString();
    for (const QString &total : figures("Total Focus"))
        EXPECT_TRUE(todaysTotal(total)) << total.toStdString() << " against " << duration.toStdString();

    // The Today page: the row with the same application, times and focus time.
    ASSERT_TRUE(reader->doAction(inPopover("page tab", "Today")));
    const std::optional<AccessibleNode> row = reader->waitFor(showing("filler", "XTerm"), 10000);
    ASSERT_TRUE(row) << reader->dump().toStdString();
    EXPECT_EQ(row->description, range + QStringLiteral(", ") + duration);
    EXPECT_TRUE(allRead("Sessions", "1"));
    for (const QString &total : figures("Total Focus"))
        EXPECT_TRUE(todaysTotal(total)) << total.toStdString() << " against " << duration.toStdString();
    desktop.pressKey("Escape");

    // The dashboard: the completed session's card and the day's figures.
    ASSERT_TRUE(reopenMainWindow());
    const std::optional<AccessibleNode> dashboardCard =
        reader->waitFor({QStringLiteral("push button"), range + QStringLiteral(", ") + spokenFocus, {}, true}, 20000);
    ASSERT_TRUE(dashboardCard) << reader->dump().toStdString();
    EXPECT_EQ(dashboardCard->description, card->description);
    EXPECT_TRUE(allRead("Sessions", "1"));
    for (const QString &total : figures("Total Focus"))
        EXPECT_TRUE(todaysTotal(total)) << total.toStdString() << " against " << duration.toStdString();

    // The analytics page (finished sessions only): the same total, split over its
    // categories and applications, coding in XTerm first.
    const AccessibleQuery analytics = showing("page tab", "Analytics");
    ASSERT_TRUE(reader->doAction(analytics)) << reader->lastError().toStdString();
    ASSERT_TRUE(reader->waitFor(showing("filler", "Category breakdown"), 10000)) << reader->dump().toStdString();
    // The statistic drawn as "3m" is said "3 minutes".
    EXPECT_TRUE(allRead("Total Focus", spokenHoursAndMinutes(session.activeDuration)));
    EXPECT_TRUE(allRead("Sessions", "1"));
    const QString categories = descriptionOf("Category breakdown");
    // Said in words there: "Total 3 minutes. Coding …".
    EXPECT_TRUE(categories.startsWith("Total " + spokenMinutes(session.activeDuration) + ". Coding "))
        << categories.toStdString();
    const QString apps = descriptionOf("Top apps chart");
    EXPECT_TRUE(apps.startsWith("XTerm ")) << apps.toStdString();

    EXPECT_EQ(tamlo->stop(SIGTERM), 0) << tamlo->output().toStdString();
}
