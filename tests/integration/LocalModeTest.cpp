// The default build, which names no backend, on a fresh home as a person with a
// screen reader and a keyboard meets it: the first run has no sign-in step and is
// finished with the keyboard; a few minutes of work in a known application make a
// session, which the popover's Focus and Today pages and the main window's Dashboard
// and Analytics show at once, with its application and level, without any sign-in.
#include "AsyncWait.h"
#include "ProgramDesktop.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class LocalModeTest : public ProgramDesktopTest
{
protected:
    void SetUp() override
    {
        ProgramDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (const std::optional<QString> problem = desktop.startLogind())
            return desktopMissing(*problem);
        desktop.addApplication("alpha", "Alpha Notes");
    }

    // A button pressed from the keyboard: the screen reader moves the focus to it and
    // the space bar presses it.
    bool pressWithKeyboard(const QString &name)
    {
        const AccessibleQuery button = showing("push button", name);
        return reader->waitFor(button, 20000).has_value() && reader->doAction(button, "SetFocus") &&
               desktop.pressKey("space");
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

    // The description of a node of that name that is on screen.
    QString description(const QString &name)
    {
        const std::optional<AccessibleNode> node = reader->findFirst({{}, name, {}, true});
        return node ? node->description : QStringLiteral("(nothing named %1)").arg(name);
    }
};

} // namespace

