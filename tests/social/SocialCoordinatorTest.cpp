// The coordinator's states with fake services: which notifications start, stop and
// restart the social services, in which order they are driven, and that a stop while
// a start waits ends that start.
#include "AsyncWait.h"
#include "FakeAppTracker.h"
#include "FakeAuthManager.h"
#include "FakeFocusEngine.h"
#include "FakeFriendService.h"
#include "FakeGroupSessionService.h"
#include "FakeRealtimeActivityService.h"

#include "CaseName.h"
#include "account/AuthManager.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/Uuid.h"
#include "social/SocialCoordinator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace tamlo::test {
namespace {

// Upper-case ids as the user-change notifications carry them here. kOmar is also parsed into a
// UUID for the published friend state.
const QString kJane = QStringLiteral("6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14");
const QString kOmar = QStringLiteral("0B9D3E5A-1C2F-4A6B-8D7E-9F0A1B2C3D4E");

// The order in which the fakes log a start. The friends load comes first, so a test with held
// loads sees only that entry until the load ends.
const QStringList kStart = {QStringLiteral("friends.loadAll"), QStringLiteral("activity.start"),
                            QStringLiteral("group.start"), QStringLiteral("friends.startPolling"),
                            QStringLiteral("group.syncGroupState")};
// The order of a stop; an account switch logs this list followed by kStart.
const QStringList kStop = {QStringLiteral("activity.stop"), QStringLiteral("group.stop"),
                           QStringLiteral("friends.reset")};

// Wires a coordinator to fake services that all append to one shared log, so tests can assert
// which calls happen and in what order across services.
class SocialCoordinatorTest : public ::testing::Test
{
public:
    NotificationCenter center;
    FakeAuthManager auth;
    // Held through a unique_ptr so a test can destroy the engine while the coordinator still holds
    // its pointer.
    std::unique_ptr<FakeFocusEngine> engine = std::make_unique<FakeFocusEngine>();
    FakeAppTracker tracker;
    QStringList log;
    // Non-owning pointers to the services the coordinator owns. They stay valid until the next
    // create() or a reset of the coordinator.
    FakeFriendService *friends = nullptr;
    FakeRealtimeActivityService *activity = nullptr;
    FakeGroupSessionService *groups = nullptr;
    std::unique_ptr<SocialCoordinator> coordinator;

    SocialCoordinatorTest() { create(); }

    void create()
    {
        // The old coordinator is destroyed first, and anything its teardown logs is then cleared,
        // so each creation starts from an empty log.
        coordinator.reset();
        log.clear();
        SocialCoordinator::Parts parts{std::make_unique<FakeFriendService>(),
                                       std::make_unique<FakeRealtimeActivityService>(),
                                       std::make_unique<FakeGroupSessionService>()};
        // The pointers are taken before the parts move into the coordinator. Moving a unique_ptr
        // does not move the object, so the pointers stay valid.
        friends = static_cast<FakeFriendService *>(parts.friendService.get());
        activity = static_cast<FakeRealtimeActivityService *>(parts.activityService.get());
        groups = static_cast<FakeGroupSessionService *>(parts.groupSessionService.get());
        // All three fakes write to the same list, which records the interleaving of their calls.
        friends->log = &log;
        activity->log = &log;
        groups->log = &log;
        coordinator = std::make_unique<SocialCoordinator>(auth, center, std::move(parts), engine.get(), &tracker);
    }

