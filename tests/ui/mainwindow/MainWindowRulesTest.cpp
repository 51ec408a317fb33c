// The main window's rules without a window: the tabs, the root's face, the avatar's
// initials, the sidebar's badge and row fills, and where the window opens.
#include "ui/mainwindow/MainWindowState.h"
#include "ui/mainwindow/WindowTab.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tamlo;

namespace {

// The two rectangles are the same screens the controller test gets from the offscreen platform.
// The second starts at x = 1920, where the first ends, so a frame can lie across both.
const QRect kLeft(0, 0, 1920, 1080);
const QRect kRight(1920, 0, 1280, 1024);

} // namespace

// Each tab must come back from its raw value, and its sidebarIndex must point back at itself in
// kAllWindowTabs. Together these make the order of kAllWindowTabs the sidebar's order.
TEST(WindowTabs, AreTheFiveTitlesInSidebarOrderAndOnlyExactTitlesMakeATab)
{
    QStringList titles;
    QStringList symbols;
    for (const WindowTab tab : kAllWindowTabs) {
        titles << rawValue(tab);
        symbols << symbolName(tab);
        EXPECT_EQ(windowTabFromRawValue(rawValue(tab)), tab);
        EXPECT_EQ(kAllWindowTabs[size_t(sidebarIndex(tab))], tab);
    }
    EXPECT_EQ(titles, (QStringList{"Dashboard", "Analytics", "Insights", "Friends", "Settings"}));
    EXPECT_EQ(symbols, (QStringList{"square.grid.2x2", "chart.bar.xaxis", "sparkles", "person.2", "gearshape"}));

    // Matching is exact. A change of case, a missing letter, a leading or trailing space, the
    // empty text and a word that is no tab all give nullopt.
    for (const char *text : {"dashboard", "DASHBOARD", "friends", "Friend", " Friends", "Friends ", "", "Today"})
        EXPECT_EQ(windowTabFromRawValue(QString::fromUtf8(text)), std::nullopt) << text;
}

// Onboarding wins whatever the sign-in says. The main layout is reached only when both flags are
// true.
TEST(RootFaces, OnboardingComesFirstThenTheSignIn)
{
    struct Case
    {
        bool onboarded;
        bool signedIn;
        RootFace face;
    };
    const Case cases[] = {
        {false, false, RootFace::onboarding},
        {false, true, RootFace::onboarding},
        {true, false, RootFace::signIn},
        {true, true, RootFace::mainLayout},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rootFace(c.onboarded, c.signedIn), c.face) << c.onboarded << c.signedIn;
}

