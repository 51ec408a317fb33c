/*
 * Tests RealtimeClient and its channels against the backend double's realtime service. Reconnect,
 * heartbeat and timeout timers run on a ManualScheduler that shares the fixture's fake clock. The
 * fixture adds an owner-scoped notes table, builds a channel that listens to all of its changes,
 * and turns subscribe into a blocking call. spinUntil lets socket traffic progress while
 * scheduler.advance fires timers, and each test interleaves the two to place events at exact
 * seconds. The checks read the frames the double records, the channel states and the client
 * status.
 */
#include "BackendFixture.h"
#include "ManualScheduler.h"

#include "backend/RealtimeClient.h"
#include "platform/Uuid.h"

#include <QJsonArray>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Left or ended; the client may have deleted it already.
bool isOver(const QPointer<RealtimeChannel> &channel)
{
    // The QPointer turns null once the client deletes the channel, so isNull is checked first to
    // keep isEnded off a deleted object.
    return channel.isNull() || channel->isEnded();
}

QJsonObject note(const QString &id, const QUuid &owner)
{
    // Rows carry their owner's id, which the owner-scoped table uses to decide who may read them.
    return {{QStringLiteral("id"), id}, {QStringLiteral("user_id"), uuidStringLower(owner)}};
}

class Realtime : public BackendFixture
{
protected:
    // Shares the fixture's clock, which is declared earlier, so advancing the scheduler moves the
    // same time the client and the double read.
    ManualScheduler scheduler{clock};
    // Needs client and scheduler, both declared above it; declaration order is construction order.
    RealtimeClient realtime{client, scheduler};

    Realtime()
    {
        backend.addTable(QStringLiteral("notes"), {{QStringLiteral("id"), QStringLiteral("user_id")}});
        // Limits each user to rows whose user_id is their own; this is what keeps omar's rows out
        // of jane's changes below.
        backend.setOwnerScoped(QStringLiteral("notes"));
    }

    RealtimeChannel *noteChannel()
    {
        // Each call gives a new channel object even for the same name, which the replacement test
        // relies on.
        RealtimeChannel *channel = realtime.channel(QStringLiteral("note-changes"));
        channel->onPostgresChanges(RealtimeChannel::ChangeEvent::All, QStringLiteral("public"),
                                   QStringLiteral("notes"));
        return channel;
    }

    BackendResult<BackendDone> subscribe(RealtimeChannel *channel)
    {
        return run<BackendDone>([&](QObject *context, auto done) { channel->subscribe(context, done); });
    }

    void unsubscribe(RealtimeChannel *channel)
    {
        bool left = false;
        QObject context;
        // The context is a local object, so the wait has to finish here before it is destroyed;
        // the flag only flips once the leave completes.
        channel->unsubscribe(&context, [&left] { left = true; });
        EXPECT_TRUE(spinUntil([&] { return left; }));
    }

    int framesOf(const QString &event) { return int(backend.realtimeFrames(event).size()); }

    // Waits until the double has seen `count` frames of event.
    bool awaitFrames(const QString &event, int count)
    {
        // Waits for at least count frames rather than exactly count, because later frames of the
        // same event may already have arrived.
        return spinUntil([&] { return framesOf(event) >= count; });
    }
};

} // namespace

