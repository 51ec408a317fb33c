// The Friends page's view model over the real social services and the backend
// double: loading, the copies, adding friends, the short confirmations, the
// building status, location sharing, reactions, joins, and replies that come back
// after the page has gone.
#include "FakeAppTracker.h"
#include "FakeFocusEngine.h"
#include "FriendsPageFixture.h"
#include "QtText.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace tamlo::test {
namespace {

using Page = FriendsPageFixture;

// The page loaded, Omar focusing for omarsSeconds, and Jane in his co-working group.
void coworkWithOmar(Page &test, qint64 omarsSeconds)
{
    test.putActivity(test.omar.id, QStringLiteral("focusing"), 10, omarsSeconds);
    test.appear();
    test.run([&test](auto done) { test.activityService.fetchFriendActivities(done); });
    test.page->joinFriendSession(test.omar.id);
    test.drain();
    ASSERT_TRUE(test.page->showsCoworkingCard());
}

int indexOf(const QList<HttpRequest> &requests, const QByteArray &path)
{
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests[i].path == path)
            return int(i);
    }
    return -1;
}

TEST_F(Page, LoadsStepByStepThenTakesTheBuildingStatusAndTheFeed)
{
    putFeedItem(omar.id);
    // Before loading: the defaults beside whatever the friend service holds.
    EXPECT_EQ(page->friendsCount(), 0);
    EXPECT_EQ(page->focusingCount(), 0);
    EXPECT_EQ(page->sessionsCount(), 0);
    EXPECT_EQ(page->friendCodeCard().code, "--------");
    EXPECT_FALSE(page->showsPendingRequests());

    appear();
    EXPECT_EQ(page->friendsCount(), 1);
    EXPECT_TRUE(page->showsPendingRequests());
    EXPECT_EQ(page->friendCodeCard().code, "jane2345");
    EXPECT_EQ(page->buildingStatusInput(), "a sailing app");
    ASSERT_EQ(page->feedItems().size(), 1);
    EXPECT_EQ(page->feedItems()[0].actorUserId, omar.id);
    EXPECT_TRUE(page->shareLocation());

    // The group history is asked for once the friends have loaded, the feed after it.
    const QList<HttpRequest> requests = backend.requests();
    const int friends = indexOf(requests, "/rest/v1/friendships");
    const int history = indexOf(requests, "/rest/v1/rpc/get_group_session_history");
    const int feed = indexOf(requests, "/rest/v1/activity_feed");
    ASSERT_GE(friends, 0);
    EXPECT_GT(history, friends);
    EXPECT_GT(feed, history);
}

