// The dashboard's focus-depth card and friends card on the page, against fakes: the
// buckets follow the refreshes, the pointer sets and clears the hovered moment, and
// the friends card picks its body, lists the friends and presents the profile sheet,
// which stays open with the error when a removal fails.
#include "ui/mainwindow/dashboard/DashboardView.h"
#include "ui/mainwindow/dashboard/FocusDepthSection.h"
#include "ui/mainwindow/dashboard/FriendsPanel.h"

#include "platform/NotificationCenter.h"
#include "social/RealtimeActivityService.h"
#include "ui/components/TextLabel.h"
#include "ui/friends/FriendProfileView.h"
#include "ui/friends/FriendsPageRules.h"

#include "AsyncWait.h"
#include "FakeAppTracker.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"
#include "FakeFriendService.h"
#include "FakeSocialAccount.h"
#include "ManualScheduler.h"
#include "TestEnvironment.h"
#include "ViewTest.h"

#include <QMessageBox>
#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// 11:00 in Berlin.
const QDateTime kPanelNow(QDate(2026, 3, 10), QTime(10, 0), QTimeZone::utc());

class DashboardSections : public ViewTest
{
protected:
    DashboardSections()
    {
        clock.set(kPanelNow);
        engine.clock.set(kPanelNow);
        services.focusViewModel = &engine;
        services.appTracker = &tracker;
    }

    std::unique_ptr<DashboardView> makePage()
    {
        auto page = std::make_unique<DashboardView>(services);
        page->resize(1000, 900);
        page->show();
        QCoreApplication::processEvents();
        return page;
    }

    static FocusDepthChart *chartOf(DashboardView &page) { return page.findChild<FocusDepthChart *>(); }
    static FriendsPanel *panelOf(DashboardView &page) { return page.findChild<FriendsPanel *>(); }

    TestEnvironment env;
    FakeClock clock;
    ManualScheduler scheduler{clock};
    FakeFocusEngine engine;
    FakeAppTracker tracker;
    FakeSocialAccount account;
    DashboardServices services{clock, scheduler};
};

FocusSession morningSession()
{
    FocusSession session;
    session.id = QUuid::createUuid();
    session.startTime = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
    session.endTime = QDateTime(QDate(2026, 3, 10), QTime(10, 30));
    session.activeDuration = 3000;
    session.timeToDeep1 = 900;
    session.maxLevel = FocusLevel::deep2;
    return session;
}

} // namespace

TEST_F(DashboardSections, TimelineFollowsTheHistoryAndThePointer)
{
    auto page = makePage();
    DashboardViewModel &model = *page->model();
    FocusDepthChart *chart = chartOf(*page);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(model.timelineBuckets().size(), 288u);
    EXPECT_EQ(chart->accessibleDescription(), "No focus yet today");

    // A saved session rebuilds the curve at once; screen readers hear it by the hour.
    engine.setSessionHistory({morningSession()});
    EXPECT_EQ(model.timelineBuckets()[9 * 12 + 6].level, FocusLevel::warmUp);
    EXPECT_EQ(chart->accessibleDescription(), "9 a.m. Deep 2, 10 a.m. Deep 2");
    auto *section = page->findChild<FocusDepthSection *>();
    QCoreApplication::processEvents();
    EXPECT_EQ(section->bestLabel()->text(), "Best: 9:30 AM \u2013 10:30 AM");
    EXPECT_EQ(section->peakLabel()->text(), "Peak: Deep 2");

    // The pointer over the plot names a moment; over the level names it names none,
    // so the last one stays; leaving clears it.
    const TimelineChartGeometry geometry = timelineChartGeometry(chart->size(), chart->dayStart());
    const double tenOClock = geometry.x.map(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    QTest::mouseMove(chart, QPoint(int(std::round(tenOClock)), 60));
    ASSERT_TRUE(model.timelineHoverDate());
    EXPECT_LT(std::abs(model.timelineHoverDate()->secsTo(QDateTime(QDate(2026, 3, 10), QTime(10, 0)))), 180);
    const QDateTime hovered = *model.timelineHoverDate();
    ASSERT_TRUE(chart->tooltipLines());
    EXPECT_EQ(chart->tooltipLines()->second, "Deep 2");
    QTest::mouseMove(chart, QPoint(chart->width() - 5, 60));
    EXPECT_EQ(model.timelineHoverDate(), hovered);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(chart, &leave);
    EXPECT_FALSE(model.timelineHoverDate());
    EXPECT_FALSE(chart->tooltipLines());
}

TEST_F(DashboardSections, FriendsCardAsksToSignInWithoutAFriendService)
{
    auto page = makePage();
    FriendsPanel *panel = panelOf(*page);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->body(), FriendsPanelBody::signInPrompt);
    EXPECT_TRUE(panel->signInPrompt()->isVisible());
    EXPECT_FALSE(panel->manageButton()->isVisible());
    EXPECT_FALSE(panel->badge()->parentWidget()->isVisible());
}

