// The dashboard's focus-depth card and friends card on the page, against fakes: the
// buckets follow the refreshes, the pointer sets and clears the hovered moment, and
// the friends card picks its body, lists the friends and presents the profile sheet,
// which stays open with the error when a removal fails.
#include "ui/mainwindow/dashboard/DashboardView.h"
#include "ui/mainwindow/dashboard/FocusDepthSection.h"
#include "ui/mainwindow/dashboard/FriendsPanel.h"

#include "platform/NotificationCenter.h"
#include "social/RealtimeActivityService.h"
#include "ui/components/ControlButton.h"
#include "ui/components/SpokenText.h"
#include "ui/components/TextLabel.h"
#include "ui/friends/FriendProfileView.h"
#include "ui/friends/FriendsPageRules.h"
#include "ui/friends/FriendsPageViewModel.h"

#include "AsyncWait.h"
#include "FakeAppTracker.h"
#include "FakeClipboard.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"
#include "FakeFriendService.h"
#include "FakeSocialAccount.h"
#include "ManualScheduler.h"
#include "ScopedTimeZone.h"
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

    ScopedTimeZone berlin; // kPanelNow is 11:00 there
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

// The curve is the spline through the levels as it runs: beside the idle morning
// before a step it swings a hair below the plot's floor, never as far as the hour
// labels under it.
TEST_F(DashboardSections, TimelineCurveIsTheSplineThroughTheLevels)
{
    auto page = makePage();
    engine.setSessionHistory({morningSession()});
    const std::vector<FocusDepthBucket> &buckets = page->model()->timelineBuckets();
    ASSERT_EQ(buckets.size(), 288u);
    for (const double width : {400.0, 700.0, 1400.0}) {
        SCOPED_TRACE(width);
        const TimelineChartGeometry geometry = timelineChartGeometry(QSizeF(width, 170), buckets.front().time);
        const double bucketWidth = geometry.plot.width() * 300 / kTimelineAxisSeconds;
        const TimelineCurve curve = timelineCurve(buckets, geometry);
        EXPECT_GT(curve.line.boundingRect().bottom(), geometry.plot.bottom());
        EXPECT_LT(curve.line.boundingRect().bottom(), geometry.plot.bottom() + bucketWidth / 3);
        EXPECT_GE(curve.line.boundingRect().top(), geometry.plot.top());
        EXPECT_DOUBLE_EQ(curve.area.boundingRect().bottom(), curve.line.boundingRect().bottom());
    }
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

// How old a friend's status is (the live-activity service read it while it was
// current; it has aged since) decides only the Friends page's status dot and its
// focusing counts. The Friends page's status line and "Co-work", and everything the
// dashboard's friends card shows (badge, dot, line, "Join"), go by the status alone.
TEST_F(DashboardSections, AStatusAgeDecidesOnlyTheFriendsPagesDotAndCounts)
{
    FakeFriendService friends;
    NotificationCenter center;
    RealtimeActivityService activity({account, clock, scheduler, center});
    FakeClipboard clipboard;
    const FriendProfile ana{QUuid::createUuid(), "Ana", "ANA1", std::nullopt};
    friends.setFriends({ana});
    using Dot = friends::LiveStatusDot;
    using Line = friends::StatusLine::Kind;
    const QString working = QStringLiteral("Coding in Code \u00b7 10m");
    struct Case
    {
        ActivityStatus status;
        qint64 age;
        // The Friends page.
        Dot pageDot;
        int focusingCount;
        Line pageLine;
        bool cowork;
        // The dashboard's friends card.
        QString badge;
        bool greenDot;
        QString dashboardLine;
        bool join;
    };
    const Case cases[] = {
        {ActivityStatus::focusing, 60, Dot::green, 1, Line::activity, true, "1 online", true, working, true},
        {ActivityStatus::focusing, 180, Dot::green, 1, Line::activity, true, "1 online", true, working, true},
        {ActivityStatus::focusing, 181, Dot::gray, 0, Line::activity, true, "1 online", true, working, true},
        {ActivityStatus::focusing, 600, Dot::gray, 0, Line::activity, true, "1 online", true, working, true},
        {ActivityStatus::idle, 60, Dot::yellow, 0, Line::online, false, "1 online", true, "Idle", false},
        {ActivityStatus::idle, 600, Dot::gray, 0, Line::online, false, "1 online", true, "Idle", false},
        {ActivityStatus::offline, 60, Dot::gray, 0, Line::friendCode, false, QString(), false, "Offline", false},
        {ActivityStatus::offline, 600, Dot::gray, 0, Line::friendCode, false, QString(), false, "Offline", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.status).toStdString() + ", " + std::to_string(c.age) + " s old");
        FriendLiveActivity live;
        live.userId = ana.id;
        live.displayName = ana.displayName;
        live.status = c.status;
        if (c.status == ActivityStatus::focusing) {
            live.currentApp = QStringLiteral("Code");
            live.currentCategory = QStringLiteral("Coding");
            live.elapsedSeconds = 600;
        }
        live.updatedAt = kPanelNow.addSecs(-c.age);
        activity.setFriendActivities({{ana.id, live}});
        services.friendService = &friends;
        services.activityService = &activity;
        services.focusViewModel = &engine;
        engine.setSessionActive(true);

        FriendsPageViewModel page(
            {friends, nullptr, &activity, &engine, &account, clipboard, clock, scheduler, &tracker});
        page.refreshFromServices();
        ASSERT_EQ(page.friendRows().size(), 1);
        const FriendRowPresentation row = page.friendRows()[0];
        EXPECT_EQ(row.dot, c.pageDot);
        EXPECT_EQ(page.focusingCount(), c.focusingCount);
        EXPECT_EQ(page.focusingFriends().size(), c.focusingCount);
        EXPECT_EQ(row.statusLine.kind, c.pageLine);
        EXPECT_EQ(row.coworkButton != FriendRowPresentation::CoworkButton::hidden, c.cowork);

        auto dashboard = makePage();
        FriendsPanel *panel = panelOf(*dashboard);
        ASSERT_EQ(panel->rows().size(), 1);
        const FriendsPanelRow *panelRow = panel->rows()[0];
        EXPECT_EQ(panel->badge()->parentWidget()->isVisible() ? panel->badge()->text() : QString(), c.badge);
        EXPECT_EQ(panelRow->content().entry.activity.isOnline(), c.greenDot);
        EXPECT_EQ(panelRow->content().status.text, c.dashboardLine);
        EXPECT_EQ(panelRow->joinButton() != nullptr && !panelRow->joinButton()->isHidden(), c.join);
        // Drawn "Coding in Code · 10m" and its age; said in words.
        if (c.dashboardLine == working) {
            EXPECT_EQ(panelRow->accessibleName(),
                      QStringLiteral("Ana, Coding in Code, 10 minutes, ") + spokenAge(c.age));
        }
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
