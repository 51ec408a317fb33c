// The main window with the keyboard alone, read as a screen reader reads it after
// every key: Jane, past the first run, signs in from the window's sign-in button
// with Tab and Enter (the browser's round trip to the backend double is the test's
// part), goes through the five pages with Ctrl+1…5 and Tab (the focus lands on the
// selected sidebar tab, every stop on the way is named, today's finished session
// is a stop that can fold open), opens the popover with Ctrl+Shift+P (its first tab
// takes the focus), adds a friend by code with Tab to Add and Enter (Enter in the
// code field does nothing), opens the delete-account confirmation and leaves it
// with Escape (the focus goes there and comes back, nothing is deleted), and quits
// with Ctrl+Q. No pointer event after the start.
#include "AsyncWait.h"
#include "SignedInDesktop.h"
#include "SocialBackend.h"

#include "sync/FocusSessionDTO.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>

#include <array>

using namespace tamlo;
using namespace tamlo::test;

namespace {

const QUuid kTheo = QUuid::fromString(QStringLiteral("{9a7c2e41-3b5d-4f60-8e12-7d4c3b2a1f09}"));

class KeyboardMainWindowTest : public SignedInDesktopTest
{
protected:
    void SetUp() override
    {
        SignedInDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        skipOnboarding();
        social.addProfile(kJane, QStringLiteral("Jane Doe"), QStringLiteral("jane2345"));
        social.addProfile(kTheo, QStringLiteral("Theo Park"), QStringLiteral("theo2345"));
        seedTodaysSession();
    }

    // A finished half hour of deep work earlier today.
    void seedTodaysSession()
    {
        const QDateTime now = Clock::system().now();
        const QDateTime dayStart(now.toLocalTime().date(), QTime(0, 1));
        FocusSessionDTO row;
        row.id = QUuid::createUuid();
        row.userId = kJane;
        row.startTime = std::max(dayStart.toUTC(), now.addSecs(-2 * 3600));
        row.endTime = row.startTime.addSecs(1800);
        row.totalDuration = 1800;
        row.deepFocusDuration = 1800;
        row.createdAt = row.endTime;
        row.updatedAt = row.endTime;
        backend.putRows(FocusSessionDTO::kTable, QJsonArray{row.toJson(DateCoding::backend)});
    }

    // Gives the main window the desktop's focus, as a window manager does; false
    // when it is not found.
    bool activateMainWindow()
    {
        for (const QString &id : desktop.x11().waitForWindows({"--name", "^Tamlo$"})) {
            QString geometry;
            desktop.x11().run("xdotool", {"getwindowgeometry", id.trimmed()}, &geometry);
            const QRegularExpressionMatch size =
                QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
            if (size.hasMatch() && size.captured(1).toInt() >= 600)
                return desktop.x11().run("xdotool", {"windowactivate", "--sync", id.trimmed()});
        }
        return false;
    }

    // The node that has the keyboard focus once the key took effect.
    std::optional<AccessibleNode> afterKey(const QString &key)
    {
        if (!desktop.pressKey(key))
            return std::nullopt;
        spinUntil([] { return false; }, 300);
        AccessibleQuery query;
        query.showing = true;
        query.focused = true;
        return reader->waitFor(query, 5000);
    }

    SocialBackend social = installSocialBackend(backend);
};

struct PageKey
{
    const char *key;
    const char *tab;
};

} // namespace

