// The group service against the backend double: joining a friend's group, the
// group-state loads and their clearing, polling, leaving (also after a saved
// session), the sync from the person's activity row, the history, and the checks
// the backend makes of every group procedure.
#include "GroupServiceFixture.h"

#include "platform/NotificationNames.h"

#include <QJsonArray>

namespace tamlo::test {
namespace {

// A 500 reply with a JSON error body, used with failNext to make a single procedure call fail.
const HttpResponse kServerError =
    HttpResponse::json(500, QJsonObject{{QStringLiteral("code"), QStringLiteral("XX000")},
                                        {QStringLiteral("message"), QStringLiteral("boom")}});

// Builds an expected call body from key–value pairs; a repeated key keeps its last value.
QJsonObject params(std::initializer_list<std::pair<QString, QJsonValue>> entries)
{
    QJsonObject o;
    for (const auto &[key, value] : entries)
        o.insert(key, value);
    return o;
}

// --- Joining

TEST_F(GroupServiceTest, JoiningAFriendsGroupPublishesItWithThePeoplePresentAndSetsTheActivityRow)
{
    // Omar's group started ten minutes ago. Lena joined later, and Theo joined and then left, so
    // only Theo carries an end time.
    const QUuid group = groups.addGroup(omar.id, addSeconds(clock.now(), -600));
    groups.addMember(group, omar.id, addSeconds(clock.now(), -600));
    groups.addMember(group, lena.id, addSeconds(clock.now(), -300));
    groups.addMember(group, theo.id, addSeconds(clock.now(), -500), addSeconds(clock.now(), -400));
    // Omar's activity row names this group as the one he is in now.
    groups.setActivityGroup(omar.id, group);

    EXPECT_EQ(join(omar.id), true);

    ASSERT_TRUE(service.activeGroup());
    EXPECT_EQ(service.activeGroup()->id, group);
    EXPECT_EQ(service.activeGroup()->status, GroupSession::kActive);
    // Expected in joining order: Omar at -600 s, Lena at -300 s, then Jane, who joins now.
    EXPECT_EQ(participantIds(), (QList<QUuid>{omar.id, lena.id, jane.id})) << "Theo has left";
    for (const GroupParticipant &p : service.groupParticipants())
        EXPECT_EQ(p.sessionId, group);
    EXPECT_EQ(service.groupParticipants().first().displayName, QStringLiteral("Omar"));
    EXPECT_EQ(groups.activityGroup(jane.id), group);
    // The join sends only the friend's id, never a group id.
    EXPECT_EQ(callsOf(QStringLiteral("join_group_session")),
              QList<QJsonObject>{params({{QStringLiteral("target_user_id"), uuidString(omar.id)}})});
    // A successful join is followed by a state load and then a history load, in that order.
    EXPECT_EQ(procedures(), (QStringList{QStringLiteral("join_group_session"), QStringLiteral("get_group_state"),
                                         QStringLiteral("get_group_session_history")}));
    ASSERT_EQ(service.groupHistory().size(), 1);
    EXPECT_EQ(service.groupHistory().first().id, group);
}

TEST_F(GroupServiceTest, JoiningAFriendWithoutAGroupStartsOneForBothOfThem)
{
    EXPECT_EQ(join(omar.id), true);

    ASSERT_TRUE(service.activeGroup());
    const QUuid group = service.activeGroup()->id;
    EXPECT_EQ(service.activeGroup()->createdBy, jane.id);
    // The backend double started a group created by Jane, with Omar and Jane present and both
    // activity rows pointing to it.
    EXPECT_EQ(groups.presentMembers(group), (QList<QUuid>{omar.id, jane.id}));
    EXPECT_EQ(groups.activityGroup(jane.id), group);
    EXPECT_EQ(groups.activityGroup(omar.id), group);
}

TEST_F(GroupServiceTest, AStrangersGroupIsRefusedAndNothingChanges)
{
    EXPECT_EQ(join(theo.id), false);

    EXPECT_FALSE(service.activeGroup());
    EXPECT_EQ(groups.refusals(), QStringList{QStringLiteral("join_group_session: target is not a friend")});
    // After the refusal, neither a state load nor a history load is sent.
    EXPECT_EQ(procedures(), QStringList{QStringLiteral("join_group_session")});
}

TEST_F(GroupServiceTest, AReplyWithAnErrorAndAGroupIsARefusalThatChangesNothing)
{
    ASSERT_EQ(join(omar.id), true);
    const auto before = service.activeGroup();
    const auto participants = service.groupParticipants();
    // Cleared so that procedures() counts only what the second join sends.
    backend.http().clearRequests();

    // The backend names the group the person is already in, with an error.
    EXPECT_EQ(join(omar.id), false);

    EXPECT_EQ(service.activeGroup(), before);
    EXPECT_EQ(service.groupParticipants(), participants);
    EXPECT_EQ(procedures(), QStringList{QStringLiteral("join_group_session")});
}

TEST_F(GroupServiceTest, WhenTheJoinedGroupCannotBeLoadedTheTwoOfThemStandInForIt)
{
    // Only the state load after the join fails; the join itself succeeds.
    backend.http().failNext("POST", "/rest/v1/rpc/get_group_state", kServerError);

    EXPECT_EQ(join(omar.id), true);

    const auto group = groups.activityGroup(jane.id);
    ASSERT_TRUE(group);
    ASSERT_TRUE(service.activeGroup());
    // With no loaded state, the service publishes a group made from the join alone: the id now in
    // Jane's activity row, active, created by Jane at the clock's present time.
    EXPECT_EQ(*service.activeGroup(),
              (GroupSession{*group, GroupSession::kActive, jane.id, clock.now(), std::nullopt}));
    // The participants are Jane, then Omar, both joined at the clock's present time.
    EXPECT_EQ(service.groupParticipants(),
              (QList<GroupParticipant>{{*group, jane.id, clock.now(), std::nullopt, std::nullopt},
                                       {*group, omar.id, clock.now(), std::nullopt, std::nullopt}}));
}

TEST_F(GroupServiceTest, WithoutClientOrPersonAJoinIsFalseAndSendsNothing)
{
    const struct
    {
        const char *name;
        std::function<void(FakeSocialAccount &)> change;
    } cases[] = {
        {"no backend client", [](FakeSocialAccount &a) { a.client = nullptr; }},
        {"nobody signed in", [](FakeSocialAccount &a) { a.userId.reset(); }},
        {"an identifier that is no UUID", [](FakeSocialAccount &a) { a.userId = QStringLiteral("jane"); }},
    };
    for (const auto &c : cases) {
        // Signing Jane in again before each case undoes the previous case's change.
        signIn(jane);
        c.change(account);
        EXPECT_EQ(join(omar.id), false) << c.name;
    }
    // Checked once after the loop, so no request may have been sent in any of the three cases.
    EXPECT_TRUE(backend.requests().isEmpty());
}

// --- Group state

TEST_F(GroupServiceTest, AGroupEveryoneHasLeftIsPublishedWithoutParticipants)
{
    const QUuid group = groups.addGroup(jane.id, addSeconds(clock.now(), -600));
    // Both members carry an end time, so the group is still loaded but has nobody present.
    groups.addMember(group, jane.id, addSeconds(clock.now(), -600), addSeconds(clock.now(), -60));
    groups.addMember(group, omar.id, addSeconds(clock.now(), -500), addSeconds(clock.now(), -30));

    loadGroup(group);

    ASSERT_TRUE(service.activeGroup());
    EXPECT_EQ(service.activeGroup()->id, group);
    EXPECT_TRUE(service.groupParticipants().isEmpty());
}

TEST_F(GroupServiceTest, AGroupTheBackendRefusesToShowClearsTheGroup)
{
    // Jane is first published in Lena's group, so the refusal below must clear that group as well,
    // not keep it.
    ASSERT_EQ(join(lena.id), true);
    // Omar's group, which Jane never was in.
    const QUuid other = groups.addGroup(omar.id, clock.now());
    groups.addMember(other, omar.id, clock.now());

    loadGroup(other);

    EXPECT_FALSE(service.activeGroup());
    EXPECT_TRUE(service.groupParticipants().isEmpty());
    EXPECT_EQ(groups.refusals(), QStringList{QStringLiteral("get_group_state: the caller is not a member")});
}

TEST_F(GroupServiceTest, OnlyAnActiveGroupIsRefreshedByThePoll)
{
    const struct
    {
        QString status;
        int reloads;
    } cases[] = {{GroupSession::kActive, 2}, {GroupBackend::kEnded, 0}, {QStringLiteral("paused"), 0}};
    for (const auto &c : cases) {
        // Each case loads a new group over the previous one, with the status passed as given.
        const QUuid group = groups.addGroup(jane.id, clock.now(), c.status);
        groups.addMember(group, jane.id, clock.now());
        loadGroup(group);
        ASSERT_EQ(service.activeGroup()->status, c.status);
        service.startPolling();
        // Cleared after polling starts, so only the calls made by the poll ticks are counted.
        backend.http().clearRequests();

        for (int tick = 0; tick < 2; ++tick) {
            // Moves the manual scheduler by one poll interval, then settles so that the poll's
            // request and reply complete.
            scheduler.advance(GroupSessionService::kPollInterval);
            settle();
        }

        EXPECT_EQ(callsOf(QStringLiteral("get_group_state")).size(), c.reloads) << c.status.toStdString();
        EXPECT_EQ(service.activeGroup()->status, c.status) << "a group in another state stays as loaded";
    }
}

// --- Leaving

TEST_F(GroupServiceTest, TheLastOneLeavingEndsTheGroupAndTheHistoryIsReloaded)
{
    // Jane is the only member, so her leave is the last one.
    const QUuid group = groups.addGroup(jane.id, addSeconds(clock.now(), -600));
    groups.addMember(group, jane.id, addSeconds(clock.now(), -600));
    groups.setActivityGroup(jane.id, group);
    loadGroup(group);
    backend.http().clearRequests();

    run([&](GroupSessionService::Done done) { service.leaveGroup(std::move(done)); });

    EXPECT_FALSE(service.activeGroup());
    EXPECT_TRUE(service.groupParticipants().isEmpty());
    EXPECT_EQ(callsOf(QStringLiteral("leave_group_session")),
              QList<QJsonObject>{params({{QStringLiteral("group_id"), uuidString(group)}})});
    // The group's row in the double now reads ended, and Jane's activity row no longer names a
    // group.
    EXPECT_EQ(groups.group(group)->value(QStringLiteral("status")).toString(), GroupBackend::kEnded);
    EXPECT_FALSE(groups.activityGroup(jane.id));
    ASSERT_EQ(service.groupHistory().size(), 1);
    // The history is loaded again after the leave and now shows the group as ended.
    EXPECT_EQ(service.groupHistory().first().status, GroupBackend::kEnded);
}

TEST_F(GroupServiceTest, AFailedLeaveKeepsTheGroupAndItsParticipants)
{
    // Jane has left this group already, so the backend refuses her leave.
    const QUuid group = groups.addGroup(omar.id, addSeconds(clock.now(), -600));
    groups.addMember(group, omar.id, addSeconds(clock.now(), -600));
    groups.addMember(group, jane.id, addSeconds(clock.now(), -500), addSeconds(clock.now(), -60));
    loadGroup(group);
    // Only Omar is present, since Jane's membership already has an end time.
    const auto participants = service.groupParticipants();

    run([&](GroupSessionService::Done done) { service.leaveGroup(std::move(done)); });

    ASSERT_TRUE(service.activeGroup());
    EXPECT_EQ(service.groupParticipants(), participants);
    EXPECT_EQ(groups.refusals(), QStringList{QStringLiteral("leave_group_session: the caller is not in the group")});
}

TEST_F(GroupServiceTest, ASavedSessionLeavesTheActiveGroupAndWithoutOneSendsNothing)
{
    // The service is started first. settle lets its first loads finish, and clearing the requests
    // afterwards leaves only what the notification causes.
    service.start();
    settle();
    backend.http().clearRequests();

    center.post(notifications::kSessionSaved);
    settle();
    EXPECT_TRUE(procedures().isEmpty()) << "no group, nothing to leave";

    ASSERT_EQ(join(omar.id), true);
    const QUuid group = service.activeGroup()->id;
    backend.http().clearRequests();
    center.post(notifications::kSessionSaved);
    // The leave runs asynchronously, so the test waits for the group to be cleared.
    ASSERT_TRUE(spinUntil([&] { return !service.activeGroup(); }));
    EXPECT_EQ(callsOf(QStringLiteral("leave_group_session")),
              QList<QJsonObject>{params({{QStringLiteral("group_id"), uuidString(group)}})});
    // In the double, Jane is no longer present and only Omar stays.
    EXPECT_EQ(groups.presentMembers(group), QList<QUuid>{omar.id});
}

TEST_F(GroupServiceTest, AStartedTwiceLeavesOnceForASavedSession)
{
    service.start();
    // Starting twice must still lead to a single leave per notification; a second leave would be
    // refused, since Jane is no longer in the group.
    service.start();
    ASSERT_EQ(join(omar.id), true);
    backend.http().clearRequests();

    center.post(notifications::kSessionSaved);
    ASSERT_TRUE(spinUntil([&] { return !service.activeGroup(); }));
    // Settling afterwards gives a second leave, if one were sent, time to arrive and be counted.
    settle();

    EXPECT_EQ(callsOf(QStringLiteral("leave_group_session")).size(), 1);
    EXPECT_TRUE(groups.refusals().isEmpty());
}

TEST_F(GroupServiceTest, StopClearsTheGroupLocallyWithoutLeavingIt)
{
    service.start();
    ASSERT_EQ(join(omar.id), true);
    const QUuid group = service.activeGroup()->id;

    service.stop();
    settle();

    EXPECT_FALSE(service.activeGroup());
    EXPECT_TRUE(service.groupParticipants().isEmpty());
    EXPECT_TRUE(service.groupHistory().isEmpty());
    EXPECT_FALSE(service.isPolling());
    EXPECT_TRUE(callsOf(QStringLiteral("leave_group_session")).isEmpty());
    // The backend still lists both members, which shows that stop only cleared local state.
    EXPECT_EQ(groups.presentMembers(group), (QList<QUuid>{omar.id, jane.id}));
}

// --- Late replies

// Mended fault: a poll sent before a leave and answered after it published the group
// again; every later poll kept it and the next leave was refused.
TEST_F(GroupServiceTest, AGroupStateAnsweredAfterALeaveIsDropped)
{
    ASSERT_EQ(join(omar.id), true);
    service.startPolling();
    // The poll's state request is held, so its answer, made while Jane was still a member, arrives
    // only after her leave.
    backend.http().holdNext("POST", "/rest/v1/rpc/get_group_state");
    scheduler.advance(GroupSessionService::kPollInterval);
    // Waits until the poll's request is actually held before leaving, so the reply is older than
    // the leave.
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    run([&](GroupSessionService::Done done) { service.leaveGroup(std::move(done)); });
    ASSERT_FALSE(service.activeGroup());

    backend.http().release(); // the poll's answer: still a member when it was made
    settle();
    EXPECT_FALSE(service.activeGroup());
    EXPECT_TRUE(service.groupParticipants().isEmpty());

    backend.http().clearRequests();
    // One more tick: with no group published, the poll must send nothing and cause no refusal.
    scheduler.advance(GroupSessionService::kPollInterval);
    settle();
    EXPECT_TRUE(callsOf(QStringLiteral("get_group_state")).isEmpty()) << "no group, nothing to refresh";
    EXPECT_TRUE(groups.refusals().isEmpty());
}

TEST_F(GroupServiceTest, ASyncAnsweredAfterAJoinKeepsTheJoinedGroup)
{
    groups.setActivityGroup(jane.id, std::nullopt);
    // The sync reads the activity row while it still names no group, and that read is held until
    // after the join.
    backend.http().holdNext("GET", "/rest/v1/user_activity");
    bool synced = false;
    service.syncGroupState([&synced] { synced = true; });
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    ASSERT_EQ(join(omar.id), true);
    const QUuid group = service.activeGroup()->id;

    backend.http().release(); // "no group", as it was before the join
    // The sync must still call its completion even though its answer is out of date.
    ASSERT_TRUE(spinUntil([&] { return synced; }));
    settle();
    ASSERT_TRUE(service.activeGroup());
    EXPECT_EQ(service.activeGroup()->id, group);
    // Omar and Jane, as published by the join.
    EXPECT_EQ(service.groupParticipants().size(), 2);
}

TEST_F(GroupServiceTest, RepliesAfterAStopChangeNothing)
{
    const QUuid group = groups.addGroup(jane.id, clock.now());
    groups.addMember(group, jane.id, clock.now());
    groups.setActivityGroup(jane.id, group);
    const struct
    {
        const char *name;
        bool inGroup; // the group is shown before the call
        std::function<void(GroupSessionService::Done)> start;
    } cases[] = {
        {"group state", false, [&](auto done) { service.loadGroup(group, std::move(done)); }},
        {"sync", false, [&](auto done) { service.syncGroupState(std::move(done)); }},
        {"history", false, [&](auto done) { service.loadGroupHistory(std::move(done)); }},
        {"leave", true, [&](auto done) { service.leaveGroup(std::move(done)); }},
        {"join", false, [&](auto done) { service.joinSession(omar.id, [done](bool) { done(); }); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Leave needs a published group to act on, so that case loads one first.
        if (c.inGroup)
            loadGroup(group);
        // Requests are held, so each call's reply can arrive only after stop.
        backend.http().hold();
        bool finished = false;
        // The completion must still run after stop, or the wait below fails.
        c.start([&finished] { finished = true; });
        ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
        service.stop();
        backend.http().release();
        ASSERT_TRUE(spinUntil([&] { return finished; }));
        settle();
        EXPECT_FALSE(service.activeGroup());
        EXPECT_TRUE(service.groupParticipants().isEmpty());
        // Whatever the held reply contained, nothing is published once the service has stopped.
        EXPECT_TRUE(service.groupHistory().isEmpty());
    }

    // A start stopped before its first turn loads nothing.
    backend.http().clearRequests();
    service.start();
    service.stop();
    settle();
    EXPECT_TRUE(callsOf(QStringLiteral("get_group_session_history")).isEmpty());
}

// --- Sync and history

TEST_F(GroupServiceTest, SyncLoadsTheGroupOfTheActivityRowAndClearsWithoutOne)
{
    const QUuid group = groups.addGroup(omar.id, clock.now());
    groups.addMember(group, omar.id, clock.now());
    groups.addMember(group, jane.id, clock.now());
    const struct
    {
        const char *name;
        std::function<void()> arrange;
        bool published;
    } cases[] = {
        {"a row naming the group", [&] { groups.setActivityGroup(jane.id, group); }, true},
        {"a row without a group", [&] { groups.setActivityGroup(jane.id, std::nullopt); }, false},
        {"no row at all",
         [&] { backend.removeRows(GroupBackend::kUserActivity, [](const QJsonObject &) { return true; }); }, false},
    };
    for (const auto &c : cases) {
        // A group is loaded before each sync, so a clearing sync has something visible to remove.
        loadGroup(group); // a group shown before the sync
        c.arrange();

        run([&](GroupSessionService::Done done) { service.syncGroupState(std::move(done)); });

        EXPECT_EQ(service.activeGroup().has_value(), c.published) << c.name;
        // Two participants means Omar and Jane when the group is published, and none when it is
        // cleared.
        EXPECT_EQ(service.groupParticipants().size(), c.published ? 2 : 0) << c.name;
    }
}

TEST_F(GroupServiceTest, TheHistoryAsksForTheFirstFiftyAndAFailedReloadKeepsTheList)
{
    // Arguments: creator, start one hour ago, ended status, end now.
    const QUuid group = groups.addGroup(jane.id, addSeconds(clock.now(), -3600), GroupBackend::kEnded, clock.now());
    groups.addMember(group, jane.id, addSeconds(clock.now(), -3600), clock.now());
    run([&](GroupSessionService::Done done) { service.loadGroupHistory(std::move(done)); });
    ASSERT_EQ(service.groupHistory().size(), 1);
    // The group ran from -3600 s to now, which traces to 1h 0m.
    EXPECT_EQ(service.groupHistory().first().durationText(clock.now()), QStringLiteral("1h 0m"));

    backend.http().failNext("POST", "/rest/v1/rpc/get_group_session_history", kServerError);
    run([&](GroupSessionService::Done done) { service.loadGroupHistory(std::move(done)); });

    // The failed reload leaves the list as it was, one item, instead of emptying it.
    EXPECT_EQ(service.groupHistory().size(), 1);
    const QJsonObject firstPage = params({{QStringLiteral("p_limit"), 50}, {QStringLiteral("p_offset"), 0}});
    // Both loads ask for the same first page: 50 rows from offset 0.
    EXPECT_EQ(callsOf(QStringLiteral("get_group_session_history")), (QList<QJsonObject>{firstPage, firstPage}));
}

} // namespace
} // namespace tamlo::test