TEST_F(Realtime, AJoinCarriesTheTopicTheTableAndTheAccessTokenAndChangesArriveOnlyForReadableRows)
{
    const BackendSession session = signIn(jane);
    RealtimeChannel *channel = noteChannel();
    QList<QJsonObject> changes;
    QObject::connect(channel, &RealtimeChannel::postgresChange,
                     [&](const QJsonObject &change) { changes.append(change); });

    // value records a failure if the subscription ends in an error.
    value(subscribe(channel));
    EXPECT_EQ(channel->state(), RealtimeChannel::State::Joined);

    // The socket upgrade is one GET carrying the anon key and a protocol version in its query.
    const auto upgrades = requestsTo("GET", "/realtime/v1/websocket");
    ASSERT_EQ(upgrades.size(), 1);
    EXPECT_EQ(upgrades[0].queryValue(QStringLiteral("apikey")), backend.anonKey());
    EXPECT_EQ(upgrades[0].queryValue(QStringLiteral("vsn")), QStringLiteral("1.0.0"));

    const auto joins = backend.realtimeFrames(QStringLiteral("phx_join"));
    ASSERT_EQ(joins.size(), 1);
    EXPECT_EQ(joins[0].topic, QStringLiteral("realtime:note-changes"));
    // A join uses its own ref as the join ref; later frames of the channel, such as its leave,
    // refer back to it.
    EXPECT_EQ(joins[0].joinRef, joins[0].ref);
    // The signed-in session's token travels in the join payload, which is how the double knows
    // whose rows it may send.
    EXPECT_EQ(joins[0].payload.value(QStringLiteral("access_token")).toString(), session.accessToken);
    const QJsonArray config =
        joins[0].payload.value(QStringLiteral("config")).toObject().value(QStringLiteral("postgres_changes")).toArray();
    // ChangeEvent::All goes out as the wildcard event "*".
    EXPECT_EQ(config, (QJsonArray{QJsonObject{{QStringLiteral("event"), QStringLiteral("*")},
                                              {QStringLiteral("schema"), QStringLiteral("public")},
                                              {QStringLiteral("table"), QStringLiteral("notes")}}}));

    backend.putRows(QStringLiteral("notes"),
                    {note(QStringLiteral("omar-1"), omar.id), note(QStringLiteral("jane-1"), jane.id)});
    // Omar's row is inserted first but never arrives, so the first change received must be jane-1.
    ASSERT_TRUE(spinUntil([&] { return !changes.isEmpty(); }));
    backend.putRows(QStringLiteral("notes"), {note(QStringLiteral("jane-2"), jane.id)});
    ASSERT_TRUE(spinUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes[0].value(QStringLiteral("type")).toString(), QStringLiteral("INSERT"));
    EXPECT_EQ(changes[0].value(QStringLiteral("table")).toString(), QStringLiteral("notes"));
    EXPECT_EQ(changes[0].value(QStringLiteral("record")).toObject().value(QStringLiteral("id")).toString(),
              QStringLiteral("jane-1"));
    EXPECT_EQ(changes[1].value(QStringLiteral("record")).toObject().value(QStringLiteral("id")).toString(),
              QStringLiteral("jane-2"));
}

