// One person's day through the coordinator and the real services against the
// backend double: sign in, focus, save the session, sign out, as friends and the
// backend see it.
#include "ActivityBackend.h"
#include "AsyncWait.h"
#include "BackendDouble.h"
#include "FakeAppTracker.h"
#include "FakeAuthManager.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"
#include "FakeSocialAccount.h"
#include "GroupBackend.h"
#include "ManualScheduler.h"
#include "NetworkSettle.h"
#include "SocialBackend.h"

#include "account/AuthManager.h"
#include "backend/BackendClient.h"
#include "backend/BackendSession.h"
#include "backend/RealtimeClient.h"
#include "backend/RestQuery.h"
#include "engine/FocusSession.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/Uuid.h"
#include "social/FriendService.h"
#include "social/GroupSessionService.h"
#include "social/RealtimeActivityService.h"
#include "social/SocialCoordinator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace tamlo::test {
namespace {

// Runs the coordinator with its real friend, activity and group services against the backend
// double, with a fake clock and a manual scheduler. Jane acts through client, while Omar reads
// through a client of his own.
class SocialEndToEndTest : public ::testing::Test
{
protected:
    const BackendDouble::User jane{QUuid::fromString(QStringLiteral("6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14")),
                                   QStringLiteral("jane@example.com")};
    const BackendDouble::User omar{QUuid::fromString(QStringLiteral("0b9d3e5a-1c2f-4a6b-8d7e-9f0a1b2c3d4e")),
                                   QStringLiteral("omar@example.com")};

    FakeClock clock;
    // Timers run only when a test calls advance, so polling stays under the test's control.
    ManualScheduler scheduler{clock};
    NotificationCenter center;
    BackendDouble backend{clock};
    SocialBackend social = installSocialBackend(backend);
    // Members are built in declaration order, so the social backend is installed before this
    // lambda runs. The lambda adds the activity tables and then the group backend, which takes the
    // social backend.
    GroupBackend groups = [this] {
        installActivityBackend(backend);
        return installGroupBackend(backend, social);
    }();
    BackendClient client{backend.url(), backend.anonKey(), clock};
    // A second client holding Omar's session, used to read only what a friend is allowed to see.
    BackendClient omarsClient{backend.url(), backend.anonKey(), clock};
    FakeSocialAccount account;
    FakeAuthManager auth;
    FakeFocusEngine engine;
    FakeAppTracker tracker;
    SocialCoordinator coordinator{{auth, account, clock, scheduler, center}, &engine, &tracker};

    SocialEndToEndTest()
    {
        social.addProfile(jane.id, QStringLiteral("Jane"), QStringLiteral("jane2345"));
        social.addProfile(omar.id, QStringLiteral("Omar"), QStringLiteral("omar2345"));
        social.makeFriends(jane.id, omar.id);
        // Omar's session is set once here; Jane's is set in the test when she signs in.
        omarsClient.setSession(BackendSession::fromReply(backend.issueSession(omar), clock.now()));
    }

    // Runs the event loop until nothing is queued and no request is on its way.
    void drain() { settleNetwork(client); }

    // Jane's row of "user_activity" as her friend Omar reads it.
    std::optional<QJsonObject> janesActivityAsOmarSeesIt()
    {
        // An empty result, a BackendError or an empty list all give nullopt, so callers can only
        // tell a row from no row.
        const auto rows = awaitResult<BackendResult<QJsonValue>>([&](QObject *context, auto completion) {
            omarsClient.execute(
                RestQuery(QStringLiteral("user_activity")).select().eq(QStringLiteral("user_id"), jane.id), context,
                completion);
        });
        if (!rows || !std::holds_alternative<QJsonValue>(*rows))
            return std::nullopt;
        const QJsonArray list = std::get<QJsonValue>(*rows).toArray();
        return list.isEmpty() ? std::nullopt : std::optional(list.first().toObject());
    }

    // Jane's status as the backend holds it.
    QString janesStatus() const
    {
        // Reads the stored rows directly, past any row visibility. Ids are parsed, so the
        // comparison does not depend on letter case. Returns an empty string when Jane has no row.
        for (const QJsonValue &value : backend.rows(QStringLiteral("user_activity"))) {
            if (parseUuid(value.toObject().value(QStringLiteral("user_id")).toString()) == jane.id)
                return value.toObject().value(QStringLiteral("status")).toString();
        }
        return {};
    }

