// Loading, polling and resetting the friend service.
#include "FriendServiceFixture.h"

#include <QJsonDocument>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Jane's identifier in the upper-case form the service puts into filters and bodies.
const QByteArray kJaneUpper = "6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14";

// The service's requests can go out in any order, so both sides are sorted before comparing.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST_F(FriendServiceTest, LoadAllFillsTheFiveValuesInTheBackendsDialect)
{
    // Created before the load to check that each list and setting is published exactly once.
    PublishedCounts counts(service);
    loadAll();

    // Each friend is built from the profile embedded in the friendship row: id, name, code and
    // status.
    EXPECT_EQ(service.friends(), (QList<FriendProfile>{{omar.id, QStringLiteral("Omar"), QStringLiteral("omar2345"),
                                                        QStringLiteral("a compiler")}}));
    ASSERT_EQ(service.pendingRequests().size(), 1);
    const FriendRequest request = service.pendingRequests().front();
    EXPECT_EQ(request.id, lenasRequest);
    EXPECT_EQ(request.senderId, lena.id);
    EXPECT_EQ(request.receiverId, jane.id);
    EXPECT_EQ(request.status, QStringLiteral("pending"));
    EXPECT_EQ(request.message, QStringLiteral("hi!"));
    EXPECT_EQ(request.createdAt, at(8, 0));
    EXPECT_EQ(request.senderDisplayName, QStringLiteral("Lena"));
    // The friend code comes from the generate_friend_code rpc.
    EXPECT_EQ(service.myFriendCode(), QStringLiteral("jane2345"));
    EXPECT_EQ(service.myBuildingStatus(), QStringLiteral("a sailing app"));
    EXPECT_TRUE(service.shareLocation());
    // One publication each; the action state is not touched.
    EXPECT_EQ(counts.friends, 1);
    EXPECT_EQ(counts.pendingRequests, 1);
    EXPECT_EQ(counts.myFriendCode, 1);
    EXPECT_EQ(counts.myBuildingStatus, 1);
    EXPECT_EQ(counts.shareLocation, 1);
    EXPECT_EQ(counts.isLoading + counts.errorMessage, 0);

    // Identifiers leave in upper case; the two profile reads ask for exactly one row.
    QStringList sent;
    // Renders each request as method, path, query, Accept header and body, so the whole wire form
    // is compared.
    for (const HttpRequest &r : backend.requests()) {
        sent.append(
            QString::fromLatin1(r.method + ' ' + r.path + '?' + r.rawQuery + ' ' + r.header("Accept") + ' ' + r.body));
    }
    // The Accept type the two single-row profile reads send; the list reads ask for
    // application/json.
    const QByteArray object = "application/vnd.pgrst.object+json";
    EXPECT_EQ(
        sorted(sent),
        sorted(
            {QString::fromLatin1("GET /rest/v1/friendships?select=friend_id,profiles!friendships_friend_profile_fkey"
                                 "(id,display_name,friend_code,building_status)&user_id=eq." +
                                 kJaneUpper + " application/json "),
             QString::fromLatin1("GET /rest/v1/friend_requests?select=*,profiles!friend_requests_sender_profile_fkey"
                                 "(display_name)&receiver_id=eq." +
                                 kJaneUpper + "&status=eq.pending&order=created_at.desc.nullslast application/json "),
             QString::fromLatin1("GET /rest/v1/profiles?select=share_location&id=eq." + kJaneUpper + ' ' + object +
                                 ' '),
             QString::fromLatin1("GET /rest/v1/profiles?select=building_status&id=eq." + kJaneUpper + ' ' + object +
                                 ' '),
             QString::fromLatin1("POST /rest/v1/rpc/generate_friend_code? application/json {\"target_user_id\":\"" +
                                 kJaneUpper + "\"}")}));
}

