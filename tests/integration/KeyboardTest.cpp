// The running session as a screen reader reads it, reached with the keyboard: the
// default build on a fresh home, past the first run. The Dashboard's flame card and
// the popover's live card are keyboard stops (panels) named by the level, with the
// session in words, made when it is read; the dashboard card's name changes when the level does; on the way to the
// live card every stop has a name; and at idle, with the main window and the
// popover open, the program sends a screen reader less than an event a second.
#include "AsyncWait.h"
#include "ProgramDesktop.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSettings>

#include <csignal>
#include <iostream>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class KeyboardTest : public ProgramDesktopTest
{
protected:
    void SetUp() override
    {
        ProgramDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSettings settings(desktop.home() + "/config/Tamlo/Tamlo.conf", QSettings::IniFormat);
        settings.setValue("onboarding_completed_v2", true);
    }

    // The events of that many seconds, all types together; -1 when unread.
    int eventsIn(int seconds, const char *when)
    {
        const std::optional<QMap<QString, int>> counts = reader->countEvents(seconds);
        if (!counts)
            return -1;
        int total = 0;
        QString types;
        for (auto it = counts->begin(); it != counts->end(); ++it) {
            total += it.value();
            types += QStringLiteral(" %1=%2").arg(it.key()).arg(it.value());
        }
        std::cout << "AT-SPI events " << when << ": " << total << " in " << seconds << " s;" << types.toStdString()
                  << std::endl;
        return total;
    }
};

// The figures the cards draw, in words, to the second.
const QRegularExpression
    kSessionInWords(QStringLiteral("^Session ((\\d+ hours? )?(\\d+ minutes?)?( ?\\d+ seconds?)?)\\. Next level in "
                                   "((\\d+ minutes?)?( ?\\d+ seconds?)?)\\. "
                                   "Yesterday's score: none$"));

} // namespace

TEST_F(KeyboardTest, TheLiveCardsSayTheLevelAndTheSessionAndTheProgramIsQuietAtIdle)
{
    // From the start: the first tick with a window in front begins a session, and the
    // dashboard card's name turns from the idle level to the first one, which a
    // screen reader on it speaks.
    RunningProgram tamlo(localModeEnvironment());
    const int atStart = eventsIn(10, "from the start");
    EXPECT_TRUE(reader->lastEventSources().contains("accessible-name filler 'Focus level: Warming up'"))
        << atStart << "\n"
        << reader->lastEventSources().toStdString();
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(reader->waitFor(showing("page tab", "Dashboard"), kStartTimeoutMs,
                                [](const AccessibleNode &node) { return node.selected; }))
        << reader->dump().toStdString() << tamlo.output().toStdString();
    const std::optional<AccessibleNode> dashboardCard =
        reader->waitFor(showing("filler", "Focus level: Warming up"), 20000);
    ASSERT_TRUE(dashboardCard) << reader->dump().toStdString();
    EXPECT_TRUE(kSessionInWords.match(dashboardCard->description).hasMatch())
        << dashboardCard->description.toStdString();
    EXPECT_FALSE(reader->findFirst(showing("filler", "Focus level: Idle"))) << reader->dump().toStdString();

    // No one at the keyboard, the main window and the popover open: under one event
    // a second, though the session's clocks tick.
    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(inPopover("page tab", "Focus"), 20000)) << reader->dump().toStdString();
    spinUntil([] { return false; }, 2000);
    const int atIdle = eventsIn(20, "at idle, main window and popover open");
    EXPECT_GE(atIdle, 0) << reader->lastError().toStdString();
    EXPECT_LT(atIdle, 20) << reader->lastEventSources().toStdString();

    // From the first tab, Tab reaches the live card; every stop on the way is named.
    ASSERT_TRUE(reader->waitFor(inPopover("page tab", "Focus"), 10000, [](const AccessibleNode &node) {
        return node.focused;
    })) << reader->dump().toStdString();
    std::optional<AccessibleNode> card;
    for (int press = 0; press < 12 && !card; ++press) {
        ASSERT_TRUE(desktop.pressKey("Tab"));
        spinUntil([] { return false; }, 400);
        const std::optional<AccessibleNode> stop = focusedNode();
        ASSERT_TRUE(stop) << "after Tab " << press + 1 << "\n" << reader->dump().toStdString();
        EXPECT_FALSE(stop->name.isEmpty()) << "an unnamed " << stop->role.toStdString() << " after Tab " << press + 1;
        if (stop->name.startsWith("Focus level: "))
            card = stop;
    }
    ASSERT_TRUE(card) << reader->dump().toStdString();
    // The focus from the keyboard: the session to the second.
    // A panel, whose name and description a screen reader speaks (a label's
    // description it does not).
    EXPECT_EQ(card->role, "filler");
    EXPECT_EQ(card->name, "Focus level: Warming up");
    EXPECT_TRUE(kSessionInWords.match(card->description).hasMatch()) << card->description.toStdString();
    // A whole minute reads without seconds; a look two seconds later then shows them.
    QString inWords = card->description;
    if (!inWords.contains(" second")) {
        spinUntil([] { return false; }, 2000);
        if (const std::optional<AccessibleNode> later = focusedNode())
            inWords = later->description;
    }
    EXPECT_TRUE(inWords.contains(" second")) << inWords.toStdString();

    ASSERT_TRUE(desktop.pressKey("Escape"));
    ASSERT_TRUE(reader->waitForNone(inPopover("page tab", "Focus"))) << reader->dump().toStdString();
    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
}