TEST_F(Page, CopiesTheServicesOnTheTurnAfterTheirChangesAndFollowsTheFriendServiceLive)
{
    appear();
    FriendLiveActivity omarFocusing;
    omarFocusing.userId = omar.id;
    omarFocusing.displayName = QStringLiteral("Omar");
    omarFocusing.status = ActivityStatus::focusing;
    omarFocusing.updatedAt = clock.now();
    QSignalSpy changes(page.get(), &FriendsPageViewModel::changed);
    activityService.setFriendActivities({{omar.id, omarFocusing}});
    activityService.setRecentFeedItems({});
    EXPECT_TRUE(page->friendActivities().isEmpty());
    EXPECT_EQ(changes.size(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->friendActivities().value(omar.id), omarFocusing);
    EXPECT_EQ(page->focusingCount(), 1);
    // Two announcements in one turn, one copy. The feed is not followed.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(page->feedItems().size(), 0);

    // The pending requests are read live: they go as the service drops them.
    run([this](auto done) { friendService.rejectRequest(lenasRequest, done); });
    EXPECT_FALSE(page->showsPendingRequests());
}

TEST_F(Page, AddsFriendsByCode)
{
    appear();
    const struct
    {
        const char *typed;
        std::optional<QString> sent;
        std::optional<QString> error;
        std::optional<QString> result;
        const char *fieldAfter;
    } cases[]{
        {"THEO2345", QStringLiteral("theo2345"), std::nullopt, QStringLiteral("Request sent!"), ""},
        {"theo2345", QStringLiteral("theo2345"), QStringLiteral("Request already sent"), std::nullopt, "theo2345"},
        // Eight as typed, seven once trimmed: nothing goes out; the last error stays.
        {" theo234", std::nullopt, QStringLiteral("Request already sent"), std::nullopt, " theo234"},
        {"JANE2345", std::nullopt, QStringLiteral("You can't send a friend request to yourself"), std::nullopt,
         "JANE2345"},
        {"omar2345", QStringLiteral("omar2345"), QStringLiteral("You're already friends"), std::nullopt, "omar2345"},
        {"nobody12", QStringLiteral("nobody12"), QStringLiteral("No user found with that code"), std::nullopt,
         "nobody12"},
        {"Lena2345", QStringLiteral("lena2345"), std::nullopt, QStringLiteral("You're now friends with Lena!"), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const qsizetype sentBefore = sendCalls().size();
        addFriend(QString::fromUtf8(c.typed));
        const QList<QJsonObject> sent = sendCalls();
        if (c.sent) {
            ASSERT_EQ(sent.size(), sentBefore + 1);
            EXPECT_EQ(sent.last(), (QJsonObject{{QStringLiteral("code"), *c.sent}}));
        } else {
            EXPECT_EQ(sent.size(), sentBefore);
        }
        const FriendCodeCardPresentation card = page->friendCodeCard();
        EXPECT_EQ(card.errorText, c.error);
        EXPECT_EQ(card.resultText, c.result);
        EXPECT_EQ(page->friendCodeInput(), QString::fromUtf8(c.fieldAfter));
        scheduler.advance(3.0);
        EXPECT_FALSE(page->resultMessage());
        // The service's error stays until its next change.
        EXPECT_EQ(page->friendCodeCard().errorText, c.error);
    }
    // Lena's request was answered by adding her back.
    EXPECT_EQ(page->friendsCount(), 2);
    EXPECT_FALSE(page->showsPendingRequests());
}

TEST_F(Page, TheRequestResultLeavesThreeSecondsAfterTheReplyAndAddWaitsForTheService)
{
    appear();
    page->setFriendCodeInput(QStringLiteral("theo2345"));
    EXPECT_TRUE(page->friendCodeCard().addEnabled);
    backend.http().hold();
    page->addFriend();
    ASSERT_TRUE(spinUntil([this] { return backend.http().heldCount() == 1; }));
    EXPECT_FALSE(page->friendCodeCard().addEnabled);
    scheduler.advance(5);
    backend.http().release();
    drain();
    EXPECT_EQ(page->resultMessage(), QStringLiteral("Request sent!"));
    scheduler.advance(2.9);
    EXPECT_EQ(page->resultMessage(), QStringLiteral("Request sent!"));
    scheduler.advance(0.1);
    EXPECT_FALSE(page->resultMessage());
}

TEST_F(Page, TheCopyMarkLastsTwoSecondsAndAnEarlierCopyEndsALaterMark)
{
    // No code loaded: nothing is copied and the label stays.
    page->copyFriendCode();
    EXPECT_TRUE(clipboard.written.isEmpty());
    EXPECT_EQ(page->friendCodeCard().copyLabel, "Copy");
    EXPECT_EQ(scheduler.pendingCount(), 0);

    appear();
    page->copyFriendCode();
    EXPECT_EQ(clipboard.written, QStringList{QStringLiteral("jane2345")});
    EXPECT_EQ(page->friendCodeCard().copyLabel, "Copied!");
    scheduler.advance(1.5);
    page->copyFriendCode();
    EXPECT_EQ(page->friendCodeCard().copyLabel, "Copied!");
    scheduler.advance(0.5);
    EXPECT_EQ(page->friendCodeCard().copyLabel, "Copy");
    scheduler.advance(1.5);
    EXPECT_EQ(page->friendCodeCard().copyLabel, "Copy");
    EXPECT_EQ(clipboard.written.size(), 2);
}

// Mended: the saved mark used to show whatever the backend answered.
TEST_F(Page, TheSavedMarkShowsOnlyForASaveTheBackendTook)
{
    appear();
    page->setBuildingStatusInput(QStringLiteral("  a tide clock "));
    page->saveBuildingStatus();
    drain();
    EXPECT_TRUE(page->buildingStatusSaved());
    EXPECT_EQ(social.profile(jane.id)->value(QStringLiteral("building_status")).toString(), "a tide clock");
    EXPECT_EQ(page->buildingStatusInput(), "  a tide clock ");
    scheduler.advance(1.4);
    EXPECT_TRUE(page->buildingStatusSaved());
    scheduler.advance(0.1);
    EXPECT_FALSE(page->buildingStatusSaved());

    backend.http().failNext("POST", "/rest/v1/rpc/update_building_status", serverError());
    page->setBuildingStatusInput(QStringLiteral("a boat"));
    page->saveBuildingStatus();
    drain();
    EXPECT_FALSE(page->buildingStatusSaved());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(page->friendCodeCard().errorText, QStringLiteral("Failed to update building status"));
    EXPECT_EQ(friendService.myBuildingStatus(), QStringLiteral("a tide clock"));
    EXPECT_EQ(page->buildingStatusInput(), "a boat");

    // Only spaces clears the status, and that is a save too.
    page->setBuildingStatusInput(QStringLiteral("   "));
    page->saveBuildingStatus();
    drain();
    EXPECT_TRUE(page->buildingStatusSaved());
    EXPECT_TRUE(social.profile(jane.id)->value(QStringLiteral("building_status")).isNull());
}

// Mended: the switch used to keep showing a value whose save had failed.
TEST_F(Page, TheLocationSwitchShowsWhatTheServiceHolds)
{
    appear();
    ASSERT_TRUE(page->shareLocation());
    std::vector<bool> shown;
    QObject::connect(page.get(), &FriendsPageViewModel::changed, page.get(),
                     [&] { shown.push_back(page->shareLocation()); });
    backend.http().failNext("PATCH", "/rest/v1/profiles", serverError());
    page->setLocationSharing(false);
    drain();
    EXPECT_TRUE(page->shareLocation());
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.back());
    EXPECT_TRUE(social.profile(jane.id)->value(QStringLiteral("share_location")).toBool());

    page->setLocationSharing(false);
    drain();
    EXPECT_FALSE(page->shareLocation());
    EXPECT_FALSE(social.profile(jane.id)->value(QStringLiteral("share_location")).toBool());

    // Nobody signed in: the service changes nothing, so the switch stays off.
    account.userId.reset();
    page->setLocationSharing(true);
    drain();
    EXPECT_FALSE(page->shareLocation());
}

// Mended: a toggled reaction used to stay when the backend refused it.
TEST_F(Page, AToggledReactionIsTakenBackWhenTheBackendDidNotTakeIt)
{
    const QUuid item = putFeedItem(omar.id);
    appear();
    const auto counts = [this] { return page->feedItems().value(0).reactionCounts; };

    page->toggleReaction(item, ReactionType::fire);
    EXPECT_EQ(counts(), (QMap<ReactionType, int>{{ReactionType::fire, 1}}));
    drain();
    EXPECT_EQ(counts(), (QMap<ReactionType, int>{{ReactionType::fire, 1}}));

    backend.http().failNext("POST", "/rest/v1/rpc/toggle_reaction", serverError());
    page->toggleReaction(item, ReactionType::clap);
    EXPECT_EQ(counts().value(ReactionType::clap), 1);
    drain();
    EXPECT_EQ(counts(), (QMap<ReactionType, int>{{ReactionType::fire, 1}}));
    EXPECT_EQ(page->feedItems()[0].myReactions, QSet<ReactionType>{ReactionType::fire});

    // An item the page does not hold changes nothing here and still goes out.
    backend.http().clearRequests();
    page->toggleReaction(newUuid(), ReactionType::rocket);
    drain();
    EXPECT_EQ(backend.http().requestsTo("POST", "/rest/v1/rpc/toggle_reaction").size(), 1);
    EXPECT_EQ(counts(), (QMap<ReactionType, int>{{ReactionType::fire, 1}}));
}

TEST_F(Page, AFailedToggleLeavesAFeedReadAgainMeanwhileAlone)
{
    const QUuid item = putFeedItem(omar.id);
    appear();
    backend.http().failNext("POST", "/rest/v1/rpc/toggle_reaction", serverError());
    backend.http().hold();
    page->toggleReaction(item, ReactionType::fire);
    ASSERT_TRUE(spinUntil([this] { return backend.http().heldCount() == 1; }));

    // The page is shown again while the toggle is on its way; without a client its
    // loads end at once and it takes the feed as the activity service holds it.
    account.client = nullptr;
    page->appear();
    ASSERT_TRUE(spinUntil([this] { return page->hasLoaded(); }));
    ASSERT_TRUE(page->feedItems().value(0).reactionCounts.isEmpty());
    account.client = &client;
    backend.http().release();
    drain();
    EXPECT_TRUE(page->feedItems().value(0).reactionCounts.isEmpty());
    EXPECT_TRUE(page->feedItems().value(0).myReactions.isEmpty());
}

TEST_F(Page, JoiningAFriendsGroupDisablesEveryJoinUntilItEnds)
{
    putActivity(omar.id, QStringLiteral("focusing"), 10, 1200);
    appear();
    run([this](auto done) { activityService.fetchFriendActivities(done); });
    drain();
    ASSERT_EQ(page->friendRows().size(), 1);
    EXPECT_EQ(page->friendRows()[0].coworkButton, FriendRowPresentation::CoworkButton::shown);
    EXPECT_EQ(page->focusingFriends().size(), 1);

    // A failed join leaves no group and enables the buttons again.
    backend.http().failNext("POST", "/rest/v1/rpc/join_group_session", serverError());
    page->joinFriendSession(omar.id);
    EXPECT_TRUE(page->isJoiningSession());
    EXPECT_EQ(page->friendRows()[0].coworkButton, FriendRowPresentation::CoworkButton::joining);
    drain();
    EXPECT_FALSE(page->isJoiningSession());
    EXPECT_FALSE(page->activeGroup());
    EXPECT_EQ(page->friendRows()[0].coworkButton, FriendRowPresentation::CoworkButton::shown);

    page->joinFriendSession(omar.id);
    drain();
    EXPECT_FALSE(page->isJoiningSession());
    ASSERT_TRUE(page->activeGroup());
    // In a group, the friends list offers no "Co-work"; the co-working card shows.
    EXPECT_EQ(page->friendRows()[0].coworkButton, FriendRowPresentation::CoworkButton::hidden);
    EXPECT_TRUE(page->showsCoworkingCard());
    EXPECT_EQ(page->otherPresentParticipants().size(), 1);
    EXPECT_TRUE(page->ownJoinTime());
    EXPECT_EQ(page->groupFigures(), (friends::GroupFigures{1200, 1, 1}));
}

TEST_F(Page, RowAndProfileActionsGoToTheFriendService)
{
    appear();
    page->acceptRequest(lenasRequest);
    drain();
    EXPECT_EQ(page->friendsCount(), 2);
    EXPECT_FALSE(page->showsPendingRequests());

    page->showProfile(omar.id);
    ASSERT_TRUE(page->selectedFriendForProfile());
    EXPECT_EQ(page->selectedFriendForProfile()->id, omar.id);
    page->blockUserFromProfile();
    drain();
    EXPECT_TRUE(social.hasBlocked(jane.id, omar.id));
    EXPECT_EQ(page->friendsCount(), 1);
    page->closeProfile();
    EXPECT_FALSE(page->selectedFriendForProfile());

    page->removeFriend(lena.id);
    drain();
    EXPECT_EQ(page->friendsCount(), 0);
    EXPECT_FALSE(social.areFriends(jane.id, lena.id));
}

TEST_F(Page, TheCoworkingCardsHistoryAndLeaveFollowTheGroupService)
{
    coworkWithOmar(*this, 1500);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(page->sessionAvatars().initials.size(), 2);
    const QList<std::pair<QUuid, friends::MemberCard>> cards = page->memberCards();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].first, omar.id);
    EXPECT_TRUE(cards[0].second.live);
    EXPECT_EQ(cards[0].second.clock, QStringLiteral("25:00"));
    EXPECT_EQ(cards[0].second.category, QStringLiteral("Coding"));
    // No engine: the own card shows a stopped clock and how long the person has been in.
    const friends::OwnMemberCard own = page->ownMemberCard();
    EXPECT_FALSE(own.sessionActive);
    EXPECT_EQ(own.clock, QStringLiteral("0:00"));
    EXPECT_EQ(own.inGroup, QStringLiteral("In group 0m 0s"));

    // A failed leave keeps the card; a leave that works ends it and the history shows it.
    backend.http().failNext("POST", "/rest/v1/rpc/leave_group_session", serverError());
    page->leaveCoworkSession();
    drain();
    EXPECT_TRUE(page->showsCoworkingCard());
    page->leaveCoworkSession();
    drain();
    EXPECT_FALSE(page->showsCoworkingCard());
    ASSERT_EQ(page->historyRows().size(), 1);
    EXPECT_EQ(page->historyRows()[0].title, QStringLiteral("Omar"));
}