TEST_F(FriendServiceTest, RequestsAreNewestFirstAndFriendsWithoutAProfileAreSkipped)
{
    const QUuid ghost = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
    // This friend has no profile row, so the friendship is left out of the list.
    social.makeFriends(jane.id, ghost); // a friend whose profile is gone
    social.addFriendRequest(theo.id, jane.id, at(8, 30));
    // A rejected request is dropped by the status filter, and the next one, sent by Jane, by the
    // receiver filter.
    social.addFriendRequest(omar.id, jane.id, at(8, 45), QStringLiteral("rejected"));
    social.addFriendRequest(jane.id, theo.id, at(8, 50)); // sent, not received
    loadAll();

    EXPECT_EQ(friendNames(), QStringList{QStringLiteral("Omar")});
    // Theo's 8:30 request comes before Lena's 8:00 one: newest first.
    EXPECT_EQ(requestSenders(), (QList<QUuid>{theo.id, lena.id}));
}

TEST_F(FriendServiceTest, WithoutClientOrPersonNothingIsAskedAndNothingChanges)
{
    struct Case
    {
        const char *what;
        bool client;
        std::optional<QString> userId;
    };
    // Three setups without a usable person: no client at all, no user id, and a user id that is
    // not a UUID.
    const Case cases[] = {
        {"no client", false, uuidString(jane.id)},
        {"nobody signed in", true, std::nullopt},
        {"an identifier that is no UUID", true, QStringLiteral("jane")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // account is changed per case; a true client flag puts the fixture's client back.
        account.client = c.client ? &client : nullptr;
        account.userId = c.userId;
        backend.http().clearRequests();
        PublishedCounts counts(service);

        loadAll();
        run([this](FriendService::Done done) { service.updatePrivacy(false, std::move(done)); });
        // The actions run only in the no-client case; the other two check loads and privacy alone.
        if (!c.client) {
            EXPECT_FALSE(send(QStringLiteral("omar2345")));
            run([this](FriendService::Done done) { service.acceptRequest(lenasRequest, std::move(done)); });
            run([this](FriendService::Done done) { service.rejectRequest(lenasRequest, std::move(done)); });
            run([this](const FriendService::Done &done) { service.removeFriend(omar.id, [done](bool) { done(); }); });
            run([this](const FriendService::Done &done) { service.blockUser(omar.id, [done](bool) { done(); }); });
            // Without a client the status save reports false instead of being sent.
            EXPECT_EQ(saveBuildingStatus(QStringLiteral("x")), false);
        }
        // In every case nothing reached the backend and nothing was published.
        EXPECT_TRUE(backend.requests().isEmpty());
        EXPECT_EQ(counts.total(), 0);
    }
}

TEST_F(FriendServiceTest, FailedLoadsKeepWhatIsShownAndSayNothing)
{
    loadAll();
    const QList<FriendProfile> friends = service.friends();

    // Every answer an error: nothing changes.
    for (const char *path : {"/rest/v1/friendships", "/rest/v1/friend_requests", "/rest/v1/profiles", "/rest/v1/rpc/"})
        backend.http().failNext(
            "", path, HttpResponse::json(500, QJsonObject{{QStringLiteral("message"), QStringLiteral("down")}}), 2);
    // Created after the first load, so it counts only what the failing load publishes.
    PublishedCounts counts(service);
    loadAll();
    EXPECT_EQ(counts.total(), 0);
    EXPECT_EQ(service.friends(), friends);
    EXPECT_EQ(service.pendingRequests().size(), 1);
    EXPECT_EQ(service.myFriendCode(), QStringLiteral("jane2345"));
    EXPECT_TRUE(service.shareLocation());
    // A failed load shows no message.
    EXPECT_FALSE(service.errorMessage());
    backend.http().clearFailures();

    // An unreadable row fails the whole list; a missing profile row fails the single-row reads.
    QJsonArray requests = backend.rows(SocialBackend::kFriendRequests);
    // A null created_at makes Lena's row unreadable; Theo's new valid request is added too, yet
    // the whole list fails, so the shown list keeps Lena alone.
    QJsonObject broken = requests.at(0).toObject();
    broken.insert(QStringLiteral("created_at"), QJsonValue::Null);
    requests.replace(0, broken);
    backend.setRows(SocialBackend::kFriendRequests, requests);
    // Drops Jane's profile row, matched by the lower-case start of her id, so both single-row
    // profile reads find nothing.
    QJsonArray profiles;
    for (const QJsonValue &p : backend.rows(SocialBackend::kProfiles)) {
        if (!p.toObject().value(QStringLiteral("id")).toString().startsWith(QStringLiteral("6f1c2a8e")))
            profiles.append(p);
    }
    backend.setRows(SocialBackend::kProfiles, profiles);
    social.addFriendRequest(theo.id, jane.id, at(8, 30));
    loadAll();
    EXPECT_EQ(requestSenders(), QList<QUuid>{lena.id});
    EXPECT_TRUE(service.shareLocation());
    EXPECT_EQ(service.myBuildingStatus(), QStringLiteral("a sailing app"));
    // None of the four values was published by this load.
    EXPECT_EQ(counts.pendingRequests + counts.shareLocation + counts.myBuildingStatus + counts.myFriendCode, 0);
}

TEST_F(FriendServiceTest, PollingRefreshesRequestsThenFriendsEveryFifteenSeconds)
{
    service.startPolling();
    // A second start adds no second timer.
    service.startPolling();
    EXPECT_EQ(scheduler.pendingCount(), 1);
    EXPECT_TRUE(service.isPolling());

    // At 14.9 seconds nothing has been asked yet; the refresh comes at 15.
    scheduler.advance(14.9);
    EXPECT_TRUE(calls().isEmpty());
    social.makeFriends(jane.id, theo.id);
    scheduler.advance(0.1);
    ASSERT_TRUE(spinUntil([this] { return service.friends().size() == 2; }));
    // Requests are read before friends, and nothing else is polled.
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("GET friend_requests"), QStringLiteral("GET friendships")}));
    EXPECT_EQ(requestSenders(), QList<QUuid>{lena.id});
    EXPECT_TRUE(service.myFriendCode().isEmpty()); // the code, privacy and status are not polled

    // One more tick adds another pair of reads.
    scheduler.advance(15);
    ASSERT_TRUE(spinUntil([this] { return calls().size() == 4; }));
}