TEST_F(Realtime, JoinRefusalsAndSilenceAreReportedAndRetriedAfterTheReconnectDelayAtMostFiveTimes)
{
    signIn(jane);
    backend.setRealtimeJoinError(QStringLiteral("Unauthorized"));
    RealtimeChannel *channel = noteChannel();
    const BackendError refused = error(subscribe(channel));
    EXPECT_EQ(refused.kind, BackendError::Kind::ChannelRefused);
    EXPECT_EQ(refused.message, QStringLiteral("Unauthorized"));
    EXPECT_EQ(channel->state(), RealtimeChannel::State::Errored);

    // After a refusal the join is retried 7 s later: at 6.9 s no new join has gone out, and at 7.0
    // s one has. retry counts join attempts, so the loop covers attempts 2 to 6, five retries
    // after the first refusal.
    for (int retry = 2; retry <= 6; ++retry) {
        scheduler.advance(6.9);
        EXPECT_EQ(framesOf(QStringLiteral("phx_join")), retry - 1);
        scheduler.advance(0.1);
        ASSERT_TRUE(awaitFrames(QStringLiteral("phx_join"), retry)) << retry;
        ASSERT_TRUE(spinUntil([&] { return channel->state() == RealtimeChannel::State::Errored; }));
    }
    // 14 s is two full delays; a sixth retry, had one been scheduled, would have sent a seventh
    // join.
    scheduler.advance(14);
    EXPECT_EQ(channel->state(), RealtimeChannel::State::Errored) << "five retries, then it gives up";
    EXPECT_EQ(framesOf(QStringLiteral("phx_join")), 6);

    // Subscribing again starts over; a join that gets no answer times out after 10 s
    // and is left, so that only the rejoin counts at the service.
    backend.setRealtimeJoinError({});
    // With joins ignored, the double neither accepts nor refuses, so only the 10 s join timeout
    // can end this subscribe.
    backend.setRealtimeIgnoresJoins(true);
    std::optional<BackendResult<BackendDone>> outcome;
    QObject context;
    channel->subscribe(&context, [&](const BackendResult<BackendDone> &result) { outcome = result; });
    ASSERT_TRUE(awaitFrames(QStringLiteral("phx_join"), 7));
    scheduler.advance(9.9);
    // processEvents lets any completion due by 9.9 s run before the check that none has.
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome);
    scheduler.advance(0.1);
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    // The timeout is reported as a network error of kind TimeoutError.
    EXPECT_EQ(error(*outcome).networkError, QNetworkReply::TimeoutError);
    EXPECT_TRUE(awaitFrames(QStringLiteral("phx_leave"), 1));

    backend.setRealtimeIgnoresJoins(false);
    // After the timed-out join, the 7 s retry delay applies again, and this time the rejoin
    // succeeds.
    scheduler.advance(7);
    EXPECT_TRUE(spinUntil([&] { return channel->state() == RealtimeChannel::State::Joined; }));
}

TEST_F(Realtime, HeartbeatsGoEvery25SecondsAndAnUnansweredOneReconnectsAfter7SecondsAndRejoins)
{
    signIn(jane);
    RealtimeChannel *channel = noteChannel();
    value(subscribe(channel));

    // Nothing is sent at 24.9 s and one heartbeat at 25 s, on the topic "phoenix" rather than a
    // channel topic.
    scheduler.advance(24.9);
    QCoreApplication::processEvents();
    EXPECT_EQ(framesOf(QStringLiteral("heartbeat")), 0);
    scheduler.advance(0.1);
    ASSERT_TRUE(awaitFrames(QStringLiteral("heartbeat"), 1));
    EXPECT_EQ(backend.realtimeFrames(QStringLiteral("heartbeat"))[0].topic, QStringLiteral("phoenix"));
    // The double's answer clears the pending flag; waiting for that keeps the next heartbeat from
    // finding this one still pending.
    ASSERT_TRUE(spinUntil([&] { return !realtime.isHeartbeatPending(); }));
    scheduler.advance(25);
    ASSERT_TRUE(awaitFrames(QStringLiteral("heartbeat"), 2));
    ASSERT_TRUE(spinUntil([&] { return !realtime.isHeartbeatPending(); }));
    EXPECT_EQ(realtime.status(), RealtimeClient::Status::Connected);

    backend.setRealtimeAnswersHeartbeats(false);
    scheduler.advance(25);
    ASSERT_TRUE(awaitFrames(QStringLiteral("heartbeat"), 3));
    scheduler.advance(25); // still unanswered: the connection is dead
    ASSERT_TRUE(spinUntil([&] { return realtime.status() == RealtimeClient::Status::Disconnected; }));
    EXPECT_EQ(framesOf(QStringLiteral("heartbeat")), 3);
    EXPECT_EQ(channel->state(), RealtimeChannel::State::Errored);

    backend.setRealtimeAnswersHeartbeats(true);
    // Reconnecting waits 7 s from the drop: still disconnected at 6.9 s, then a second socket
    // upgrade and a second join at 7 s.
    scheduler.advance(6.9);
    QCoreApplication::processEvents();
    EXPECT_EQ(realtime.status(), RealtimeClient::Status::Disconnected);
    scheduler.advance(0.1);
    ASSERT_TRUE(spinUntil([&] { return channel->state() == RealtimeChannel::State::Joined; }));
    EXPECT_EQ(framesOf(QStringLiteral("phx_join")), 2);
    EXPECT_EQ(requestsTo("GET", "/realtime/v1/websocket").size(), 2);
}