    // Stored feed rows of one event type, in the order the double holds them.
    QList<QJsonObject> feedRows(const QString &eventType) const
    {
        QList<QJsonObject> out;
        for (const QJsonValue &value : backend.rows(QStringLiteral("activity_feed"))) {
            if (value.toObject().value(QStringLiteral("event_type")).toString() == eventType)
                out.append(value.toObject());
        }
        return out;
    }
};

TEST_F(SocialEndToEndTest, SignInFocusSaveAndSignOut)
{
    // Sign in, announced as the auth manager does.
    client.setSession(BackendSession::fromReply(backend.issueSession(jane), clock.now()));
    // The account gives the coordinator the client and Jane's id that the services use.
    account.client = &client;
    account.userId = uuidString(jane.id);
    auth.setAuthenticated(true);
    center.post(notifications::kEffectiveUserDidChange, {},
                {{QStringLiteral("previousUserId"), nullValue()}, {QStringLiteral("newUserId"), *account.userId}});
    center.post(notifications::kDidSignIn);
    // A joined realtime channel shows the start has gone through; drain then lets the remaining
    // requests finish.
    ASSERT_TRUE(spinUntil([&] {
        RealtimeChannel *channel = coordinator.activityService()->realtimeChannel();
        return channel && channel->state() == RealtimeChannel::State::Joined;
    }));
    drain();
    ASSERT_TRUE(coordinator.isStarted());
    ASSERT_EQ(coordinator.friendService()->friends().size(), 1);
    EXPECT_EQ(coordinator.friendService()->myFriendCode(), QStringLiteral("jane2345"));
    EXPECT_EQ(backend.http().requestsTo("POST", "/rest/v1/rpc/generate_friend_code").size(), 1)
        << "both notifications, one start";

    // Jane joins Omar for the session.
    bool joined = false;
    // Jane joins Omar's session; the callback reports whether the join worked.
    coordinator.groupSessionService()->joinSession(omar.id, [&joined](bool j) { joined = j; });
    ASSERT_TRUE(spinUntil([&] { return joined; }));
    const QUuid group = coordinator.groupSessionService()->activeGroup()->id;

    // A session starts: friends see her focusing.
    engine.setSessionStartTime(clock.now());
    // An active session at warm-up is what the activity service turns into a "focusing" row.
    engine.setFocusLevel(FocusLevel::warmUp);
    engine.setSessionActive(true);
    ASSERT_TRUE(spinUntil([&] { return janesStatus() == u"focusing"; }));
    auto seen = janesActivityAsOmarSeesIt();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->value(QStringLiteral("status")).toString(), QStringLiteral("focusing"));

    // The session ends and is saved: idle, one feed event, and the group is left.
    scheduler.advance(1500);
    engine.setSessionActive(false);
    FocusSession session;
    session.id = newUuid();
    session.startTime = addSeconds(clock.now(), -1500);
    session.endTime = clock.now();
    session.activeDuration = 1500;
    session.maxLevel = FocusLevel::deep2;
    // Saving the session leads both to a session_completed feed row and to leaving the group; the
    // wait holds until both have happened.
    center.post(notifications::kSessionSaved, QVariant::fromValue(session));
    ASSERT_TRUE(spinUntil([&] {
        return feedRows(QStringLiteral("session_completed")).size() == 1 &&
               !coordinator.groupSessionService()->activeGroup();
    }));
    drain();
    seen = janesActivityAsOmarSeesIt();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->value(QStringLiteral("status")).toString(), QStringLiteral("idle"));
    EXPECT_FALSE(coordinator.groupSessionService()->activeGroup());
    // Jane has left the group, and Omar is still present.
    EXPECT_EQ(groups.presentMembers(group), QList<QUuid>{omar.id});

    // Sign out: everything stops and empties; no "offline" row is written.
    backend.http().clearRequests();
    auth.setAuthenticated(false);
    account.userId.reset();
    client.setSession(std::nullopt);
    center.post(notifications::kEffectiveUserDidChange, {},
                {{QStringLiteral("previousUserId"), uuidString(jane.id)},
                 {QStringLiteral("newUserId"), nullValue()},
                 {QStringLiteral("reason"), QStringLiteral("userInitiated")}});
    ASSERT_TRUE(spinUntil([&] { return !coordinator.isStarted(); }));
    drain();

    EXPECT_FALSE(coordinator.isStarted());
    EXPECT_TRUE(coordinator.friendService()->friends().isEmpty());
    EXPECT_TRUE(coordinator.friendService()->myFriendCode().isEmpty());
    EXPECT_TRUE(coordinator.activityService()->friendActivities().isEmpty());
    EXPECT_TRUE(coordinator.activityService()->recentFeedItems().isEmpty());
    EXPECT_TRUE(coordinator.groupSessionService()->groupHistory().isEmpty());
    EXPECT_FALSE(coordinator.activityService()->realtimeChannel());
    EXPECT_TRUE(backend.http().requestsTo("POST", "/rest/v1/user_activity").isEmpty());
    // The status stays idle as the session's end left it, because sign-out writes no offline
    // status.
    EXPECT_EQ(janesActivityAsOmarSeesIt()->value(QStringLiteral("status")).toString(), QStringLiteral("idle"));

    // Nothing polls any more.
    backend.http().clearRequests();
    // After the timers advance, any request at all means something kept polling.
    scheduler.advance(120);
    drain();
    for (const HttpRequest &request : backend.requests())
        ADD_FAILURE() << "after sign-out: " << request.method.toStdString() << ' ' << request.path.toStdString();
}

} // namespace
} // namespace tamlo::test