    // Runs the tasks the observers queued.
    static void settle()
    {
        // Five passes let tasks queued by earlier tasks run as well; work that needs more rounds
        // would stay queued.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    void postUserChange(const QVariantMap &userInfo)
    {
        center.post(notifications::kEffectiveUserDidChange, {}, userInfo);
    }

    // A sign-in as the auth manager announces it: the change of user, then the sign-in.
    void signIn(const QString &user = kJane)
    {
        auth.setAuthenticated(true);
        // A null previous user marks a first sign-in. Both notifications arrive, and the tests
        // expect the coordinator to start only once.
        postUserChange({{QStringLiteral("previousUserId"), nullValue()}, {QStringLiteral("newUserId"), user}});
        center.post(notifications::kDidSignIn);
        settle();
    }

    void signOut(const QString &user = kJane)
    {
        // The sign-out helper posts only the user change, with no second notification.
        auth.setAuthenticated(false);
        postUserChange({{QStringLiteral("previousUserId"), user},
                        {QStringLiteral("newUserId"), nullValue()},
                        {QStringLiteral("reason"), QStringLiteral("userInitiated")}});
        settle();
    }

    void switchTo(const QString &user)
    {
        // The previous user is always Jane. This matches both callers, which switch after signIn()
        // with its default user.
        postUserChange({{QStringLiteral("previousUserId"), kJane}, {QStringLiteral("newUserId"), user}});
        settle();
    }

    // Published values in every service, as a signed-in person has them.
    void fillPublishedState()
    {
        // Gives each published value a non-empty or true setting, so the sign-out test can see
        // every one of them reset.
        friends->setFriends(
            {FriendProfile{*parseUuid(kOmar), QStringLiteral("Omar"), QStringLiteral("omar2345"), std::nullopt}});
        friends->setShareLocation(true);
        FriendLiveActivity omar;
        omar.userId = *parseUuid(kOmar);
        activity->friendActivities.insert(omar.userId, omar);
        activity->recentFeedItems.append(ActivityFeedItem{});
        activity->hasEmittedDeepFocusThisSession = true;
        groups->hasGroup = true;
    }
};

TEST_F(SocialCoordinatorTest, TheFirstSignInStartsTheServicesOnceAlthoughBothNotificationsArrive)
{
    settle();
    EXPECT_TRUE(log.isEmpty()) << "nobody is signed in yet";

    signIn();

    EXPECT_EQ(log, kStart);
    EXPECT_TRUE(coordinator->isStarted());
    // The coordinator hands the activity service the engine, the tracker and the friend service it
    // was given.
    EXPECT_EQ(activity->focusViewModel, engine.get());
    EXPECT_EQ(activity->appTracker, &tracker);
    EXPECT_EQ(activity->friendService, friends);
}

TEST_F(SocialCoordinatorTest, CreatedWhileSignedInStartsOnceWithoutAnyNotification)
{
    // Authenticated before creation: the coordinator starts by itself, but only once queued tasks
    // run.
    auth.setAuthenticated(true);
    create();
    EXPECT_TRUE(log.isEmpty()) << "creation does not wait for the start";

    settle();

    EXPECT_EQ(log, kStart);
}

TEST_F(SocialCoordinatorTest, SignOutStopsAndEmptiesEveryPublishedValueWithoutAnOfflineWrite)
{
    signIn();
    fillPublishedState();
    log.clear();

    signOut();

    EXPECT_EQ(log, kStop);
    EXPECT_FALSE(coordinator->isStarted());
    EXPECT_TRUE(friends->friends().isEmpty());
    EXPECT_FALSE(friends->shareLocation());
    EXPECT_TRUE(activity->friendActivities.isEmpty());
    EXPECT_TRUE(activity->recentFeedItems.isEmpty());
    EXPECT_FALSE(activity->hasEmittedDeepFocusThisSession);
    EXPECT_FALSE(groups->hasGroup);
    // Sign-out empties state locally and does not broadcast an offline status.
    EXPECT_FALSE(activity->calls.contains(QStringLiteral("broadcastOffline")));
}

TEST_F(SocialCoordinatorTest, AnAccountSwitchStopsAndStartsAgainForTheNewPerson)
{
    signIn();
    log.clear();

    switchTo(kOmar);

    // A switch is a full stop followed by a full start, in that order.
    EXPECT_EQ(log, kStop + kStart);
    EXPECT_TRUE(coordinator->isStarted());
}

// Notifications after which nothing at all happens.
struct QuietCase
{
    // Shown by gtest for each case through PrintTo.
    const char *name;
    bool started;
    std::function<void(SocialCoordinatorTest &)> post;