TEST_F(Realtime, AConnectionDroppedByTheServiceIsReopenedAndTheChannelsJoinAgain)
{
    signIn(jane);
    RealtimeChannel *channel = noteChannel();
    QList<QJsonObject> changes;
    QObject::connect(channel, &RealtimeChannel::postgresChange,
                     [&](const QJsonObject &change) { changes.append(change); });
    value(subscribe(channel));

    // The service closes the socket itself, and the client treats that like any lost connection,
    // reconnecting after 7 s.
    backend.dropRealtimeConnections();
    ASSERT_TRUE(spinUntil([&] { return realtime.status() == RealtimeClient::Status::Disconnected; }));
    scheduler.advance(7);
    ASSERT_TRUE(spinUntil([&] { return channel->state() == RealtimeChannel::State::Joined; }));
    backend.putRows(QStringLiteral("notes"), {note(QStringLiteral("jane-1"), jane.id)});
    EXPECT_TRUE(spinUntil([&] { return changes.size() == 1; }));
}

TEST_F(Realtime, LeavingSendsTheLeaveEndsTheChannelAndClosesTheConnectionAfterTheLastOne)
{
    signIn(jane);
    QPointer<RealtimeChannel> channel = noteChannel();
    value(subscribe(channel));
    ASSERT_EQ(backend.realtimeJoinedTopics(), QStringList{QStringLiteral("realtime:note-changes")});

    unsubscribe(channel);
    const auto leaves = backend.realtimeFrames(QStringLiteral("phx_leave"));
    ASSERT_EQ(leaves.size(), 1);
    // The leave carries the join ref of the join it ends.
    EXPECT_EQ(leaves[0].joinRef, backend.realtimeFrames(QStringLiteral("phx_join"))[0].ref);
    EXPECT_TRUE(backend.realtimeJoinedTopics().isEmpty());
    // Once the last channel has left, the client closes its connection. The status is Disconnected
    // at once, while the double only sees the socket close a little later.
    EXPECT_EQ(realtime.status(), RealtimeClient::Status::Disconnected);
    EXPECT_TRUE(isOver(channel));
    EXPECT_TRUE(realtime.channels().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return backend.realtimeConnectionCount() == 0; }));
}

TEST_F(Realtime, ANewChannelOfTheSameTopicWaitsForTheLeaveOfTheOldOneAndStaysTheOnlyJoin)
{
    signIn(jane);
    QPointer<RealtimeChannel> old = noteChannel();
    value(subscribe(old));

    // The old channel's leave is started but not awaited, so subscribing the replacement has to
    // wait for it.
    old->unsubscribe(&realtime);
    QPointer<RealtimeChannel> replacement = noteChannel();
    value(subscribe(replacement));

    EXPECT_TRUE(isOver(old));
    EXPECT_EQ(replacement->state(), RealtimeChannel::State::Joined);
    EXPECT_EQ(backend.realtimeJoinedTopics(), QStringList{QStringLiteral("realtime:note-changes")});
    const auto frames = backend.realtimeFrames();
    QStringList events;
    for (const auto &frame : frames)
        events.append(frame.event);
    // The frame order shows that the new join went out only after the old leave.
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("phx_join"), QStringLiteral("phx_leave"), QStringLiteral("phx_join")}));

    // Joining a second channel of a topic that is still open leaves the first.
    RealtimeChannel *third = noteChannel();
    // This time the replacement is still joined when third subscribes; the client leaves it on its
    // own, so the topic stays joined once and only third remains.
    value(subscribe(third));
    EXPECT_TRUE(spinUntil([&] { return isOver(replacement); }));
    EXPECT_EQ(realtime.channels(), QList<RealtimeChannel *>{third});
    EXPECT_EQ(backend.realtimeJoinedTopics(), QStringList{QStringLiteral("realtime:note-changes")});
}