// The person's own card and the group's combined focus read the engine's clock (its
// elapsed seconds, not the weighted active seconds behind it) and the application the
// tracker has in front (not what the engine counts the time for).
TEST_F(Page, TheOwnCardAndTheCombinedFocusReadTheEnginesClockAndTheApplicationInFront)
{
    struct Case
    {
        const char *label;
        bool sessionActive;
        double elapsed;
        double active;
        std::optional<TrackedApp> inFront;
        QString clock;
        std::optional<QString> appCategory;
        QString appName;
        qint64 combined; // Omar's 1500 focusing seconds and the own running session's
    };
    const auto inFront = [](const char *name, AppCategory category) {
        return TrackedApp{QStringLiteral("org.example.app"),
                          QString::fromUtf8(name),
                          QStringLiteral("org.example.app"),
                          category,
                          {},
                          0};
    };
    const Case cases[] = {
        {"a session at work in a browser", true, 754.6, 503.1, inFront("Firefox", AppCategory::admin), "12:34",
         QStringLiteral("Admin"), "Firefox", 1500 + 754},
        {"the program's own window in front", true, 3725.2, 2483.5, inFront("Tamlo", AppCategory::tamlo), "1:02:05",
         QStringLiteral("Tamlo"), "Tamlo", 1500 + 3725},
        {"nothing in front", true, 61, 40.7, std::nullopt, "1:01", std::nullopt, "", 1500 + 61},
        {"no running session", false, 0, 0, inFront("Firefox", AppCategory::admin), "0:00", QStringLiteral("Admin"),
         "Firefox", 1500},
    };

    FakeFocusEngine engine;
    FakeAppTracker tracker;
    // The engine counts the time for a site other than the application in front.
    engine.setEffectiveDisplay(QStringLiteral("github.com"), AppCategory::coding);
    page = std::make_unique<FriendsPageViewModel>(FriendsPageViewModel::Services{
        friendService, &groupService, &activityService, &engine, &account, clipboard, clock, scheduler, &tracker});
    coworkWithOmar(*this, 1500);
    if (HasFatalFailure())
        return;

    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        engine.setSessionActive(c.sessionActive);
        engine.setElapsedSeconds(c.elapsed);
        engine.setActiveSeconds(c.active);
        tracker.setCurrentApp(c.inFront);
        const friends::OwnMemberCard own = page->ownMemberCard();
        EXPECT_EQ(own.sessionActive, c.sessionActive);
        EXPECT_EQ(own.clock, c.clock);
        EXPECT_EQ(own.appCategory, c.appCategory);
        EXPECT_EQ(own.appName, c.appName);
        EXPECT_EQ(page->groupFigures().combinedFocusSeconds, c.combined);
    }
    page.reset(); // before the engine and the tracker it watches
}

