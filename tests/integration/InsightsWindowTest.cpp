// The main window's Insights tab end to end: a person with eight active days signs
// in, the popover's Insights tab has the backend double's "ai-insights" function
// write the looking-ahead text, the observed pattern and the week's insights, and
// the main window's Insights tab then reads them from the cache: a screen reader
// finds yesterday's score with yesterday's hours, the looking-ahead paragraphs,
// the weekly cards (one opened) and the pattern, and the checklist's flag is kept.
#include "AsyncWait.h"
#include "SignedInDesktop.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

const QStringList kWeeklyTypes{"app_sabotage", "time_window", "session_quality", "weekly_momentum",
                               "behavioral_patterns"};

class InsightsWindowTest : public SignedInDesktopTest
{
protected:
    void SetUp() override
    {
        SignedInDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        answerInsights([](const QString &type) {
            return insightReply(type, QStringLiteral("Focus drops after 90 minutes on %1").arg(type),
                                QStringLiteral("Mornings start with a plan for %1.").arg(type));
        });
        // Past the first run: the window opens at start.
        skipOnboarding();
    }
};

} // namespace

TEST_F(InsightsWindowTest, TheInsightsTabReadsWhatThePopoverStoredFromTheFunction)
{
    seedSessions(8);
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo.output().toStdString();
    ASSERT_TRUE(reader->waitFor(showing("frame", "Tamlo"), 30000)) << reader->dump().toStdString();
    const QString problem = signIn(tamlo);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_TRUE(tamlo.waitFor("[Sync] Updated FocusViewModel with 8 sessions")) << tamlo.output().toStdString();

    // Before any insight is written the tab is locked.
    const AccessibleQuery tab = showing("page tab", "Insights");
    ASSERT_TRUE(reader->waitFor(tab, 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(tab)) << reader->lastError().toStdString();
    EXPECT_TRUE(reader->waitFor(showing("label", "Unlock Your Patterns"), 10000)) << reader->dump().toStdString();

    // The popover's Insights tab has the function write them (seven requests: the
    // looking-ahead text, the patterns and five weekly types).
    ASSERT_TRUE(desktop.clickTrayIcon());
    const AccessibleQuery popoverTab = inPopover("page tab", "Insights");
    ASSERT_TRUE(reader->waitFor(popoverTab, 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(popoverTab)) << reader->lastError().toStdString();
    ASSERT_TRUE(spinUntil([&] { return insightTypesAsked.size() == 7; }, 30000)) << insightTypesAsked.size() << "\n"
                                                                                 << tamlo.output().toStdString();
    EXPECT_TRUE(reader->waitFor(showing("push button", insightHeadline("app_sabotage")), 20000))
        << reader->dump().toStdString();
    desktop.pressKey("Escape");
    ASSERT_TRUE(reader->waitForNone(popoverTab, 10000));

    // The window's tab shows what it read when it came on screen: still locked
    // until it is shown again.
    EXPECT_TRUE(reader->findFirst(showing("label", "Unlock Your Patterns")));
    const AccessibleQuery dashboard = showing("page tab", "Dashboard");
    ASSERT_TRUE(reader->doAction(dashboard)) << reader->lastError().toStdString();
    ASSERT_TRUE(reader->waitForNone(showing("label", "Unlock Your Patterns"), 10000));
    ASSERT_TRUE(reader->doAction(tab)) << reader->lastError().toStdString();

    // Yesterday's half hour, named as yesterday's.
    EXPECT_TRUE(reader->waitFor(showing("label", "0.5h yesterday"), 10000)) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(AccessibleQuery{{}, {}, "Focus score, ", true}));
    EXPECT_FALSE(reader->findFirst(showing("label", "Unlock Your Patterns")));
    // The looking-ahead text and the pattern, cut into paragraphs.
    EXPECT_TRUE(reader->findFirst(showing("label", "LOOKING AHEAD")));
    EXPECT_GE(reader->find(showing("label", insightHeadline("none"))).size(), 2) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "Keep 9:00 free for none.")));
    EXPECT_TRUE(reader->findFirst(showing("label", "Updates weekly")));

    // The five weekly cards, closed; one opens and shows its how and action.
    for (const QString &type : kWeeklyTypes) {
        const std::optional<AccessibleNode> card = reader->findFirst(showing("push button", insightHeadline(type)));
        ASSERT_TRUE(card) << type.toStdString() << "\n" << reader->dump().toStdString();
        EXPECT_FALSE(card->expanded);
    }
    EXPECT_FALSE(reader->findFirst(showing("label", "Mornings start with a plan for time_window.")));
    const AccessibleQuery card = showing("push button", insightHeadline("time_window"));
    ASSERT_TRUE(reader->doAction(card)) << reader->lastError().toStdString();
    EXPECT_TRUE(reader->waitFor(card, 10000, [](const AccessibleNode &node) { return node.expanded; }));
    EXPECT_TRUE(reader->waitFor(showing("label", "Mornings start with a plan for time_window."), 10000))
        << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "Keep 9:00 free for time_window.")));
    EXPECT_FALSE(reader->findFirst(showing("label", "Keep 9:00 free for app_sabotage.")));
    EXPECT_EQ(insightTypesAsked.size(), 7) << "the window's page asks the function nothing";

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
    QSettings defaults(desktop.programEnvironment().value("XDG_CONFIG_HOME") + "/Tamlo/Tamlo.conf",
                       QSettings::IniFormat);
    EXPECT_TRUE(defaults.value("checklist_has_viewed_insights").toBool())
        << defaults.allKeys().join(", ").toStdString();
}