// While the backend fails, the refreshes thin out instead of keeping their healthy
// pace, a slow answer is not overtaken by the next tick (answers would pile up and
// all arrive together when it recovers), and one success brings the pace back.
TEST_F(FriendServiceTest, PollingWaitsForTheLastRefreshAndBacksOffWhileItFails)
{
    // Counts refreshes by their requests read, which each refresh sends once.
    const auto refreshes = [this] { return int(calls().count(QStringLiteral("GET friend_requests"))); };
    service.startPolling();

    // A slow backend: three ticks, one refresh.
    backend.http().hold();
    // Three ticks while the backend holds every request, yet only one refresh starts: a tick
    // during a refresh starts none.
    for (int tick = 0; tick < 3; ++tick)
        scheduler.advance(15);
    // One held call: the friends read goes out only after the requests read is answered, giving
    // two calls once released.
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    EXPECT_EQ(refreshes(), 1);
    backend.http().release();
    ASSERT_TRUE(spinUntil([&] { return !service.isPollRefreshing(); }));
    EXPECT_EQ(calls().size(), 2);

    // Ten minutes of failures: the waits double up to eight ticks (two minutes).
    backend.http().failNext("", "/rest/v1/", HttpResponse::json(503, QJsonObject{}), 1000);
    QList<int> pollTicks;
    for (int tick = 1; tick <= 40; ++tick) {
        const int before = refreshes();
        scheduler.advance(15);
        if (service.isPollRefreshing()) {
            ASSERT_TRUE(spinUntil([&] { return !service.isPollRefreshing(); }));
            EXPECT_GT(refreshes(), before);
            pollTicks.append(tick);
        }
    }
    // The gaps are 2, 4, 8, 8, 8 and 8 ticks: the wait doubles after each failure and stops
    // growing at eight ticks.
    EXPECT_EQ(pollTicks, (QList<int>{1, 3, 7, 15, 23, 31, 39}));

    // The backend is back: the next refresh succeeds, and the one after follows one tick later.
    backend.http().clearFailures();
    social.makeFriends(jane.id, theo.id);
    // The backoff may still be waiting up to eight ticks, so tick until Theo appears among the
    // friends.
    for (int tick = 0; tick < 8 && service.friends().size() < 2; ++tick) {
        scheduler.advance(15);
        ASSERT_TRUE(spinUntil([&] { return !service.isPollRefreshing(); }));
    }
    ASSERT_EQ(service.friends().size(), 2);
    // One successful refresh resets the failure count, so the pace is back to one tick.
    EXPECT_EQ(service.pollFailures(), 0);
    const int before = refreshes();
    scheduler.advance(15);
    EXPECT_TRUE(service.isPollRefreshing()) << "the next tick polls again";
    ASSERT_TRUE(spinUntil([&] { return !service.isPollRefreshing(); }));
    EXPECT_EQ(refreshes(), before + 1);
}

