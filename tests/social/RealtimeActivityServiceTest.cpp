/*
 * Exercises the realtime activity service against a backend double. Engine and tracker changes
 * become upserts of the signed-in user's user_activity row, and deep-focus and saved-session
 * events become activity_feed rows. Friends' rows are read back into a map keyed by user id. Each
 * test sets the fixture's engine, tracker, friend and place objects, starts the service or calls
 * its methods, and drains the event loop before counting requests or reading rows. Later tests
 * hold and release HTTP answers to check write ordering, coalescing, and that nothing is applied
 * after stop.
 */
#include "ActivityFixture.h"

#include "engine/FocusSession.h"
#include "platform/NotificationNames.h"

#include <QTimeZone>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Adds helpers to the activity fixture: they set engine and tracker state directly, build and post
// a saved session, and look up one friend's entry in the service's map.
class LiveActivity : public ActivityFixture
{
protected:
    // A running session at the given level with Xcode in front, 125.7 seconds on its clock.
    void runSession(FocusLevel level = FocusLevel::warmUp)
    {
        tracker.setCurrentApp(app(QStringLiteral("Xcode"), AppCategory::coding));
        engine.setEffectiveDisplay(QStringLiteral("Xcode"), AppCategory::coding);
        // The start time is 125 seconds before the fixture clock, matching the whole seconds of
        // the clock set next.
        engine.setSessionStartTime(addSeconds(clock.now(), -125));
        setSessionClock(125.7);
        // The level is set while no session is active, which writes nothing, so the activation
        // below causes the single write the first test counts.
        engine.setFocusLevel(level);
        engine.setSessionActive(true);
    }

    // The session's clock (its elapsed seconds); its weighted active seconds fall
    // behind it, as they do while half-weight categories are in front.
    void setSessionClock(double seconds)
    {
        engine.setElapsedSeconds(seconds);
        // Active seconds are the clock divided by 1.5. For example, 125.7 gives about 83.8, so a
        // row showing 125 shows the status carries elapsed seconds rather than active ones.
        engine.setActiveSeconds(seconds / 1.5);
    }

    // A finished 1500-second session ending now that reached deep3 after 300 seconds. The
    // completed-event test expects deep_seconds 1200, which is the 1500 active seconds less those
    // 300.
    FocusSession savedSession()
    {
        FocusSession session;
        session.id = newUuid();
        session.startTime = addSeconds(clock.now(), -1500);
        session.endTime = clock.now();
        session.activeDuration = 1500;
        session.timeToDeep1 = 300;
        session.maxLevel = FocusLevel::deep3;
        session.primaryCategory = AppCategory::coding;
        session.primaryApp = QStringLiteral("Xcode");
        session.finalPlaceName = QStringLiteral("Office");
        return session;
    }

    void saveSession(const FocusSession &session)
    {
        // Posts the session wrapped in a QVariant on the notification the service observes, as a
        // save would.
        notifications.post(notifications::kSessionSaved, QVariant::fromValue(session));
    }

    std::optional<FriendLiveActivity> activityOf(const QUuid &user)
    {
        // Looks the user up without inserting, so a friend with no entry yields nullopt rather
        // than a default entry.
        const auto it = service.friendActivities().constFind(user);
        if (it == service.friendActivities().constEnd())
            return std::nullopt;
        return *it;
    }
};

} // namespace

TEST_F(LiveActivity, ASessionStartWritesFocusingWithTheAppTheSessionAndTheLevel)
{
    // Starting with no session active must leave the status row untouched.
    startAndSettle();
    EXPECT_EQ(activityWrites(), 0) << "no session, no write";

    runSession();
    drain();
    ASSERT_EQ(activityWrites(), 1);
    const QJsonObject row = myActivityRow();
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("focusing"));
    EXPECT_EQ(row.value(QStringLiteral("current_app")).toString(), QStringLiteral("Xcode"));
    EXPECT_EQ(row.value(QStringLiteral("current_category")).toString(), QStringLiteral("Coding"));
    // The start time is sent as UTC text with milliseconds, 125 seconds before the fixture clock.
    EXPECT_EQ(row.value(QStringLiteral("session_start_time")).toString(), QStringLiteral("2026-03-10T08:57:55.000Z"));
    // The 125.7 seconds on the clock are truncated to 125, not rounded up.
    EXPECT_EQ(row.value(QStringLiteral("elapsed_seconds")).toInt(), 125);
    // warmUp is sent as 1; the checks below show deep1 as 2, and the deep3 tests show 4.
    EXPECT_EQ(row.value(QStringLiteral("focus_level")).toInt(), 1);
    EXPECT_TRUE(row.value(QStringLiteral("location")).isNull()) << "sharing is off";
    const HttpRequest write = requests("POST", "/rest/v1/user_activity").front();
    // The upsert merges into an existing row and asks for no body in the answer.
    EXPECT_EQ(write.header("Prefer"), "resolution=merge-duplicates,return=minimal");
    EXPECT_FALSE(write.queryValue(QStringLiteral("on_conflict"))) << "the table's key decides";

    // A level change writes again; the same level assigned again does not.
    setSessionClock(1500);
    engine.setFocusLevel(FocusLevel::deep1);
    // Assigning the same level a second time must not add a write, so the count below is 2, not 3.
    engine.setFocusLevel(FocusLevel::deep1);
    drain();
    EXPECT_EQ(activityWrites(), 2);
    EXPECT_EQ(myActivityRow().value(QStringLiteral("focus_level")).toInt(), 2);
    EXPECT_EQ(myActivityRow().value(QStringLiteral("elapsed_seconds")).toInt(), 1500);
}