TEST_F(KeyboardMainWindowTest, TheFivePagesThePopoverAndAFriendAddedByCodeWithTheKeyboard)
{
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());

    // Signed out, the window offers the sign-in: Tab reaches its button, Enter
    // presses it and the browser opens.
    ASSERT_TRUE(reader->waitFor(showing("push button", "Sign in with Google"), kStartTimeoutMs))
        << reader->dump().toStdString() << tamlo.output().toStdString();
    ASSERT_TRUE(activateMainWindow()) << reader->dump().toStdString();
    std::optional<AccessibleNode> signInButton = focusedNode();
    for (int press = 0; press < 10 && !(signInButton && signInButton->name == "Sign in with Google"); ++press) {
        signInButton = afterKey("Tab");
        ASSERT_TRUE(signInButton) << "after Tab " << press + 1 << "\n" << reader->dump().toStdString();
        EXPECT_FALSE(signInButton->name.isEmpty()) << "an unnamed " << signInButton->role.toStdString();
    }
    ASSERT_TRUE(signInButton && signInButton->name == "Sign in with Google") << reader->dump().toStdString();
    EXPECT_EQ(signInButton->role, "push button");
    EXPECT_TRUE(signInButton->focused);
    ASSERT_TRUE(desktop.pressKey("Return"));
    const QString signedIn = completeSignIn(tamlo);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString();
    ASSERT_TRUE(reader->waitFor(showing("page tab", "Dashboard"), 30000, [](const AccessibleNode &node) {
        return node.selected;
    })) << reader->dump().toStdString();
    EXPECT_TRUE(reader->findFirst({QStringLiteral("frame"), QStringLiteral("Tamlo"), {}, true}))
        << reader->dump().toStdString();
    ASSERT_TRUE(activateMainWindow()) << reader->dump().toStdString();

    const QStringList sidebar{"Dashboard", "Analytics", "Insights", "Friends", "Settings"};
    const std::array<PageKey, 5> pages{{{"ctrl+2", "Analytics"},
                                        {"ctrl+3", "Insights"},
                                        {"ctrl+5", "Settings"},
                                        {"ctrl+4", "Friends"},
                                        {"ctrl+1", "Dashboard"}}};
    for (const PageKey &page : pages) {
        // The shortcut: the focus on the selected tab, which says so.
        const std::optional<AccessibleNode> tab = afterKey(page.key);
        ASSERT_TRUE(tab) << page.key << "\n" << reader->dump().toStdString();
        EXPECT_EQ(tab->role, "page tab") << page.key;
        EXPECT_EQ(tab->name, page.tab) << page.key;
        EXPECT_TRUE(tab->selected) << page.key;
        EXPECT_TRUE(tab->focused) << page.key;

        // Tab past the sidebar into the page: every stop named.
        QStringList reached;
        bool inPage = false;
        for (int press = 0; press < 30 && !inPage; ++press) {
            const std::optional<AccessibleNode> stop = afterKey("Tab");
            ASSERT_TRUE(stop) << page.tab << " after Tab " << press + 1 << "\n" << reader->dump().toStdString();
            EXPECT_FALSE(stop->name.isEmpty())
                << page.tab << ": an unnamed " << stop->role.toStdString() << " after Tab " << press + 1;
            reached << stop->role + ": " + stop->name;
            inPage = !(stop->role == "page tab" && sidebar.contains(stop->name));
        }
        EXPECT_TRUE(inPage) << page.tab << ": " << reached.join(" | ").toStdString();
        // And back: the stop before it is named too.
        const std::optional<AccessibleNode> back = afterKey("shift+Tab");
        ASSERT_TRUE(back) << page.tab;
        EXPECT_FALSE(back->name.isEmpty()) << page.tab << ": an unnamed " << back->role.toStdString();
    }

    // The Dashboard: today's finished session is a stop named in words that folds open.
    std::optional<AccessibleNode> session;
    for (int press = 0; press < 40 && !session; ++press) {
        const std::optional<AccessibleNode> stop = afterKey("Tab");
        ASSERT_TRUE(stop) << reader->dump().toStdString();
        EXPECT_FALSE(stop->name.isEmpty()) << "an unnamed " << stop->role.toStdString();
        if (stop->name.endsWith(", 30 minutes"))
            session = stop;
    }
    ASSERT_TRUE(session) << reader->dump().toStdString();
    EXPECT_EQ(session->role, "push button");
    EXPECT_FALSE(session->expanded);
    EXPECT_FALSE(session->description.contains(QStringLiteral("•"))) << session->description.toStdString();
    const std::optional<AccessibleNode> opened = afterKey("space");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name, session->name);
    EXPECT_TRUE(opened->expanded);

    // Ctrl+Shift+P: the popover, its first tab focused; Escape closes it.
    const std::optional<AccessibleNode> first = afterKey("ctrl+shift+p");
    ASSERT_TRUE(first) << reader->dump().toStdString();
    EXPECT_EQ(first->role, "page tab");
    EXPECT_EQ(first->name, "Focus");
    EXPECT_TRUE(first->selected);
    EXPECT_TRUE(reader->findFirst(inPopover("page tab", "Focus")));
    ASSERT_TRUE(desktop.pressKey("Escape"));
    ASSERT_TRUE(reader->waitForNone(inPopover("page tab", "Focus"))) << reader->dump().toStdString();
    ASSERT_TRUE(activateMainWindow());

    // Friends: Tab to the code field, type Theo's code; Return there does nothing,
    // Tab to Add and Return sends it.
    std::optional<AccessibleNode> tab = afterKey("ctrl+4");
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->name, "Friends");
    std::optional<AccessibleNode> field;
    for (int press = 0; press < 30 && !field; ++press) {
        const std::optional<AccessibleNode> stop = afterKey("Tab");
        ASSERT_TRUE(stop) << reader->dump().toStdString();
        if (stop->name == "Friend code to add")
            field = stop;
    }
    ASSERT_TRUE(field) << reader->dump().toStdString();
    EXPECT_EQ(field->role, "text");
    ASSERT_TRUE(desktop.x11().run("xdotool", {"type", "--delay", "60", "theo2345"}));
    ASSERT_TRUE(desktop.pressKey("Return"));
    // Had Return sent the code, the field would be empty and Add disabled, no stop.
    const std::optional<AccessibleNode> add = afterKey("Tab");
    ASSERT_TRUE(add) << reader->dump().toStdString();
    EXPECT_EQ(add->name, "Add friend");
    ASSERT_TRUE(desktop.pressKey("Return"));
    EXPECT_TRUE(reader->waitFor(showing("label", "Request sent!"), 20000)) << reader->dump().toStdString();
    ASSERT_TRUE(spinUntil(
        [this] { return !backend.http().requestsTo("POST", "/rest/v1/rpc/send_friend_request").isEmpty(); }, 20000));
    EXPECT_TRUE(backend.http()
                    .requestsTo("POST", "/rest/v1/rpc/send_friend_request")
                    .constFirst()
                    .json()
                    .toObject()
                    .value("code")
                    .toString()
                    .compare("theo2345", Qt::CaseInsensitive) == 0);

    // Settings: Tab to "Delete Account", Enter. The confirmation takes the focus on
    // its "Cancel"; Escape closes it and gives the focus back to the button; nothing
    // is deleted.
    tab = afterKey("ctrl+5");
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->name, "Settings");
    std::optional<AccessibleNode> deleteButton;
    for (int press = 0; press < 40 && !deleteButton; ++press) {
        const std::optional<AccessibleNode> stop = afterKey("Tab");
        ASSERT_TRUE(stop) << reader->dump().toStdString();
        EXPECT_FALSE(stop->name.isEmpty()) << "an unnamed " << stop->role.toStdString();
        if (stop->name == "Delete Account")
            deleteButton = stop;
    }
    ASSERT_TRUE(deleteButton) << reader->dump().toStdString();
    EXPECT_EQ(deleteButton->role, "push button");
    EXPECT_EQ(deleteButton->description, "Permanently deletes your account and data");
    const std::optional<AccessibleNode> cancel = afterKey("Return");
    ASSERT_TRUE(cancel) << reader->dump().toStdString();
    EXPECT_EQ(cancel->role, "push button");
    EXPECT_EQ(cancel->name, "Cancel");
    EXPECT_TRUE(cancel->focused);
    EXPECT_TRUE(reader->findFirst({QStringLiteral("push button"), QStringLiteral("Delete"), {}, true}))
        << reader->dump().toStdString();
    const std::optional<AccessibleNode> back = afterKey("Escape");
    ASSERT_TRUE(back) << reader->dump().toStdString();
    EXPECT_EQ(back->role, "push button");
    EXPECT_EQ(back->name, "Delete Account");
    EXPECT_TRUE(back->focused);
    EXPECT_TRUE(reader->waitForNone(showing("push button", "Cancel"))) << reader->dump().toStdString();
    for (const HttpRequest &request : backend.http().requests())
        EXPECT_FALSE(request.path.contains("delete-account")) << request.path.toStdString();

    // Ctrl+Q quits from the window.
    ASSERT_TRUE(desktop.pressKey("ctrl+q"));
    EXPECT_EQ(tamlo.waitForExit(), 0) << tamlo.output().toStdString();
    EXPECT_TRUE(social.refusals().isEmpty()) << social.refusals().join('\n').toStdString();
}