    friend void PrintTo(const QuietCase &c, std::ostream *os) { *os << c.name; }
};

// Each case optionally signs in, clears the log and posts its notification. It then expects no
// logged call and an unchanged started state.
class SocialCoordinatorQuietTest : public SocialCoordinatorTest, public ::testing::WithParamInterface<QuietCase>
{};

TEST_P(SocialCoordinatorQuietTest, ChangesNothing)
{
    if (GetParam().started)
        signIn();
    log.clear();

    GetParam().post(*this);
    settle();

    EXPECT_TRUE(log.isEmpty()) << log.join(u", ").toStdString();
    EXPECT_EQ(coordinator->isStarted(), GetParam().started);
}

// A sign-in notification alone starts nothing: while started it is a duplicate, and without an
// authenticated auth manager there is nobody to start for.
INSTANTIATE_TEST_SUITE_P(
    Notifications, SocialCoordinatorQuietTest,
    ::testing::Values(QuietCase{"UserChangeWithoutUserInfoWhileStopped", false,
                                [](SocialCoordinatorTest &fixture) { fixture.postUserChange({}); }},
                      QuietCase{"UserChangeWithNullNewUserWhileStopped", false,
                                [](SocialCoordinatorTest &fixture) {
                                    // A null new user while stopped asks for a sign-out when
                                    // nothing is running.
                                    fixture.postUserChange({{QStringLiteral("newUserId"), nullValue()}});
                                }},
                      QuietCase{"SecondSignInWhileStarted", true,
                                [](SocialCoordinatorTest &fixture) { fixture.center.post(notifications::kDidSignIn); }},
                      QuietCase{
                          "SignInWhileNobodyIsSignedIn", false,
                          [](SocialCoordinatorTest &fixture) { fixture.center.post(notifications::kDidSignIn); }}),
    test::CaseName());

TEST_F(SocialCoordinatorTest, TerminationWhileStartedSendsOneOfflineAttempt)
{
    signIn();
    ASSERT_TRUE(coordinator->isStarted()) << "the shell goes offline only when started";

    // Called directly, as the shell does on termination; the activity service gets exactly one
    // broadcastOffline.
    coordinator->goOffline();

    EXPECT_EQ(activity->calls.count(QStringLiteral("broadcastOffline")), 1);
}

TEST_F(SocialCoordinatorTest, AfterASignOutTheShellFindsItStoppedAndSendsNoOfflineRow)
{
    signIn();
    signOut();

    EXPECT_FALSE(coordinator->isStarted());
    EXPECT_FALSE(activity->calls.contains(QStringLiteral("broadcastOffline")));
}

TEST_F(SocialCoordinatorTest, AStopWhileTheFriendsLoadLeavesNothingRunning)
{
    // Loads stay pending until finishLoad, so the start halts after its first step.
    friends->holdLoads = true;
    signIn();
    ASSERT_EQ(log, QStringList{QStringLiteral("friends.loadAll")});

    signOut();
    // The load completes after the stop. The start must not go on to activity, group or polling.
    friends->finishLoad();
    settle();

    EXPECT_EQ(log, QStringList{QStringLiteral("friends.loadAll")} + kStop);
    EXPECT_FALSE(activity->running);
    EXPECT_FALSE(groups->running);
    EXPECT_FALSE(friends->calls.contains(QStringLiteral("startPolling")));
    EXPECT_FALSE(coordinator->isStarted());
}

TEST_F(SocialCoordinatorTest, ASwitchWhileTheFriendsLoadStartsTheServicesOnceForTheNewPerson)
{
    friends->holdLoads = true;
    signIn();
    switchTo(kOmar);

    friends->finishLoad(); // the first person's load
    settle();
    EXPECT_FALSE(activity->running) << "the stopped start went on";

    friends->finishLoad(); // the new person's load
    settle();
    // Each service started once overall, which means only for Omar.
    EXPECT_EQ(activity->calls.count(QStringLiteral("start")), 1);
    EXPECT_EQ(groups->calls.count(QStringLiteral("start")), 1);
    EXPECT_EQ(friends->calls.count(QStringLiteral("startPolling")), 1);
    EXPECT_TRUE(coordinator->isStarted());
}

TEST_F(SocialCoordinatorTest, StartEndsWhenItsWaitsEndAndAtOnceWhenItDoesNothing)
{
    bool ended = false;
    // With the auth manager not authenticated, start has nothing to do and calls its completion at
    // once.
    coordinator->start([&ended] { ended = true; });
    EXPECT_TRUE(ended) << "nobody is signed in";

    auth.setAuthenticated(true);
    friends->holdLoads = true;
    groups->holdSyncs = true;
    ended = false;
    coordinator->start([&ended] { ended = true; });
    // Finishing the load lets the start go on to the group sync, which is held.
    friends->finishLoad();
    EXPECT_FALSE(ended) << "the group sync is still under way";
    // Runs the first held sync completion, and only then does the start end.
    groups->heldSyncs.front()();
    EXPECT_TRUE(ended);
}

TEST_F(SocialCoordinatorTest, TheServicesNeverStartOnceTheEngineIsGone)
{
    // The coordinator keeps engine.get() from its construction; the engine is destroyed before any
    // sign-in.
    engine.reset();
    signIn();

    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(coordinator->isStarted());
}

TEST_F(SocialCoordinatorTest, ATaskQueuedBeforeTheCoordinatorWentAwayDoesNothing)
{
    auth.setAuthenticated(true);
    create();
    // Destroyed while its start task is still queued. The task then runs during settle and must do
    // nothing.
    coordinator.reset();
    settle();

    center.post(notifications::kDidSignIn); // no observer is left
    settle();
    EXPECT_TRUE(log.isEmpty());
}

} // namespace
} // namespace tamlo::test