// Friends see the application the tracker has in front (the program's own window,
// a browser rather than its site, nothing) and the session's clock, whatever the
// engine counts the time for.
TEST_F(LiveActivity, FocusingCarriesTheApplicationInFrontAndTheSessionsClock)
{
    // Each case sets what the tracker has in front and what the engine counts the time for, then
    // gives the app and category friends should see.
    struct Case
    {
        const char *label;
        std::optional<TrackedApp> inFront;
        std::optional<QString> countedFor; // what the engine counts the time for
        AppCategory countedCategory;
        // Whether the engine reports the program's own window in front; that window is still named
        // in the row.
        bool inTamlo;
        std::optional<QString> app; // null in the row when absent
        std::optional<QString> category;
    };
    const Case cases[] = {
        {"the program's own window", app(QStringLiteral("Tamlo"), AppCategory::tamlo), QStringLiteral("Xcode"),
         AppCategory::coding, true, QStringLiteral("Tamlo"), QStringLiteral("Tamlo")},
        {"a browser on a site", app(QStringLiteral("Firefox"), AppCategory::admin), QStringLiteral("github.com"),
         AppCategory::coding, false, QStringLiteral("Firefox"), QStringLiteral("Admin")},
        {"nothing in front", std::nullopt, QStringLiteral("Xcode"), AppCategory::coding, false, std::nullopt,
         std::nullopt},
    };
    startAndSettle();
    runSession();
    drain();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        tracker.setCurrentApp(c.inFront);
        engine.setEffectiveDisplay(c.countedFor, c.countedCategory);
        engine.setInTamlo(c.inTamlo);
        // Calls the broadcast directly and waits for its completion callback, so the row read next
        // reflects this case alone.
        await([&](auto done) { service.broadcastStatus(ActivityStatus::focusing, done); });
        const QJsonObject row = myActivityRow();
        const auto text = [&row](const char *key) -> std::optional<QString> {
            const QJsonValue value = row.value(QString::fromLatin1(key));
            // Maps a JSON null to nullopt so that an absent app or category compares equal to the
            // case's expectation.
            return value.isNull() ? std::nullopt : std::optional(value.toString());
        };
        EXPECT_EQ(text("current_app"), c.app);
        EXPECT_EQ(text("current_category"), c.category);
        // The clock stays at 125 in every case because nothing here changes it, whatever the
        // engine counts the time for.
        EXPECT_EQ(row.value(QStringLiteral("elapsed_seconds")).toInt(), 125);
    }
}

TEST_F(LiveActivity, ALevelChangeWithoutASessionWritesNothing)
{
    startAndSettle();
    // Two level changes while no session is active; neither may produce a status write or a feed
    // event.
    engine.setFocusLevel(FocusLevel::deep2);
    engine.setFocusLevel(FocusLevel::deep3);
    drain();
    EXPECT_EQ(activityWrites(), 0);
    EXPECT_TRUE(backend.rows(QStringLiteral("activity_feed")).isEmpty());
}

TEST_F(LiveActivity, Deep3WritesTheDeepFocusEventOncePerSession)
{
    startAndSettle();
    runSession();
    // 2754.9 seconds on the clock must appear as 2754 in the event's payload.
    setSessionClock(2754.9);
    engine.setFocusLevel(FocusLevel::deep3);
    // Leaving deep3 and coming back within the same session must not emit again; the per-session
    // flag checked below guards this.
    engine.setFocusLevel(FocusLevel::deep2);
    engine.setFocusLevel(FocusLevel::deep3);
    drain();
    const auto events = feedRows(RealtimeActivityService::kDeepFocusAchieved);
    ASSERT_EQ(events.size(), 1);
    // The event's actor is the signed-in user of the fixture.
    EXPECT_EQ(events[0].value(QStringLiteral("actor_user_id")).toString(), uuidString(jane.id));
    EXPECT_EQ(events[0].value(QStringLiteral("payload")).toObject(),
              (QJsonObject{{QStringLiteral("focus_level"), QStringLiteral("deep3")},
                           {QStringLiteral("elapsed_seconds"), 2754}}));
    EXPECT_TRUE(service.hasEmittedDeepFocusThisSession());

    // A new session clears the flag.
    engine.setSessionActive(false);
    // Lowering the level between sessions makes the new session reach deep3 by a fresh transition,
    // which emits once more after the flag is cleared.
    engine.setFocusLevel(FocusLevel::warmUp);
    engine.setSessionActive(true);
    engine.setFocusLevel(FocusLevel::deep3);
    drain();
    EXPECT_EQ(feedRows(RealtimeActivityService::kDeepFocusAchieved).size(), 2);
}