// A friend whose status the backend has not written for a while reads as offline on
// the dashboard as on the Friends page: not "1 online … · 10m [Join]" beside
// "Offline, 0 focusing".
TEST_F(DashboardSections, AStaleFriendStatusReadsAsOfflineAsOnTheFriendsPage)
{
    FakeFriendService friends;
    NotificationCenter center;
    RealtimeActivityService activity({account, clock, scheduler, center});
    const FriendProfile ana{QUuid::createUuid(), "Ana", "ANA1", std::nullopt};
    friends.setFriends({ana});
    struct Case
    {
        const char *name;
        qint64 age;
        QString row;
        QString badge;
        QString friendsPageWords;
    };
    const Case cases[] = {
        // Drawn "Coding in Code · 10m" and "1m"; said in words.
        {"current", 60, "Ana, Coding in Code, 10 minutes, 1 minute ago", "1 online", "Focusing"},
        {"stale", 600, "Ana, Offline, 10 minutes ago", QString(), "Offline"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FriendLiveActivity live;
        live.userId = ana.id;
        live.displayName = ana.displayName;
        live.status = ActivityStatus::focusing;
        live.currentApp = QStringLiteral("Code");
        live.currentCategory = QStringLiteral("Coding");
        live.elapsedSeconds = 600;
        live.updatedAt = kPanelNow.addSecs(-c.age);
        activity.setFriendActivities({{ana.id, live}});
        services.friendService = &friends;
        services.activityService = &activity;
        services.focusViewModel = &engine;
        engine.setSessionActive(true);

        auto page = makePage();
        FriendsPanel *panel = panelOf(*page);
        ASSERT_EQ(panel->rows().size(), 1);
        EXPECT_EQ(panel->rows()[0]->accessibleName(), c.row);
        EXPECT_EQ(panel->badge()->parentWidget()->isVisible() ? panel->badge()->text() : QString(), c.badge);
        // The Friends page's reading of the same status at the same moment.
        EXPECT_EQ(friends::liveStatusWords(friends::liveStatusDot(live, kPanelNow)), c.friendsPageWords);
        const bool pageShowsActivity =
            friends::friendStatusLine(ana, live.asOf(kPanelNow)).kind == friends::StatusLine::Kind::activity;
        EXPECT_EQ(pageShowsActivity, c.badge == "1 online");
    }
}

TEST_F(DashboardSections, FriendsCardListsFriendsAndKeepsTheSheetOpenWhenARemovalFails)
{
    FakeFriendService friends;
    NotificationCenter center;
    RealtimeActivityService activity({account, clock, scheduler, center});
    const FriendProfile ana{QUuid::createUuid(), "Ana", "ANA1", std::nullopt};
    const FriendProfile ben{QUuid::createUuid(), "Ben", "BEN1", std::nullopt};
    friends.setFriends({ben, ana});
    FriendLiveActivity anaLive;
    anaLive.userId = ana.id;
    anaLive.displayName = ana.displayName;
    anaLive.status = ActivityStatus::idle;
    anaLive.updatedAt = kPanelNow.addSecs(-120);
    activity.setFriendActivities({{ana.id, anaLive}});
    services.friendService = &friends;
    services.activityService = &activity;
    bool managed = false;
    services.onManageFriends = [&managed] { managed = true; };

    auto page = makePage();
    FriendsPanel *panel = panelOf(*page);
    ASSERT_EQ(panel->body(), FriendsPanelBody::friendList);
    ASSERT_EQ(panel->rows().size(), 2);
    EXPECT_EQ(panel->rows()[0]->accessibleName(), "Ana, Idle, 2 minutes ago");
    EXPECT_EQ(panel->rows()[1]->accessibleName(), "Ben, Offline"); // no live row: no age
    EXPECT_EQ(panel->badge()->text(), "1 online");
    panel->manageButton()->click();
    EXPECT_TRUE(managed);

    // A removal that fails leaves the sheet open with the service's error.
    panel->rows()[1]->click();
    FriendProfileView *sheet = panel->profileSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->model().profile().id, ben.id);
    friends.actionsSucceed = false;
    friends.setErrorMessage("Failed to remove friend");
    sheet->model().askToRemove();
    sheet->model().confirm();
    ASSERT_TRUE(spinUntil([&] { return !sheet->model().isWorking(); }));
    EXPECT_EQ(panel->profileSheet(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->model().errorText(), "Failed to remove friend");
    EXPECT_EQ(page->model()->selectedFriendForProfile(), ben);

    // One that works closes it and clears the selection.
    friends.actionsSucceed = true;
    sheet->model().askToRemove();
    sheet->model().confirm();
    ASSERT_TRUE(spinUntil([&] { return !page->model()->selectedFriendForProfile(); }));
    EXPECT_TRUE(friends.calls.contains("removeFriend " + ben.id.toString(QUuid::WithoutBraces)));
}