TEST_F(Page, RefreshReadsTheFeedAgain)
{
    appear();
    EXPECT_TRUE(page->activityRows().isEmpty());
    putFeedItem(omar.id);
    page->refreshFeed();
    drain();
    ASSERT_EQ(page->activityRows().size(), 1);
    EXPECT_EQ(page->activityRows()[0].eventText, QStringLiteral("Completed a session"));
}

// Mended fault: the sheet closed after a removal or block that had failed.
TEST_F(Page, TheSheetLearnsWhetherARemovalOrBlockWorked)
{
    appear();
    page->showProfile(omar.id);
    const auto outcome = [this](bool block) {
        std::optional<std::optional<QString>> got;
        const auto done = [&got](std::optional<QString> error) { got = std::move(error); };
        block ? page->blockUserFromProfile(done) : page->removeFriendFromProfile(done);
        EXPECT_TRUE(spinUntil([&got] { return got.has_value(); }));
        return got.value_or(std::nullopt);
    };
    backend.http().failNext("POST", "/rest/v1/rpc/remove_friend", serverError());
    EXPECT_EQ(outcome(false), QStringLiteral("Failed to remove friend"));
    backend.http().failNext("POST", "/rest/v1/rpc/block_user", serverError());
    EXPECT_EQ(outcome(true), QStringLiteral("Failed to block user"));
    EXPECT_EQ(page->friendsCount(), 1);
    EXPECT_EQ(outcome(false), std::nullopt);
    EXPECT_EQ(page->friendsCount(), 0);
}

TEST_F(Page, RepliesThatComeAfterThePageClosedTouchNothing)
{
    const QUuid item = putFeedItem(omar.id);
    appear();
    backend.http().failNext("POST", "/rest/v1/rpc/toggle_reaction", serverError());
    backend.http().hold();
    page->setFriendCodeInput(QStringLiteral("theo2345"));
    page->addFriend();
    page->setBuildingStatusInput(QStringLiteral("a boat"));
    page->saveBuildingStatus();
    page->joinFriendSession(omar.id);
    page->toggleReaction(item, ReactionType::fire);
    ASSERT_TRUE(spinUntil([this] { return backend.http().heldCount() == 4; }));
    page.reset();

    // A second page closed while it loads.
    page = makePage();
    page->appear();
    ASSERT_TRUE(spinUntil([this] { return backend.http().heldCount() > 4; }));
    page.reset();

    backend.http().release();
    drain();
    // No confirmation timer of a closed page is left, and the services finished their work.
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(friendService.myBuildingStatus(), QStringLiteral("a boat"));
    EXPECT_TRUE(groupService.activeGroup());
}

} // namespace
} // namespace tamlo::test