// Mended fault: both observers wrote the same "focusing" row a millisecond apart.
TEST_F(LiveActivity, StartingDuringADeep3SessionWritesFocusingOnceAndTheEventAgain)
{
    // The session is already at deep3, and the event is marked as sent, before the service starts,
    // so start has to take up the existing state.
    runSession(FocusLevel::deep3);
    service.setHasEmittedDeepFocusThisSession(true);
    // Start makes both the session observer and the level observer request a status write; the two
    // requests must coalesce into one.
    startAndSettle();
    EXPECT_EQ(activityWrites(), 1) << "the two observers' requests make one write";
    EXPECT_EQ(myActivityRow().value(QStringLiteral("focus_level")).toInt(), 4);
    // Start writes the event even though the flag was set above, giving exactly one feed row.
    EXPECT_EQ(feedRows(RealtimeActivityService::kDeepFocusAchieved).size(), 1);

    // Later changes write again, each on its own.
    engine.setFocusLevel(FocusLevel::deep2);
    // After start has settled, each level change writes on its own again.
    drain();
    EXPECT_EQ(activityWrites(), 2);
}

TEST_F(LiveActivity, ASavedSessionWritesIdleThenTheCompletedEvent)
{
    // Sharing is on, so the payload's location is taken from the saved session's place name.
    friends.setShareLocation(true);
    startAndSettle();
    runSession(FocusLevel::deep3);
    drain();
    // Clears earlier requests so that only the writes caused by the save are ordered below.
    backend.http().clearRequests();

    engine.setSessionActive(false);
    // A notification whose value is not a FocusSession must be ignored; the single completed row
    // below shows it wrote nothing.
    notifications.post(notifications::kSessionSaved, QVariant(QStringLiteral("not a session")));
    saveSession(savedSession());
    drain();

    QStringList writes;
    for (const HttpRequest &request : backend.requests()) {
        if (request.method == "POST")
            writes.append(QString::fromLatin1(request.path));
    }
    // The idle status write must reach the backend before the feed write.
    EXPECT_EQ(writes,
              (QStringList{QStringLiteral("/rest/v1/user_activity"), QStringLiteral("/rest/v1/activity_feed")}));
    const auto completed = feedRows(RealtimeActivityService::kSessionCompleted);
    ASSERT_EQ(completed.size(), 1);
    const QJsonObject payload = completed[0].value(QStringLiteral("payload")).toObject();
    // deep_seconds 1200 is the 1500 active seconds less the 300 before deep1, and focus_level 4 is
    // deep3.
    EXPECT_EQ(payload, (QJsonObject{{QStringLiteral("active_duration"), 1500},
                                    {QStringLiteral("deep_seconds"), 1200},
                                    {QStringLiteral("primary_category"), QStringLiteral("Coding")},
                                    {QStringLiteral("primary_app"), QStringLiteral("Xcode")},
                                    {QStringLiteral("location"), QStringLiteral("Office")},
                                    {QStringLiteral("focus_level"), 4}}));

    const QJsonObject row = myActivityRow();
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("idle"));
    // Idle resets both the clock and the level to zero in the row.
    EXPECT_EQ(row.value(QStringLiteral("elapsed_seconds")).toInt(), 0);
    EXPECT_EQ(row.value(QStringLiteral("focus_level")).toInt(), 0);
}

// Mended fault: the upsert merges into the row, so left-out fields kept the last
// focusing values for friends to read.
TEST_F(LiveActivity, IdleAndOfflineWritesClearTheAppTheCategoryTheStartAndThePlace)
{
    friends.setShareLocation(true);
    places.setCurrentPlaceName(QStringLiteral("Office"));
    const QUuid group = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
    // The existing row carries a group session id, and the status writes must leave that column as
    // the backend holds it instead of nulling it.
    putActivity(jane.id, QStringLiteral("idle"), 0, {{QStringLiteral("group_session_id"), uuidStringLower(group)}});
    startAndSettle();
    runSession();
    drain();
    ASSERT_EQ(myActivityRow().value(QStringLiteral("location")).toString(), QStringLiteral("Office"));
    ASSERT_EQ(myActivityRow().value(QStringLiteral("current_app")).toString(), QStringLiteral("Xcode"));

    // Idle has to send explicit nulls, because a merge upsert keeps any field that is left out.
    await([&](auto done) { service.broadcastStatus(ActivityStatus::idle, done); });
    QJsonObject row = myActivityRow();
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("idle"));
    for (const char *key : {"current_app", "current_category", "session_start_time", "location"})
        EXPECT_TRUE(row.value(QString::fromLatin1(key)).isNull()) << key;
    EXPECT_EQ(parseUuid(row.value(QStringLiteral("group_session_id")).toString()), group) << "the backend's column";

    // Goes back to focusing first so that the offline write has focusing values to clear.
    await([&](auto done) { service.broadcastStatus(ActivityStatus::focusing, done); });
    await([&](auto done) { service.broadcastOffline(done); });
    row = myActivityRow();
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("offline"));
    for (const char *key : {"current_app", "current_category", "session_start_time", "location"})
        EXPECT_TRUE(row.value(QString::fromLatin1(key)).isNull()) << key;
    EXPECT_EQ(parseUuid(row.value(QStringLiteral("group_session_id")).toString()), group);
}