TEST_F(FriendServiceTest, ResetEmptiesAllButIsLoadingAndStopsPolling)
{
    loadAll();
    send(QStringLiteral("jane2345")); // sets an error message
    service.startPolling();
    backend.http().hold();
    // The held send keeps isLoading true across the reset.
    service.sendRequest(QStringLiteral("theo2345"));
    ASSERT_TRUE(service.isLoading());

    PublishedCounts counts(service);
    const quint64 epoch = service.epoch();
    service.reset();
    EXPECT_GT(service.epoch(), epoch);
    EXPECT_TRUE(service.friends().isEmpty());
    EXPECT_TRUE(service.pendingRequests().isEmpty());
    EXPECT_TRUE(service.myFriendCode().isEmpty());
    EXPECT_FALSE(service.myBuildingStatus());
    EXPECT_FALSE(service.shareLocation());
    EXPECT_FALSE(service.errorMessage());
    // isLoading stays on because the send is still running; it goes off once the held answer
    // arrives.
    EXPECT_TRUE(service.isLoading());
    // Six publications: every property but isLoading.
    EXPECT_EQ(counts.total(), 6);
    EXPECT_EQ(counts.isLoading, 0);
    EXPECT_FALSE(service.isPolling());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    backend.http().release();
    ASSERT_TRUE(spinUntil([this] { return !service.isLoading(); }));
}

// Mended: a reply that arrives after a sign-out or an account switch used to be
// applied and showed the previous person's friends and requests.
TEST_F(FriendServiceTest, RepliesArrivingAfterAnAccountSwitchAreDropped)
{
    backend.http().hold();
    bool loaded = false;
    service.loadAll([&loaded] { loaded = true; });
    // Five held calls: all of the load's reads and the code rpc.
    ASSERT_TRUE(spinUntil([this] { return backend.http().heldCount() == 5; }));

    service.reset();
    // Omar is signed in; Jane's held answers must be dropped.
    signIn(omar);
    PublishedCounts counts(service);
    backend.http().release();
    ASSERT_TRUE(spinUntil([&loaded] { return loaded; }));
    // No signal at all, and Omar's state stays empty until his own load.
    EXPECT_EQ(counts.total(), 0);
    EXPECT_TRUE(service.friends().isEmpty());
    EXPECT_TRUE(service.pendingRequests().isEmpty());
    EXPECT_TRUE(service.myFriendCode().isEmpty());
    EXPECT_FALSE(service.myBuildingStatus());
    EXPECT_FALSE(service.shareLocation());

    // The new person's own load is applied.
    loadAll();
    // Omar's only friend is Jane.
    EXPECT_EQ(friendNames(), QStringList{QStringLiteral("Jane")});
    EXPECT_EQ(service.myFriendCode(), QStringLiteral("omar2345"));
}

TEST_F(FriendServiceTest, ARequestAnsweredAfterResetEndsItsSpinnerButReportsNothing)
{
    loadAll();
    backend.http().hold();
    std::optional<std::optional<SendFriendRequestResponse>> reply;
    // Lena's code would be auto-accepted, which would trigger a refetch.
    service.sendRequest(QStringLiteral("lena2345"), [&reply](auto r) { reply = r; });
    ASSERT_TRUE(spinUntil([this] { return backend.http().heldCount() == 1; }));
    service.reset();
    signIn(theo);
    backend.http().clearRequests();
    backend.http().release();

    ASSERT_TRUE(spinUntil([&reply] { return reply.has_value(); }));
    // The callback runs with no reply, since the answer belongs to the previous person.
    EXPECT_FALSE(*reply);
    EXPECT_FALSE(service.isLoading());
    EXPECT_FALSE(service.errorMessage());
    EXPECT_TRUE(service.friends().isEmpty());
    EXPECT_TRUE(calls().isEmpty()); // no refetch for the previous person's auto-accept
}