// The local part is the text before the first "@". It is split on "."; empty pieces are skipped
// and the first character of each of the first two pieces is upper-cased. A single piece gives its
// first two characters, so "anna" gives "AN" and "a" gives "A".
TEST(AvatarInitials, TakeTheFirstTwoPiecesOfTheLocalPart)
{
    struct Case
    {
        std::optional<QString> email;
        QString initials;
    };
    const Case cases[] = {
        {QStringLiteral("ana.b@example.com"), QStringLiteral("AB")},
        {QStringLiteral("anna@example.com"), QStringLiteral("AN")},
        {QStringLiteral("a.b.c@example.com"), QStringLiteral("AB")},
        {QStringLiteral(".b@example.com"), QStringLiteral("B")},
        {QStringLiteral("a@example.com"), QStringLiteral("A")},
        {QStringLiteral(""), QStringLiteral("")},
        {std::nullopt, QStringLiteral("?")},
        // Without "@" the whole text is the local part; only the first "@" splits.
        {QStringLiteral("ana.bell"), QStringLiteral("AB")},
        {QStringLiteral("jo@x@y"), QStringLiteral("JO")},
        {QStringLiteral("@example.com"), QStringLiteral("")},
        // A character as the reader sees it is never cut in half.
        {QStringLiteral("\U0001F600.zoe@example.com"), QStringLiteral("\U0001F600Z")},
        {QStringLiteral("e\u0301mile@example.com"), QStringLiteral("E\u0301M")},
        {QStringLiteral("\u00e9lodie.\u00f8rsted@example.com"), QStringLiteral("\u00c9\u00d8")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(emailInitials(c.email), c.initials) << c.email.value_or(QStringLiteral("(none)")).toStdString();
}

// The badge is the count as plain digits, with no cap, so 1200 shows as "1200". Zero and a
// negative count give no badge, and so does every other tab.
TEST(SidebarRows, OnlyTheFriendsRowShowsABadgeFromOneRequestOn)
{
    for (const WindowTab tab : kAllWindowTabs) {
        for (const qsizetype count : {qsizetype(-1), qsizetype(0), qsizetype(1), qsizetype(3), qsizetype(1200)}) {
            const std::optional<QString> badge = sidebarBadgeText(tab, count);
            if (tab == WindowTab::friends && count >= 1)
                EXPECT_EQ(badge, QString::number(count));
            else
                EXPECT_EQ(badge, std::nullopt) << rawValue(tab).toStdString() << count;
        }
    }
    // The description is empty at zero and uses the singular for exactly one request.
    EXPECT_EQ(pendingRequestsDescription(0), QString());
    EXPECT_EQ(pendingRequestsDescription(1), QStringLiteral("1 pending friend request"));
    EXPECT_EQ(pendingRequestsDescription(3), QStringLiteral("3 pending friend requests"));
}

// A selected row keeps 0.8 whether or not the pointer is over it. Hover alone gives 0.4, and
// neither gives 0.
TEST(SidebarRows, SelectionOutweighsTheHover)
{
    EXPECT_EQ(sidebarRowFillOpacity(true, true), 0.8);
    EXPECT_EQ(sidebarRowFillOpacity(true, false), 0.8);
    EXPECT_EQ(sidebarRowFillOpacity(false, true), 0.4);
    EXPECT_EQ(sidebarRowFillOpacity(false, false), 0.0);
}

// A frame is kept only when it was read back and a screen shows enough of it. At (1820, 980) the
// left screen shows a 100 × 100 corner, which is enough. At x = -990 only a 10-pixel strip is
// left, which is not. A frame past x = 3200 or below y = 1080 is on no screen at all.
TEST(WindowFrame, ASavedFrameIsKeptWhileAScreenShowsEnoughOfIt)
{
    const QList<QRect> screens{kLeft, kRight};
    struct Case
    {
        const char *what;
        bool restored;
        QRect frame;
        FramePlacement placement;
    };
    const Case cases[] = {
        {"nothing saved", false, QRect(), FramePlacement::centred},
        {"unreadable", false, QRect(100, 100, 1000, 680), FramePlacement::centred},
        {"on the first screen", true, QRect(100, 100, 1000, 680), FramePlacement::restored},
        {"on the second screen", true, QRect(2000, 50, 1000, 680), FramePlacement::restored},
        {"across both", true, QRect(1500, 100, 1000, 680), FramePlacement::restored},
        {"mostly off, a corner to grab", true, QRect(1820, 980, 1000, 680), FramePlacement::restored},
        {"a sliver left", true, QRect(-990, 100, 1000, 680), FramePlacement::centred},
        {"where a third screen was", true, QRect(3300, 100, 1000, 680), FramePlacement::centred},
        {"below every screen", true, QRect(100, 1200, 1000, 680), FramePlacement::centred},
        {"empty", true, QRect(100, 100, 0, 0), FramePlacement::centred},
    };
    for (const Case &c : cases)
        EXPECT_EQ(framePlacement(c.restored, c.frame, screens), c.placement) << c.what;
    // With no screens at all, even a good frame falls back to the centred one.
    EXPECT_EQ(framePlacement(true, QRect(100, 100, 1000, 680), {}), FramePlacement::centred);
}

TEST(WindowFrame, IsCentredInTheScreensFreeArea)
{
    // The centred frame here is ((1920 − 1000) / 2, (1080 − 680) / 2) = (460, 200). On the second
    // area it is 1920 + 140 = 2060 and 30 + (994 − 680) / 2 = 187.
    EXPECT_EQ(centredFrame(QSize(1000, 680), kLeft), QRect(460, 200, 1000, 680));
    EXPECT_EQ(centredFrame(QSize(1000, 680), QRect(1920, 30, 1280, 994)), QRect(2060, 187, 1000, 680));
    // Larger than the screen: its top-left corner stays on it.
    EXPECT_EQ(centredFrame(QSize(1000, 680), QRect(0, 0, 800, 600)).topLeft(), QPoint(0, 0));
}

// The state must start on the Dashboard, with the sidebar shown, no requests and no hovered tab.
TEST(WindowState, StartsOnTheDashboardWithTheSidebarAndAnnouncesEveryAssignment)
{
    MainWindowState state;
    EXPECT_EQ(state.selectedTab(), WindowTab::dashboard);
    EXPECT_EQ(state.pendingRequestCount(), 0);
    EXPECT_TRUE(state.showSidebar());
    EXPECT_EQ(state.hoveredTab(), std::nullopt);

    QSignalSpy selected(&state, &MainWindowState::selectedTabChanged);
    QSignalSpy sidebar(&state, &MainWindowState::showSidebarChanged);
    state.setSelectedTab(WindowTab::dashboard);
    state.toggleSidebar();
    state.toggleSidebar();
    // Setting the tab that is already selected still announces once. Each toggle announces, so two
    // toggles give two signals and end where they began.
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(sidebar.count(), 2);
    EXPECT_TRUE(state.showSidebar());

    // The friend service's polls set the same count again and again: only a new one
    // is news (each is a change of the Friends tab's description to screen readers).
    QSignalSpy pending(&state, &MainWindowState::pendingRequestCountChanged);
    state.setPendingRequestCount(1);
    state.setPendingRequestCount(1);
    state.setPendingRequestCount(0);
    state.setPendingRequestCount(0);
    // Unlike the tab, the pending count announces only a new value. The sequence 1, 1, 0, 0 gives
    // two signals.
    EXPECT_EQ(pending.count(), 2);
}