// Mended fault: turning sharing off left the place visible until the next write.
TEST_F(LiveActivity, TurningLocationSharingOffRewritesTheStatusAtOnceWithoutThePlace)
{
    friends.setShareLocation(true);
    places.setCurrentPlaceName(QStringLiteral("Office"));
    startAndSettle();
    runSession();
    drain();
    ASSERT_EQ(myActivityRow().value(QStringLiteral("location")).toString(), QStringLiteral("Office"));
    const int writes = activityWrites();

    // Setting sharing to its current value must not trigger a rewrite.
    friends.setShareLocation(true); // the same choice again: nothing
    drain();
    EXPECT_EQ(activityWrites(), writes);

    // Turning sharing off rewrites the current status at once, without the place.
    friends.setShareLocation(false);
    drain();
    EXPECT_EQ(activityWrites(), writes + 1);
    EXPECT_TRUE(myActivityRow().value(QStringLiteral("location")).isNull());
    EXPECT_EQ(myActivityRow().value(QStringLiteral("status")).toString(), QStringLiteral("focusing"));

    // Without a session the rewrite is idle.
    friends.setShareLocation(true);
    // With the session ended before sharing is turned off, the rewrite reports idle rather than
    // focusing.
    engine.setSessionActive(false);
    friends.setShareLocation(false);
    drain();
    EXPECT_EQ(myActivityRow().value(QStringLiteral("status")).toString(), QStringLiteral("idle"));
}

// sharedLocationName gives the place name only for focusing, with sharing on, a friend service
// passed and a place manager set; each other case below yields nullopt.
TEST_F(LiveActivity, ThePlaceGoesOnlyWithFocusingAndOnlyWhenShared)
{
    places.setCurrentPlaceName(QStringLiteral("Office"));
    EXPECT_FALSE(service.sharedLocationName(&friends, ActivityStatus::focusing));
    friends.setShareLocation(true);
    EXPECT_EQ(service.sharedLocationName(&friends, ActivityStatus::focusing), QStringLiteral("Office"));
    EXPECT_FALSE(service.sharedLocationName(&friends, ActivityStatus::idle));
    EXPECT_FALSE(service.sharedLocationName(nullptr, ActivityStatus::focusing));
    // Removing the place manager alone is enough to withhold the place.
    service.setLocationCategorizationManager(nullptr);
    EXPECT_FALSE(service.sharedLocationName(&friends, ActivityStatus::focusing));
}

TEST_F(LiveActivity, StatusWritesNeedAClientAPersonWithAUuidAndTheFriendService)
{
    // Applies one change, which stays in effect for the later calls, tries an idle broadcast and
    // returns the running write count. The count must stay 0 until everything is present.
    const auto writesWith = [&](auto change) {
        change();
        await([&](auto done) { service.broadcastStatus(ActivityStatus::idle, done); });
        return activityWrites();
    };
    // A user id that does not parse as a UUID blocks the write.
    EXPECT_EQ(writesWith([&] { account.userId = QStringLiteral("not-a-uuid"); }), 0);
    EXPECT_EQ(writesWith([&] { account.userId.reset(); }), 0);
    EXPECT_EQ(writesWith([&] {
                  account.userId = uuidString(jane.id);
                  service.setFriendService(nullptr);
              }),
              0);
    EXPECT_EQ(writesWith([&] {
                  service.setFriendService(&friends);
                  account.client = nullptr;
              }),
              0);
    // Restores the client; offline is then written without any status broadcast having succeeded
    // before.
    account.client = &client;
    await([&](auto done) { service.broadcastOffline(done); });
    EXPECT_EQ(activityWrites(), 1) << "offline needs no friend service";
}