TEST_F(Realtime, ARenewedTokenGoesToTheJoinedChannelsAndASignOutEndsThemAndTheConnection)
{
    signIn(jane);
    QPointer<RealtimeChannel> channel = noteChannel();
    value(subscribe(channel));

    // Signing in again as the same user installs a fresh session, and the client sends the new
    // token to each joined channel in an access_token frame instead of rejoining.
    const BackendSession renewed = signIn(jane);
    ASSERT_TRUE(awaitFrames(QStringLiteral("access_token"), 1));
    const auto update = backend.realtimeFrames(QStringLiteral("access_token"))[0];
    EXPECT_EQ(update.payload.value(QStringLiteral("access_token")).toString(), renewed.accessToken);
    EXPECT_EQ(update.topic, QStringLiteral("realtime:note-changes"));

    // Clearing the session ends everything synchronously: status and channels change before any
    // spin of the event loop, and only the socket close needs waiting.
    client.setSession(std::nullopt);
    EXPECT_EQ(realtime.status(), RealtimeClient::Status::Disconnected);
    EXPECT_TRUE(isOver(channel));
    EXPECT_TRUE(realtime.channels().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return backend.realtimeConnectionCount() == 0; }));
}

TEST_F(Realtime, AnotherPersonSigningInEndsTheChannelsJoinedAsThePreviousOne)
{
    signIn(jane);
    QPointer<RealtimeChannel> channel = noteChannel();
    value(subscribe(channel));
    // A different user's session ends jane's channels instead of giving them omar's token, so no
    // access_token frame is sent.
    signIn(omar);
    EXPECT_TRUE(isOver(channel));
    EXPECT_EQ(realtime.status(), RealtimeClient::Status::Disconnected);
    EXPECT_EQ(framesOf(QStringLiteral("access_token")), 0);
}

TEST_F(Realtime, TheDoubleRefusesAForgedTokenAndAnUnknownTable)
{
    BackendSession forged = signIn(jane);
    // A signed token with one character appended no longer verifies, and the double refuses the
    // join with "Invalid token".
    forged.accessToken = backend.signToken({{QStringLiteral("sub"), uuidStringLower(jane.id)}}) + QStringLiteral("x");
    client.setSession(forged);
    EXPECT_EQ(error(subscribe(noteChannel())).message, QStringLiteral("Invalid token"));

    signIn(jane);
    RealtimeChannel *unknown = realtime.channel(QStringLiteral("other"));
    unknown->onPostgresChanges(RealtimeChannel::ChangeEvent::Insert, QStringLiteral("public"),
                               QStringLiteral("missing"));
    // A subscription to a table the double does not have is refused as well.
    EXPECT_EQ(error(subscribe(unknown)).kind, BackendError::Kind::ChannelRefused);
}

TEST_F(Realtime, AnUnreachableServiceFailsTheSubscriptionAndIsTriedWithAGrowingWaitWithoutGivingUp)
{
    signIn(jane);
    // With the listener stopped, the socket upgrade fails, which subscribe reports as a network
    // error rather than a refusal.
    backend.http().stopListening();
    RealtimeChannel *channel = noteChannel();
    EXPECT_EQ(error(subscribe(channel)).kind, BackendError::Kind::Network);

    // The attempts after the first: 7 s, then the wait doubles up to a minute.
    const QDateTime start = clock.now();
    QList<double> attempts;
    // Records when each reconnect attempt starts, in seconds after the first failure.
    QObject::connect(&realtime, &RealtimeClient::statusChanged, [&] {
        if (realtime.status() == RealtimeClient::Status::Connecting)
            attempts.append(double(start.msecsTo(clock.now())) / 1000);
    });
    // Ten minutes in one-second steps; each step waits until any attempt it started has failed
    // again.
    for (int second = 0; second < 600; ++second) {
        scheduler.advance(1);
        ASSERT_TRUE(spinUntil([&] { return realtime.status() == RealtimeClient::Status::Disconnected; }));
    }
    QList<double> waits;
    for (qsizetype i = 0; i < attempts.size(); ++i)
        waits.append(attempts[i] - (i == 0 ? 0 : attempts[i - 1]));
    // The wait starts at 7 s and doubles, and 112 is capped to 60. Attempts land at 7, 21, 49 and
    // 105, then every 60 s up to 585: twelve in 600 s, with the next due at 645.
    EXPECT_EQ(waits, (QList<double>{7, 14, 28, 56, 60, 60, 60, 60, 60, 60, 60, 60})) << "ten minutes, still trying";
    EXPECT_EQ(scheduler.pendingCount(), 1) << "the next attempt waits";
    EXPECT_EQ(channel->state(), RealtimeChannel::State::Errored);

    // A new subscription tries again at once.
    ASSERT_TRUE(backend.http().listen());
    // A new subscription does not wait for the pending backoff and connects at once.
    value(subscribe(channel));
    EXPECT_EQ(channel->state(), RealtimeChannel::State::Joined);
}