TEST_F(LocalModeTest, AFirstStartShowsTheSessionInThePopoverAndTheMainWindowWithoutASignIn)
{
    RunningProgram tamlo(localModeEnvironment());
    ASSERT_TRUE(tamlo.started());

    // The first run: six steps, none of them a sign-in, walked with the keyboard in
    // the window that opened at start.
    ASSERT_TRUE(reader->waitFor(showing("label", "Welcome to Tamlo"), kStartTimeoutMs))
        << reader->dump().toStdString() << tamlo.output().toStdString();
    EXPECT_EQ(description("Onboarding progress"), "Step 1 of 6");
    const QString window = desktop.x11().waitForWindows({"--name", "^Tamlo$"}).value(0);
    ASSERT_TRUE(!window.isEmpty() && desktop.x11().run("xdotool", {"windowactivate", window}));
    const struct
    {
        const char *title;
        const char *button;
    } steps[] = {
        {"Welcome to Tamlo", "Continue"},           {"Your Focus, Visualized", "Continue"},
        {"Everything You Need", "Continue"},        {"Discover Your Best Places", "Skip"},
        {"Track What You Actually Browse", "Skip"}, {"You're All Set", "Get Started"},
    };
    for (const auto &step : steps) {
        ASSERT_TRUE(reader->waitFor(showing("label", step.title), 20000)) << step.title << reader->dump().toStdString();
        EXPECT_FALSE(reader->findFirst(showing("label", "Create Your Account"))) << step.title;
        ASSERT_TRUE(pressWithKeyboard(step.button)) << step.title << reader->lastError().toStdString();
        ASSERT_TRUE(reader->waitForNone(showing("label", step.title), 20000))
            << step.title << reader->dump().toStdString();
    }

    // The dashboard follows at once: nothing to sign in to, and its checklist has no
    // friend to share with.
    ASSERT_TRUE(reader->waitFor(showing("page tab", "Dashboard"), 20000, [](const AccessibleNode &node) {
        return node.selected;
    })) << reader->dump().toStdString();
    EXPECT_FALSE(reader->findFirst(showing("push button", "Sign in with Google")));
    ASSERT_TRUE(reader->waitFor(showing("label", "Getting Started progress"), 20000)) << reader->dump().toStdString();
    EXPECT_EQ(description("Getting Started progress"), "0 of 3 done");

    // A few minutes in a known application, then the computer announces a power-off,
    // which ends and saves the session.
    ASSERT_TRUE(desktop.openWindow("alpha"));
    ASSERT_TRUE(desktop.activate("alpha"));
    work(180);
    ASSERT_TRUE(desktop.sendLogind("shutdown"));
    ASSERT_TRUE(tamlo.waitFor("✅ [Persistence] Saved 1 sessions locally")) << tamlo.output().toStdString();

    // The popover: the Focus page's completed session with its application and level.
    ASSERT_TRUE(desktop.clickTrayIcon());
    const std::optional<AccessibleNode> focusTab = reader->waitFor(inPopover("page tab", "Focus"), 20000);
    ASSERT_TRUE(focusTab) << reader->dump().toStdString();
    EXPECT_TRUE(focusTab->selected);
    ASSERT_TRUE(reader->waitFor(showing("push button", "Completed Sessions (1)"), 20000))
        << reader->dump().toStdString();
    // The main window behind it shows the same session's card on its dashboard (its
    // page follows the store on its own turn, not the popover's).
    ASSERT_TRUE(reader->waitFor({"push button", {}, " - ", true}, 20000)) << reader->dump().toStdString();
    const QList<AccessibleNode> cards = reader->find({"push button", {}, " - ", true});
    ASSERT_FALSE(cards.isEmpty()) << reader->lastError().toStdString() << reader->dump().toStdString();
    for (const AccessibleNode &card : cards)
        EXPECT_TRUE(card.description.contains("Warming up, Alpha Notes")) << card.description.toStdString();

    // The Today page: one session, its row named by the application, its dot by the level.
    ASSERT_TRUE(reader->doAction(inPopover("page tab", "Today")));
    ASSERT_TRUE(reader->waitFor({{}, "Sessions", {}, true}, 10000)) << reader->dump().toStdString();
    EXPECT_EQ(description("Sessions"), "1");
    EXPECT_TRUE(reader->findFirst({{}, "Alpha Notes", {}, true})) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst({{}, "Warming up", {}, true})) << reader->dump().toStdString();

    // The Insights page says what needs an account service.
    ASSERT_TRUE(reader->doAction(inPopover("page tab", "Insights")));
    EXPECT_TRUE(reader->waitFor(showing("label", "AI insights need an account service"), 10000))
        << reader->dump().toStdString();
    ASSERT_TRUE(desktop.pressKey("Escape"));
    ASSERT_TRUE(reader->waitForNone(inPopover("page tab", "Focus"))) << reader->dump().toStdString();

    // The main window's Dashboard: the first item ticked off, today's one session in
    // the strip and its row with its times, level and length.
    ASSERT_TRUE(reader->waitFor(showing("label", "Getting Started progress"), 20000, [](const AccessibleNode &node) {
        return node.description == "1 of 3 done";
    })) << reader->dump().toStdString();
    EXPECT_EQ(description("Sessions"), "1");
    const QList<AccessibleNode> rows = reader->find({"label", {}, " - ", true});
    ASSERT_EQ(rows.size(), 1) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst(showing("label", "Warming up"))) << reader->dump().toStdString();

    // Analytics: the week holds the one session of Alpha Notes.
    const AccessibleQuery analytics = showing("page tab", "Analytics");
    ASSERT_TRUE(reader->doAction(analytics)) << reader->lastError().toStdString();
    ASSERT_TRUE(reader->waitFor(showing("filler", "Sessions"), 10000, [](const AccessibleNode &node) {
        return node.description == "1";
    })) << reader->dump().toStdString();
    EXPECT_TRUE(description("Top apps chart").startsWith("Alpha Notes "))
        << description("Top apps chart").toStdString();

    // Settings → Export My Data, as the privacy policy says: the sessions kept on this
    // computer land in the Downloads folder, the person's alone.
    ASSERT_TRUE(reader->doAction(showing("page tab", "Settings"))) << reader->lastError().toStdString();
    ASSERT_TRUE(reader->waitFor(showing("push button", "Export My Data"), 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(reader->doAction(showing("push button", "Export My Data"))) << reader->lastError().toStdString();
    const QString downloads = desktop.home() + "/Downloads";
    ASSERT_TRUE(spinUntil([&] { return !QDir(downloads).entryList({"tamlo-data-export-*.json"}).isEmpty(); }, 20000))
        << tamlo.output().toStdString();
    QFile exported(downloads + "/" + QDir(downloads).entryList({"tamlo-data-export-*.json"}).first());
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QJsonArray sessions = QJsonDocument::fromJson(exported.readAll()).object().value("focus_sessions").toArray();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.at(0).toObject().value("primaryApp").toString(), "Alpha Notes");
    EXPECT_EQ(exported.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    EXPECT_TRUE(reader->waitFor({QString(), QString(), "tamlo-data-export-", true}, 10000))
        << reader->dump().toStdString();

    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
    // Nothing asked for an account along the way.
    EXPECT_FALSE(tamlo.output().contains("Supabase not configured"));
}