TEST_F(LiveActivity, WhileFocusingTheStatusIsResentEvery60SecondsAndFriendsAreReadEvery30)
{
    // Without the channel, so that the person's own writes cause no reads here.
    backend.setRealtimeJoinError(QStringLiteral("unavailable"));
    service.start();
    drain();
    runSession();
    drain();
    // Reads made during start are taken as the baseline.
    const int reads = activityReads();
    ASSERT_EQ(activityWrites(), 1);

    // At 30 seconds only the friends read is due.
    scheduler.advance(30);
    drain();
    EXPECT_EQ(activityReads(), reads + 1);
    EXPECT_EQ(activityWrites(), 1);
    // At 60 seconds the status is re-sent and a second read happens.
    scheduler.advance(30);
    drain();
    EXPECT_EQ(activityWrites(), 2);
    EXPECT_EQ(activityReads(), reads + 2);

    // Ending the session stops the re-send without writing, while reads go on at one per 30
    // seconds; four more ticks give reads + 6.
    engine.setSessionActive(false);
    // Each read answers before the next is due (a tick skips while one is out).
    for (int i = 0; i < 4; ++i) {
        scheduler.advance(30);
        drain();
    }
    EXPECT_EQ(activityWrites(), 2) << "the re-send stops with the session";
    EXPECT_EQ(activityReads(), reads + 6);
}

TEST_F(LiveActivity, AFriendsRowOlderThan180SecondsReadsAsOffline)
{
    // A second friend whose row is 181 seconds old, one past the 180-second limit; the first
    // friend's row is 179 seconds old and stays fresh.
    const BackendDouble::User mia{QUuid::fromString(QStringLiteral("9e8d7c6b-5a49-4838-a726-15f4e3d2c1b0")), QString()};
    addProfile(backend, mia.id, QStringLiteral("Mia"));
    addFriendship(backend, jane.id, mia.id);
    friends.setFriends({FriendProfile{omar.id, QStringLiteral("Omar"), QString(), std::nullopt},
                        FriendProfile{mia.id, QStringLiteral("Mia"), QString(), std::nullopt}});
    putActivity(omar.id, QStringLiteral("focusing"), 179);
    putActivity(mia.id, QStringLiteral("focusing"), 181);

    await([&](auto done) { service.fetchFriendActivities(done); });
    const auto fresh = activityOf(omar.id);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->status, ActivityStatus::focusing);
    EXPECT_EQ(fresh->displayName, QStringLiteral("Omar"));
    // The activity text joins category, app and whole minutes with a middle dot.
    EXPECT_EQ(fresh->activityText(), QStringLiteral("Coding in Mail \u00B7 10m"));
    EXPECT_EQ(fresh->location, QStringLiteral("Library"));
    EXPECT_EQ(fresh->focusLevel, FocusLevel::deep2);

    const auto stale = activityOf(mia.id);
    ASSERT_TRUE(stale);
    // The expected value is a default entry with only id, name and update time filled in, so no
    // other field may carry over from the stale row.
    FriendLiveActivity expected;
    expected.userId = mia.id;
    expected.displayName = QStringLiteral("Mia");
    expected.updatedAt = addSeconds(clock.now(), -181);
    EXPECT_EQ(*stale, expected) << "offline with name and update time only";

    // The read asks for all friends in one in() filter, in the order of the friend list.
    const auto query = requests("GET", "/rest/v1/user_activity").back();
    EXPECT_EQ(query.queryValue(QStringLiteral("user_id")),
              QStringLiteral("in.(%1,%2)").arg(uuidString(omar.id), uuidString(mia.id)));
}

TEST_F(LiveActivity, UnknownTextsReadAsOfflineAndIdleAndAStrangersNameIsUser)
{
    // An unknown status text and an out-of-range level fall back to offline and idle instead of
    // failing the row.
    putActivity(omar.id, QStringLiteral("napping"), 10, {{QStringLiteral("focus_level"), 9}});
    await([&](auto done) { service.fetchFriendActivities(done); });
    ASSERT_TRUE(activityOf(omar.id));
    EXPECT_EQ(activityOf(omar.id)->status, ActivityStatus::offline);
    EXPECT_EQ(activityOf(omar.id)->focusLevel, FocusLevel::idle);

    // Removed from the list: the entry stays, and the row (still readable) is "User".
    friends.setFriends({FriendProfile{lena.id, QStringLiteral("Lena"), QString(), std::nullopt}});
    // The new friend's friendship is added on the backend so that the read returns that friend's
    // row.
    addFriendship(backend, jane.id, lena.id);
    putActivity(lena.id, QStringLiteral("idle"), 5);
    await([&](auto done) { service.fetchFriendActivities(done); });
    // The removed friend's entry is kept after the read.
    EXPECT_TRUE(activityOf(omar.id));
    EXPECT_EQ(activityOf(lena.id)->displayName, QStringLiteral("Lena"));

    friends.setFriends({});
    await([&](auto done) { service.fetchFriendActivities(done); });
    // An empty friend list clears every entry.
    EXPECT_TRUE(service.friendActivities().isEmpty());
}