TEST_F(Realtime, AfterAnOutageOfTwoMinutesTheChannelJoinsAgainOnItsOwnAndSoonerWhenTheBackendAnswers)
{
    signIn(jane);
    RealtimeChannel *channel = noteChannel();
    QList<QJsonObject> changes;
    QObject::connect(channel, &RealtimeChannel::postgresChange,
                     [&](const QJsonObject &change) { changes.append(change); });
    value(subscribe(channel));

    struct Case
    {
        const char *name;
        bool restCallAfterOutage; // another call reaches the backend once it is back
        double rejoinedAt;        // seconds after the drop
    };
    const Case cases[] = {
        {"waits out the backoff", false, 165}, // attempts at 7, 21, 49, 105, 165
        {"the backend's answer cuts the wait short", true, 120},
    };
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime start = clock.now();
        const auto elapsed = [&] { return double(start.msecsTo(clock.now())) / 1000; };
        // Connecting is the only in-between status; the loops wait it out so that each attempt has
        // failed or succeeded before time moves on.
        const auto settled = [&] { return realtime.status() != RealtimeClient::Status::Connecting; };
        backend.http().stopListening();
        backend.dropRealtimeConnections();
        // Both steps are needed: dropping the sockets starts the reconnect cycle, and the stopped
        // listener makes every attempt in it fail.
        ASSERT_TRUE(spinUntil([&] { return realtime.status() == RealtimeClient::Status::Disconnected; }));
        for (int second = 0; second < 120; ++second) {
            scheduler.advance(1);
            ASSERT_TRUE(spinUntil(settled));
        }
        ASSERT_TRUE(backend.http().listen());
        // A REST call that reaches the backend shows it is back, and the client then reconnects at
        // once, so the rejoin lands at 120 s instead of 165 s.
        if (c.restCallAfterOutage)
            value(execute(RestQuery(QStringLiteral("notes")).select(QStringLiteral("*"))));
        // Time only moves while the client is not connected, so elapsed stops at the exact second
        // of the successful attempt.
        for (int second = 0; second < 300; ++second) {
            ASSERT_TRUE(spinUntil(settled));
            if (realtime.status() == RealtimeClient::Status::Connected)
                break;
            scheduler.advance(1);
        }
        ASSERT_TRUE(spinUntil([&] { return channel->state() == RealtimeChannel::State::Joined; }));
        // The comparison can be exact because every reconnect falls on a whole second of scheduler
        // time.
        EXPECT_EQ(elapsed(), c.rejoinedAt);

        // Changes arrive again.
        ++row;
        // row gives each case a new note id, and the total number of changes received grows by one
        // per case.
        backend.putRows(QStringLiteral("notes"), {note(QStringLiteral("jane-%1").arg(row), jane.id)});
        EXPECT_TRUE(spinUntil([&] { return changes.size() == row; }));
    }
}
