// The popover's Insights tab end to end: a person with eight active days signs in,
// opens the tab, and the page asks the backend double's "ai-insights" function for
// the week's insights while the client lets one request leave a second. The first
// replies are held until the popover has closed; opened again, the tab shows the
// insights the function returned, long and strange texts included, read by a screen
// reader.
#include "AsyncWait.h"
#include "SignedInDesktop.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <algorithm>
#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

const QString kLongWhat = QString(2000, QLatin1Char('w'));

class InsightsPopoverTest : public SignedInDesktopTest
{
protected:
    void SetUp() override
    {
        SignedInDesktopTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            answerInsights(replyFor);
    }

    // The function's reply for one insight type: for one type a text of 2,000
    // characters and one in Hebrew.
    static QJsonObject replyFor(const QString &type)
    {
        if (type == "time_window")
            return insightReply(type, kLongWhat, QStringLiteral("\u05D4\u05D1\u05D5\u05E7\u05E8 \u05E9\u05DC\u05DA"));
        return insightReply(type, QStringLiteral("Focus drops after 90 minutes on %1").arg(type),
                            QStringLiteral("Mornings start with a plan for %1.").arg(type));
    }
};

} // namespace

TEST_F(InsightsPopoverTest, TheInsightsTabShowsWhatTheFunctionReturnedAfterThePopoverClosed)
{
    seedSessions(8);
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(desktop.trayIcon()) << tamlo.output().toStdString();
    const QString problem = signIn(tamlo);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_TRUE(tamlo.waitFor("[Sync] Updated FocusViewModel with 8 sessions")) << tamlo.output().toStdString();

    // The first answers wait until the popover has closed (the week's run reports
    // only once all its types have answered, so it reaches a closed popover too).
    constexpr int kRequests = 7; // looking ahead, the patterns and five weekly types
    constexpr int kHeld = 3;
    backend.http().holdNext("POST", "/functions/v1/ai-insights", kHeld);

    ASSERT_TRUE(desktop.clickTrayIcon());
    ASSERT_TRUE(reader->waitFor(inPopover("page tab", "Insights"), 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(inPopover("page tab", "Insights"))) << reader->lastError().toStdString();
    // While the texts are written the page shows its empty state and no indicator.
    EXPECT_TRUE(reader->waitFor(showing("label", "Building your profile"), 10000)) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "Insights")));

    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == kHeld; }, 20000))
        << "held " << backend.http().heldCount() << "\n"
        << tamlo.output().toStdString();
    desktop.pressKey("Escape");
    ASSERT_TRUE(reader->waitForNone(inPopover("page tab", "Insights"), 10000));
    backend.http().release();
    ASSERT_TRUE(spinUntil([&] { return insightTypesAsked.size() == kRequests; }, 30000))
        << tamlo.output().toStdString();

    // The replies reached a closed popover; opened again, it shows them.
    ASSERT_TRUE(desktop.clickTrayIcon());
    const std::optional<AccessibleNode> tab = reader->waitFor(inPopover("page tab", "Insights"), 20000);
    ASSERT_TRUE(tab) << reader->dump().toStdString();
    EXPECT_TRUE(tab->selected);
    const QStringList types{"app_sabotage", "time_window", "session_quality", "weekly_momentum", "behavioral_patterns"};
    for (const QString &type : types) {
        EXPECT_TRUE(reader->waitFor(showing("push button", QStringLiteral("About %1 \U0001F525").arg(type)), 10000))
            << type.toStdString() << "\n"
            << reader->dump().toStdString();
    }
    EXPECT_FALSE(reader->findFirst(showing("label", "Building your profile")));
    // Every request waited its turn and none failed for it: the looking-ahead and
    // pattern requests, and each weekly type once. (The spacing itself is checked
    // on a fake clock in tests/ui/popover/InsightsPageBackendTest.cpp: this process
    // takes requests in when its event loop runs.)
    QStringList expected = types;
    expected << "none"
             << "none";
    QStringList requested = insightTypesAsked;
    requested.sort();
    expected.sort();
    EXPECT_EQ(requested, expected);

    // The card with the long text opens; a screen reader hears it whole.
    const AccessibleQuery card = showing("push button", "About time_window \U0001F525");
    const std::optional<AccessibleNode> closed = reader->findFirst(card);
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closed->expanded);
    EXPECT_EQ(closed->description, "Tap for details");
    ASSERT_TRUE(reader->doAction(card)) << reader->lastError().toStdString();
    EXPECT_TRUE(reader->waitFor(card, 10000, [](const AccessibleNode &node) { return node.expanded; }));
    EXPECT_TRUE(reader->waitFor(showing("label", kLongWhat), 10000)) << reader->dump().left(4000).toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "\u05D4\u05D1\u05D5\u05E7\u05E8 \u05E9\u05DC\u05DA")));
    EXPECT_FALSE(reader->findFirst(showing("label", "Focus drops after 1 hour 30 minutes on app_sabotage")))
        << "the other cards stay closed";

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
    // The week's answer is kept for the next start.
    QSettings defaults(desktop.programEnvironment().value("XDG_CONFIG_HOME") + "/Tamlo/Tamlo.conf",
                       QSettings::IniFormat);
    const QStringList keys = defaults.allKeys();
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const QString &key) {
        return key.startsWith("weekly_structured_insights_");
    })) << keys.join(", ").toStdString();
}