TEST_F(LiveActivity, AFailedReadKeepsTheFriendsAsTheyWere)
{
    putActivity(omar.id, QStringLiteral("idle"), 10);
    await([&](auto done) { service.fetchFriendActivities(done); });
    ASSERT_EQ(service.friendActivities().size(), 1);
    // The next read answers 500; the map must keep the idle entry, not the focusing row written
    // after it.
    backend.http().failNext("GET", "/rest/v1/user_activity", HttpResponse::json(500, QJsonObject()));
    putActivity(omar.id, QStringLiteral("focusing"), 0);
    await([&](auto done) { service.fetchFriendActivities(done); });
    EXPECT_EQ(activityOf(omar.id)->status, ActivityStatus::idle);
    // A 200 reply whose only row has nothing but a user id cannot be parsed, and the whole reply
    // is dropped.
    backend.http().failNext(
        "GET", "/rest/v1/user_activity",
        HttpResponse::json(200, QJsonArray{QJsonObject{{QStringLiteral("user_id"), uuidStringLower(omar.id)}}}));
    await([&](auto done) { service.fetchFriendActivities(done); });
    EXPECT_EQ(activityOf(omar.id)->status, ActivityStatus::idle) << "one bad row fails the reply";
}

TEST_F(LiveActivity, ARealtimeChangeOfAFriendsRowCausesExactlyOneRefetch)
{
    startAndSettle();
    const int reads = activityReads();

    // Omar writes his own row with his own session.
    BackendClient omarClient{backend.url(), backend.anonKey(), clock};
    omarClient.setSession(BackendSession::fromReply(backend.issueSession(omar), clock.now()));
    const auto omarWrites = [&](const QString &status) {
        bool written = false;
        // The context object scopes the callback to this lambda's lifetime.
        QObject context;
        omarClient.execute(RestQuery(QStringLiteral("user_activity"))
                               .upsert(QJsonObject{{QStringLiteral("user_id"), uuidString(omar.id)},
                                                   {QStringLiteral("status"), status},
                                                   {QStringLiteral("elapsed_seconds"), 5},
                                                   {QStringLiteral("focus_level"), 1}}),
                           &context, [&](const BackendResult<QJsonValue> &result) { written = !isError(result); });
        ASSERT_TRUE(spinUntil([&] { return written; }));
    };
    omarWrites(QStringLiteral("focusing"));
    // The change must cause a read; the drain afterwards checks that it causes no second one.
    ASSERT_TRUE(spinUntil([&] { return activityReads() == reads + 1; }));
    drain();
    EXPECT_EQ(activityReads(), reads + 1);
    EXPECT_EQ(activityOf(omar.id)->status, ActivityStatus::focusing);

    // A stranger's row is not the double's to send to Jane; Omar's next change is.
    backend.putRows(QStringLiteral("user_activity"),
                    {QJsonObject{{QStringLiteral("user_id"), uuidStringLower(lena.id)},
                                 {QStringLiteral("status"), QStringLiteral("focusing")},
                                 {QStringLiteral("elapsed_seconds"), 1},
                                 {QStringLiteral("focus_level"), 1},
                                 {QStringLiteral("updated_at"), backendTimestampText(clock.now())}}});
    // The stranger's row was placed directly, so the only change delivered is the friend's idle
    // write, giving exactly one more read.
    omarWrites(QStringLiteral("idle"));
    ASSERT_TRUE(spinUntil([&] { return activityReads() == reads + 2; }));
    drain();
    EXPECT_EQ(activityReads(), reads + 2);
    EXPECT_EQ(activityOf(omar.id)->status, ActivityStatus::idle);
}

TEST_F(LiveActivity, StopAndStartLeaveExactlyOneChannelAndStopLeavesNone)
{
    startAndSettle();
    QPointer<RealtimeChannel> first = service.realtimeChannel();
    // After start exactly one topic is joined.
    ASSERT_EQ(backend.realtimeJoinedTopics(), QStringList{QStringLiteral("realtime:user-activity-changes")});

    // An account switch: stop and start right away, before anything has been answered.
    service.stop();
    // Restarts at once, before any join has been answered.
    service.start();
    QPointer<RealtimeChannel> second = service.realtimeChannel();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    ASSERT_TRUE(spinUntil([&] { return second && second->state() == RealtimeChannel::State::Joined; }));
    drain();
    // The first channel is either deleted, which nulls the QPointer, or ended.
    EXPECT_TRUE(first.isNull() || first->isEnded());
    EXPECT_EQ(backend.realtimeJoinedTopics(), QStringList{QStringLiteral("realtime:user-activity-changes")});

    // A start without a stop replaces its channel too.
    service.start();
    // A second start with no stop in between must also release the previous channel.
    QPointer<RealtimeChannel> third = service.realtimeChannel();
    ASSERT_TRUE(spinUntil([&] { return third && third->state() == RealtimeChannel::State::Joined; }));
    EXPECT_TRUE(spinUntil([&] { return second.isNull(); }));
    EXPECT_EQ(backend.realtimeJoinedTopics(), QStringList{QStringLiteral("realtime:user-activity-changes")});

    service.stop();
    // Stop clears the channel pointer at once; the close reaches the backend asynchronously.
    EXPECT_FALSE(service.realtimeChannel());
    EXPECT_TRUE(spinUntil([&] { return third.isNull() && backend.realtimeConnectionCount() == 0; }));
    EXPECT_TRUE(backend.realtimeJoinedTopics().isEmpty());
    // The shared realtime client for this backend client ends disconnected once no channel
    // remains.
    EXPECT_EQ(RealtimeClient::of(client, scheduler).status(), RealtimeClient::Status::Disconnected);
}

TEST_F(LiveActivity, AStopBeforeTheJoinIsAnsweredStillEndsTheChannel)
{
    // The double never answers joins, so the channel is still joining when stop arrives.
    backend.setRealtimeIgnoresJoins(true);
    service.start();
    QPointer<RealtimeChannel> channel = service.realtimeChannel();
    ASSERT_TRUE(spinUntil([&] { return !backend.realtimeFrames(QStringLiteral("phx_join")).isEmpty(); }));
    service.stop();
    EXPECT_TRUE(spinUntil([&] { return channel.isNull(); }));
    // Advancing the scheduler gives any rejoin timer the chance to fire; a single join frame shows
    // none did.
    scheduler.advance(60);
    drain();
    EXPECT_EQ(backend.realtimeFrames(QStringLiteral("phx_join")).size(), 1) << "no rejoin after the stop";
}

// Mended fault: replies to calls made before a stop (a sign-out, an account switch)
// were applied afterwards.
TEST_F(LiveActivity, RepliesArrivingAfterStopAreDropped)
{
    putActivity(omar.id, QStringLiteral("focusing"), 0);
    putFeedItem(omar.id, QStringLiteral("session_completed"), 60);
    startAndSettle();
    // Empties the maps that start filled, so any entry below could only come from a late reply.
    service.setFriendActivities({});
    service.setRecentFeedItems({});

    int published = 0;
    QObject::connect(&service, &RealtimeActivityService::friendActivitiesChanged, [&] { ++published; });
    QObject::connect(&service, &RealtimeActivityService::recentFeedItemsChanged, [&] { ++published; });
    // Holds answers until release, so both requests are in flight when stop is called.
    backend.http().hold();
    int finished = 0;
    service.fetchFriendActivities([&] { ++finished; });
    service.fetchFeed([&] { ++finished; });
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() >= 2; }));
    service.stop();
    backend.http().release();
    // Completion callbacks still run after stop, but their results are neither stored nor
    // signalled.
    ASSERT_TRUE(spinUntil([&] { return finished == 2; }));
    drain();
    EXPECT_EQ(published, 0);
    EXPECT_TRUE(service.friendActivities().isEmpty());
    EXPECT_TRUE(service.recentFeedItems().isEmpty());
}

TEST_F(LiveActivity, ASavedSessionWhoseIdleWriteIsAnsweredAfterStopWritesNoEvent)
{
    startAndSettle();
    backend.http().hold();
    saveSession(savedSession());
    // Held is the answer: the write itself is done, and the friends' read its change causes waits too.
    ASSERT_TRUE(spinUntil([&] { return activityWrites() == 1 && backend.http().heldCount() >= 1; }));
    service.stop();
    // Another user is signed in before the held answers arrive, so an event written now would go
    // out under the new session.
    account.userId = uuidString(omar.id); // the next person is signed in
    client.setSession(BackendSession::fromReply(backend.issueSession(omar), clock.now()));
    backend.http().release();
    drain();
    EXPECT_TRUE(feedRows(RealtimeActivityService::kSessionCompleted).isEmpty());
}

TEST_F(LiveActivity, WithoutAnEngineNothingIsObservedButFriendsAreRead)
{
    // With no engine there are no session, level or save observers; only friend reads still run.
    service.setFocusViewModel(nullptr);
    putActivity(omar.id, QStringLiteral("idle"), 0);
    startAndSettle();
    saveSession(savedSession());
    // Toggling sharing rewrites the status only when an engine is set; here it must write nothing.
    friends.setShareLocation(true);
    friends.setShareLocation(false);
    drain();
    EXPECT_EQ(activityWrites(), 0);
    EXPECT_TRUE(feedRows(RealtimeActivityService::kSessionCompleted).isEmpty());
    EXPECT_TRUE(activityOf(omar.id));
}

TEST_F(LiveActivity, AfterStopTheObserversAndTimersAreGone)
{
    startAndSettle();
    service.stop();
    // The baseline is taken after stop, so any later read would come from a timer or observer left
    // behind.
    const int reads = activityReads();
    runSession(FocusLevel::deep3);
    saveSession(savedSession());
    // 120 seconds spans both the 30-second read interval and the 60-second re-send interval twice.
    scheduler.advance(120);
    drain();
    EXPECT_EQ(activityWrites(), 0);
    EXPECT_EQ(activityReads(), reads);
    EXPECT_TRUE(backend.rows(QStringLiteral("activity_feed")).isEmpty());
}

// Mended fault: the feed carried the place to friends while sharing was off.
TEST_F(LiveActivity, TheCompletedEventLeavesThePlaceOutWhileSharingIsOff)
{
    startAndSettle();
    // Sharing is off in the fixture by default.
    ASSERT_FALSE(friends.shareLocation());
    saveSession(savedSession());
    drain();
    const auto completed = feedRows(RealtimeActivityService::kSessionCompleted);
    ASSERT_EQ(completed.size(), 1);
    // The location reads as an empty string even though the session names a place, while the other
    // fields are unchanged.
    EXPECT_EQ(completed[0].value(QStringLiteral("payload")).toObject().value(QStringLiteral("location")).toString(),
              QString());
    EXPECT_EQ(completed[0].value(QStringLiteral("payload")).toObject().value(QStringLiteral("primary_app")).toString(),
              QStringLiteral("Xcode"));
}

// Mended fault: writes on their way together reached the backend in either order,
// and friends saw "focusing" after the session had ended.
TEST_F(LiveActivity, StatusWritesGoOutOneAtATimeAndTheLastOneAskedForStays)
{
    startAndSettle();
    // Only the next status write is held, so it stays on its way while the broadcasts below are
    // asked for.
    backend.http().holdNext("POST", "/rest/v1/user_activity");
    runSession();
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));

    int finished = 0;
    // Two requests made while that write is out; neither may go out beside it.
    service.broadcastStatus(ActivityStatus::focusing, [&finished] { ++finished; });
    service.broadcastStatus(ActivityStatus::idle, [&finished] { ++finished; });
    drain();
    EXPECT_EQ(activityWrites(), 1) << "nothing goes out beside the write on its way";

    backend.http().release();
    ASSERT_TRUE(spinUntil([&finished] { return finished == 2; }));
    drain();
    // Once the held write is answered they coalesce into one write of the status asked for last,
    // idle.
    EXPECT_EQ(activityWrites(), 2) << "the waiting requests make one write";
    EXPECT_EQ(myActivityRow().value(QStringLiteral("status")).toString(), QStringLiteral("idle"));
}

// Mended fault: "offline" went out beside the last session's "idle" still on its way,
// reached the backend first, and friends saw the person online after the quit.
TEST_F(LiveActivity, OfflineFollowsTheWriteOnItsWayAndNothingGoesAfterIt)
{
    startAndSettle();
    runSession();
    drain();
    // Clears earlier requests so that the status list below starts with the save's idle.
    backend.http().clearRequests();

    // The last session's "idle" is on its way (its answer held) when the program ends.
    backend.http().holdNext("POST", "/rest/v1/user_activity");
    engine.setSessionActive(false);
    // The save sends idle, whose answer the double holds.
    saveSession(savedSession());
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    bool offlineAnswered = false;
    // Offline queues behind the held idle write and must not be sent until that write is answered.
    service.broadcastOffline([&offlineAnswered] { offlineAnswered = true; });
    // A read asked for after it arrives; "offline" has not gone beside the held write.
    service.fetchFriendActivities();
    ASSERT_TRUE(spinUntil([&] { return activityReads() >= 1; }));
    // Gives the event loop time to send anything waiting; no second write may appear.
    for (int turn = 0; turn < 5; ++turn)
        waitForEvents(20);
    EXPECT_EQ(activityWrites(), 1) << "offline waits for the answer of the write before it";

    // What is asked for after "offline" is not sent.
    int unsent = 0;
    // Requests after offline are not sent, but their callbacks still run, as the count of two
    // shows.
    service.broadcastStatus(ActivityStatus::focusing, [&unsent] { ++unsent; });
    service.writeFeedEvent(RealtimeActivityService::kDeepFocusAchieved, RealtimeActivityService::deepFocusPayload(60),
                           [&unsent] { ++unsent; });
    backend.http().release();
    ASSERT_TRUE(spinUntil([&] { return offlineAnswered && unsent == 2; }));
    drain();

    QStringList statuses;
    for (const HttpRequest &request : requests("POST", "/rest/v1/user_activity")) {
        const QJsonValue body = request.json();
        // The body may be an array of rows or a single object; the status of the first row is
        // taken.
        const QJsonObject row = body.isArray() ? body.toArray().first().toObject() : body.toObject();
        statuses << row.value(QStringLiteral("status")).toString();
    }
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("idle"), QStringLiteral("offline")}));
    EXPECT_EQ(myActivityRow().value(QStringLiteral("status")).toString(), QStringLiteral("offline"));
    // Neither the saved session's completed event nor the later deep-focus event may be written
    // after offline.
    EXPECT_TRUE(requests("POST", "/rest/v1/activity_feed").isEmpty())
        << "neither the session's event nor a later one follows offline";
}
