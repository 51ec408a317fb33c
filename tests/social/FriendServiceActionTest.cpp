// The friend actions: sending, answering, removing, blocking and the two settings.
#include "CaseName.h"
#include "FriendServiceFixture.h"

#include <QJsonDocument>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// A 500 reply carrying a code and a message, used wherever a test makes one backend call fail.
HttpResponse serverError()
{
    return HttpResponse::json(500, QJsonObject{{QStringLiteral("code"), QStringLiteral("XX000")},
                                               {QStringLiteral("message"), QStringLiteral("internal error")}});
}

// Takes the last POST sent to path and returns its body, or an empty array if no such POST was
// recorded, so a body check fails as a mismatch instead of indexing an empty list.
QByteArray bodyOfLast(BackendDouble &backend, const QByteArray &path)
{
    const QList<HttpRequest> sent = backend.http().requestsTo("POST", path);
    return sent.isEmpty() ? QByteArray() : sent.last().body;
}

// One row of the sendRequest table: the code sent, an optional setup run on the fixture before the
// attempt, the message and reply status expected afterwards, whether a reply came at all, and the
// calls that must follow the POST.
struct SendCase
{
    const char *name;
    QString code;
    std::function<void(FriendServiceTest &)> prepare;
    std::optional<QString> errorMessage;
    std::optional<QString> status; // of the returned reply; absent with no reply either
    // Defaults to true, so only the rows where the call fails or its answer cannot be read have to
    // set it false.
    bool replied = true;
    QStringList calls; // after the procedure
};

// Lets gtest print a failing parameter by its row name instead of dumping the struct's bytes.
void PrintTo(const SendCase &c, std::ostream *os)
{
    *os << c.name;
}

// One outcome of sendRequest each, on a fresh backend.
class SendRequestOutcome : public FriendServiceTest, public ::testing::WithParamInterface<SendCase>
{};

// The next POST to send_friend_request gets response instead of the answer the social backend
// double would compute from its rows.
void answerSendWith(FriendServiceTest &test, const HttpResponse &response)
{
    test.backend.http().failNext("POST", "/rest/v1/rpc/send_friend_request", response);
}

} // namespace

TEST_P(SendRequestOutcome, ShowsItsTextAndRefetchesWhatChanged)
{
    const SendCase &c = GetParam();
    // An earlier message, which the attempt clears: before the code is loaded the
    // empty code counts as one's own.
    send(QString());
    // The earlier message must exist, so that the first errorMessageChanged below, carrying
    // nullopt, shows the attempt clearing it.
    ASSERT_TRUE(service.errorMessage());
    if (c.prepare)
        c.prepare(*this);
    // Cleared after the prepare step and the first send, so calls() and bodyOfLast see only this
    // attempt's requests.
    backend.http().clearRequests();

    std::vector<bool> loadingSeen;
    std::vector<std::optional<QString>> messagesSeen;
    // context owns both connections; they end when it is destroyed, before the vectors the lambdas
    // capture by reference go out of scope.
    QObject context;
    QObject::connect(&service, &FriendService::isLoadingChanged, &context,
                     [&] { loadingSeen.push_back(service.isLoading()); });
    QObject::connect(&service, &FriendService::errorMessageChanged, &context,
                     [&] { messagesSeen.push_back(service.errorMessage()); });
    const auto reply = send(c.code);

    EXPECT_EQ(service.errorMessage(), c.errorMessage);
    // The first published message is nullopt: the attempt clears the old message before any new
    // text is set, even in rows that end with a message.
    EXPECT_EQ(messagesSeen.front(), std::nullopt);
    EXPECT_EQ(reply.has_value(), c.replied);
    if (reply) {
        EXPECT_EQ(reply->status, c.status);
    }
    // The spinner is published on once and off once for every row, including failed calls and
    // unreadable replies.
    EXPECT_EQ(loadingSeen, (std::vector<bool>{true, false}));
    QStringList expected{QStringLiteral("POST rpc/send_friend_request")};
    expected.append(c.calls);
    EXPECT_EQ(calls(), expected);
    // The expected body is built by concatenation, so it matches only codes with no characters
    // that JSON would escape; every row's code is plain letters and digits.
    EXPECT_EQ(bodyOfLast(backend, "/rest/v1/rpc/send_friend_request"), "{\"code\":\"" + c.code.toUtf8() + "\"}");
}

// Each row is instantiated as a named test; test::CaseName() supplies the names.
INSTANTIATE_TEST_SUITE_P(
    FriendService, SendRequestOutcome,
    ::testing::Values(
        SendCase{"UserNotFound",
                 QStringLiteral("zzzz9999"),
                 {},
                 QStringLiteral("No user found with that code"),
                 std::nullopt},
        SendCase{
            "AlreadyFriends", QStringLiteral("omar2345"), {}, QStringLiteral("You're already friends"), std::nullopt},
        SendCase{"RequestAlreadySent", QStringLiteral("theo2345"),
                 [](FriendServiceTest &fixture) {
                     // Jane already has an open request to Theo at 7:00, so sending Theo's code is
                     // answered with "Request already sent".
                     fixture.social.addFriendRequest(fixture.jane.id, fixture.theo.id, FriendServiceTest::at(7, 0));
                 },
                 QStringLiteral("Request already sent"), std::nullopt},
        // The backend's answer to one's own code while the code is not loaded yet.
        SendCase{"OtherError", QStringLiteral("jane2345"), {}, QStringLiteral("Something went wrong"), std::nullopt},
        SendCase{"AutoAcceptedRefetchesFriendsThenRequests",
                 QStringLiteral("lena2345"),
                 {},
                 std::nullopt,
                 QStringLiteral("auto_accepted"),
                 true,
                 {QStringLiteral("GET friendships"), QStringLiteral("GET friend_requests")}},
        SendCase{"RequestSentRefetchesRequests",
                 QStringLiteral("theo2345"),
                 {},
                 std::nullopt,
                 QStringLiteral("request_sent"),
                 true,
                 {QStringLiteral("GET friend_requests")}},
        SendCase{"ErrorWithAutoAcceptedFetchesNothing", QStringLiteral("lena2345"),
                 [](FriendServiceTest &fixture) {
                     // A 200 answer that carries both an error and the auto_accepted status: the
                     // row expects the message and the returned status but no GET afterwards, so
                     // the error suppresses the refetch.
                     answerSendWith(fixture,
                                    HttpResponse::json(
                                        200, QJsonObject{{QStringLiteral("error"), QStringLiteral("already_friends")},
                                                         {QStringLiteral("status"), QStringLiteral("auto_accepted")}}));
                 },
                 QStringLiteral("You're already friends"), QStringLiteral("auto_accepted")},
        SendCase{"FailedCall", QStringLiteral("lena2345"),
                 [](FriendServiceTest &fixture) { answerSendWith(fixture, serverError()); },
                 QStringLiteral("Failed to send request"), std::nullopt, false},
        SendCase{"UnreadableReply", QStringLiteral("lena2345"),
                 [](FriendServiceTest &fixture) {
                     // A 200 answer without the expected fields is treated like a failed call: no
                     // reply and the same message.
                     answerSendWith(fixture, HttpResponse::json(200, QJsonObject{{QStringLiteral("friend_id"), 5}}));
                 },
                 QStringLiteral("Failed to send request"), std::nullopt, false}),
    test::CaseName());

TEST_F(FriendServiceTest, AutoAcceptAndRequestSentShowTheNewState)
{
    loadAll();
    // Lena has a pending request to Jane, so sending her code accepts it: she joins the list after
    // Omar, and the received requests become empty.
    const auto accepted = send(QStringLiteral("lena2345"));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->displayName, QStringLiteral("Lena"));
    EXPECT_EQ(friendNames(), (QStringList{QStringLiteral("Omar"), QStringLiteral("Lena")}));
    EXPECT_TRUE(service.pendingRequests().isEmpty());
    EXPECT_TRUE(social.areFriends(jane.id, lena.id));

    // Theo has no open request, so his code yields request_sent; the refetched pending list stays
    // empty because it holds only received requests.
    const auto sent = send(QStringLiteral("theo2345"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, QStringLiteral("request_sent"));
    EXPECT_FALSE(service.errorMessage());
    EXPECT_TRUE(service.pendingRequests().isEmpty()); // sent requests are not received ones
}

TEST_F(FriendServiceTest, ARequestToOnesOwnCodeIsNotSent)
{
    loadAll();
    backend.http().clearRequests();
    // Created after loadAll, so it counts only what the refused send publishes.
    PublishedCounts counts(service);
    // With the code loaded, one's own code is refused without a call, without publishing the
    // spinner, and with only the message set.
    EXPECT_FALSE(send(QStringLiteral("jane2345")));
    EXPECT_EQ(service.errorMessage(), QStringLiteral("You can't send a friend request to yourself"));
    EXPECT_EQ(counts.isLoading, 0);
    EXPECT_FALSE(service.isLoading());
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(FriendServiceTest, AcceptingReloadsFriendsThenRequestsAndKeepsAnEarlierMessage)
{
    loadAll();
    // Sets the self-request message, so the last check shows that a successful accept leaves an
    // earlier message in place.
    send(QStringLiteral("jane2345"));
    backend.http().clearRequests();
    // The accept posts lenasRequest's id, then reads friends before requests, as the expected call
    // order below requires.
    run([this](FriendService::Done done) { service.acceptRequest(lenasRequest, std::move(done)); });

    EXPECT_EQ(calls(), (QStringList{QStringLiteral("POST rpc/accept_friend_request"), QStringLiteral("GET friendships"),
                                    QStringLiteral("GET friend_requests")}));
    EXPECT_EQ(bodyOfLast(backend, "/rest/v1/rpc/accept_friend_request"),
              "{\"request_id\":\"" + uuidString(lenasRequest).toLatin1() + "\"}");
    EXPECT_EQ(friendNames(), (QStringList{QStringLiteral("Omar"), QStringLiteral("Lena")}));
    EXPECT_TRUE(service.pendingRequests().isEmpty());
    EXPECT_EQ(service.errorMessage(), QStringLiteral("You can't send a friend request to yourself"));
}

TEST_F(FriendServiceTest, RejectingReloadsOnlyTheRequests)
{
    loadAll();
    backend.http().clearRequests();
    run([this](FriendService::Done done) { service.rejectRequest(lenasRequest, std::move(done)); });

    EXPECT_EQ(calls(),
              (QStringList{QStringLiteral("POST rpc/reject_friend_request"), QStringLiteral("GET friend_requests")}));
    EXPECT_TRUE(service.pendingRequests().isEmpty());
    EXPECT_EQ(friendNames(), QStringList{QStringLiteral("Omar")});
    // The double keeps the request row and marks its status, which is how the reject is seen on
    // the backend side.
    EXPECT_EQ(social.friendRequest(lenasRequest)->value(QStringLiteral("status")).toString(),
              QStringLiteral("rejected"));
}

TEST_F(FriendServiceTest, RemovingAFriendTakesThemOffWithoutFetching)
{
    loadAll();
    backend.http().clearRequests();
    // removeFriend reports a bool, which the wrapper drops to fit run's Done; Theo is no friend,
    // yet the call is still posted, giving the first of the two remove_friend calls.
    run([this](const FriendService::Done &done) { service.removeFriend(theo.id, [done](bool) { done(); }); });
    EXPECT_EQ(friendNames(), QStringList{QStringLiteral("Omar")});

    // Removing Omar empties the list locally, and no GET follows either removal.
    run([this](const FriendService::Done &done) { service.removeFriend(omar.id, [done](bool) { done(); }); });
    EXPECT_TRUE(service.friends().isEmpty());
    EXPECT_FALSE(social.areFriends(jane.id, omar.id));
    EXPECT_EQ(calls(),
              (QStringList{QStringLiteral("POST rpc/remove_friend"), QStringLiteral("POST rpc/remove_friend")}));
    EXPECT_EQ(bodyOfLast(backend, "/rest/v1/rpc/remove_friend"),
              "{\"target_friend_id\":\"" + uuidString(omar.id).toLatin1() + "\"}");
}

TEST_F(FriendServiceTest, BlockingRemovesTheFriendAndTheirRequests)
{
    // Lena becomes a friend while her request stays open, so the block must clear her from both
    // lists.
    social.makeFriends(jane.id, lena.id); // a friend with a request still open
    social.addFriendRequest(theo.id, jane.id, at(8, 30));
    loadAll();
    // Two pending requests: Lena's from 8:00 and Theo's from 8:30.
    ASSERT_EQ(service.pendingRequests().size(), 2);
    backend.http().clearRequests();
    run([this](const FriendService::Done &done) { service.blockUser(lena.id, [done](bool) { done(); }); });

    // Only the block call is sent; both lists are updated locally, without a refetch.
    EXPECT_EQ(calls(), QStringList{QStringLiteral("POST rpc/block_user")});
    EXPECT_EQ(bodyOfLast(backend, "/rest/v1/rpc/block_user"),
              "{\"target_id\":\"" + uuidString(lena.id).toLatin1() + "\"}");
    EXPECT_EQ(friendNames(), QStringList{QStringLiteral("Omar")});
    EXPECT_EQ(requestSenders(), QList<QUuid>{theo.id});
    EXPECT_TRUE(social.hasBlocked(jane.id, lena.id));
}

// The profile sheet stays open after a removal or block the backend refused.
TEST_F(FriendServiceTest, RemovalsAndBlocksSayWhetherTheBackendTookThem)
{
    social.makeFriends(jane.id, lena.id);
    loadAll();
    // Runs one removal or block, failing its procedure when asked, and returns the bool the
    // service reported; value_or(true) is reached only when the wait timed out, which the EXPECT
    // has already flagged.
    const auto outcome = [this](const QByteArray &procedure, bool fails,
                                const std::function<void(FriendService::ActionDone)> &start) {
        if (fails)
            backend.http().failNext("POST", "/rest/v1/rpc/" + procedure, serverError());
        std::optional<bool> succeeded;
        start([&succeeded](bool ok) { succeeded = ok; });
        EXPECT_TRUE(spinUntil([&succeeded] { return succeeded.has_value(); }));
        return succeeded.value_or(true);
    };
    EXPECT_FALSE(outcome("remove_friend", true, [this](auto done) { service.removeFriend(omar.id, done); }));
    EXPECT_FALSE(outcome("block_user", true, [this](auto done) { service.blockUser(lena.id, done); }));
    EXPECT_TRUE(outcome("remove_friend", false, [this](auto done) { service.removeFriend(omar.id, done); }));
    EXPECT_TRUE(outcome("block_user", false, [this](auto done) { service.blockUser(lena.id, done); }));
    account.client = nullptr; // nothing sent: nothing taken
    // With no client and Theo not a friend, the callback still runs and reports false.
    EXPECT_FALSE(outcome("remove_friend", false, [this](auto done) { service.removeFriend(theo.id, done); }));
}

TEST_F(FriendServiceTest, FailedActionsSayWhatFailedAndChangeNothingElse)
{
    struct Case
    {
        const char *procedure;
        std::function<void(FriendService::Done)> start;
        QString message;
    };
    // Each case fails one procedure and names the message that must then be shown.
    const Case cases[] = {
        {"accept_friend_request", [this](auto done) { service.acceptRequest(lenasRequest, std::move(done)); },
         QStringLiteral("Failed to accept friend request")},
        {"reject_friend_request", [this](auto done) { service.rejectRequest(lenasRequest, std::move(done)); },
         QStringLiteral("Failed to reject request")},
        {"remove_friend", [this](auto done) { service.removeFriend(omar.id, [done](bool) { done(); }); },
         QStringLiteral("Failed to remove friend")},
        {"block_user", [this](auto done) { service.blockUser(lena.id, [done](bool) { done(); }); },
         QStringLiteral("Failed to block user")},
    };
    loadAll();
    // loadAll runs once; since no failed action changes a list, every case starts with Omar as
    // friend and Lena's request pending.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.procedure);
        backend.http().clearRequests();
        // failNext is set fresh for each case and is consumed by that case's own POST.
        backend.http().failNext("POST", "/rest/v1/rpc/" + QByteArray(c.procedure), serverError());
        PublishedCounts counts(service);
        run(c.start);
        EXPECT_EQ(service.errorMessage(), c.message);
        // One publication in all, the new message: a failed action touches neither the lists nor
        // the spinner.
        EXPECT_EQ(counts.total(), 1);
        EXPECT_EQ(calls(), QStringList{QStringLiteral("POST rpc/") + QLatin1String(c.procedure)});
        EXPECT_EQ(friendNames(), QStringList{QStringLiteral("Omar")});
        EXPECT_EQ(requestSenders(), QList<QUuid>{lena.id});
    }
}

TEST_F(FriendServiceTest, AnActionAnsweredAfterResetNeitherReportsNorFetches)
{
    loadAll();
    // hold keeps every request unanswered until release, so both actions are still in flight when
    // reset runs.
    backend.http().hold();
    // The removal will fail and the accept would succeed, so neither a failure message nor the
    // accept's refetch may appear once they are answered.
    backend.http().failNext("POST", "/rest/v1/rpc/remove_friend", serverError());
    bool removed = false, accepted = false;
    service.removeFriend(omar.id, [&removed](bool) { removed = true; });
    service.acceptRequest(lenasRequest, [&accepted] { accepted = true; });
    // Both POSTs must be held before reset, or one could be answered while Jane is still signed
    // in.
    ASSERT_TRUE(spinUntil([this] { return backend.http().heldCount() == 2; }));
    service.reset();
    signIn(theo);
    backend.http().clearRequests();
    PublishedCounts counts(service);
    backend.http().release();
    // The callbacks still run after the reset, so a caller waiting on them is not left hanging.
    ASSERT_TRUE(spinUntil([&] { return removed && accepted; }));
    EXPECT_EQ(counts.total(), 0);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(FriendServiceTest, PrivacyShowsAtOnceAndIsSavedOnThePersonsProfile)
{
    loadAll();
    backend.http().clearRequests();
    bool finished = false;
    // The value is shown before the backend answers: shareLocation is already false right after
    // the call.
    service.updatePrivacy(false, [&finished] { finished = true; });
    EXPECT_FALSE(service.shareLocation()); // before the backend answers
    ASSERT_TRUE(spinUntil([&finished] { return finished; }));

    // Privacy is saved as a PATCH on the person's own profile row rather than through an rpc.
    const QList<HttpRequest> patches = backend.http().requestsTo("PATCH", "/rest/v1/profiles");
    ASSERT_EQ(patches.size(), 1);
    // The id filter uses the identifier in upper case.
    EXPECT_EQ(patches[0].rawQuery, "id=eq.6F1C2A8E-4B7D-4E3A-9C51-2D8F0B7A6E14");
    EXPECT_EQ(patches[0].body, "{\"share_location\":false}");
    EXPECT_FALSE(social.profile(jane.id)->value(QStringLiteral("share_location")).toBool());
    EXPECT_FALSE(service.errorMessage());

    // Nobody signed in: nothing changes, nothing is sent.
    account.userId.reset();
    // With no user id the call still finishes but changes nothing and sends nothing; the single
    // request left is the earlier PATCH, since requests were cleared after loadAll.
    run([this](FriendService::Done done) { service.updatePrivacy(true, std::move(done)); });
    EXPECT_FALSE(service.shareLocation());
    EXPECT_EQ(backend.requests().size(), 1);
}

TEST_F(FriendServiceTest, BuildingStatusShowsAtOnceAndClearingSendsNoParameter)
{
    loadAll();
    backend.http().clearRequests();
    std::optional<bool> saved;
    // The new status shows at once, before the reply.
    service.updateBuildingStatus(QStringLiteral("a tide clock"), [&saved](bool s) { saved = s; });
    EXPECT_EQ(service.myBuildingStatus(), QStringLiteral("a tide clock"));
    ASSERT_TRUE(spinUntil([&saved] { return saved.has_value(); }));
    EXPECT_EQ(saved, true);
    EXPECT_EQ(social.profile(jane.id)->value(QStringLiteral("building_status")).toString(),
              QStringLiteral("a tide clock"));

    // Passing nullopt clears the status: the body is an empty object with no new_status key, and
    // the double stores null.
    EXPECT_EQ(saveBuildingStatus(std::nullopt), true);
    EXPECT_FALSE(service.myBuildingStatus());
    EXPECT_TRUE(social.profile(jane.id)->value(QStringLiteral("building_status")).isNull());
    const QList<HttpRequest> sent = backend.http().requestsTo("POST", "/rest/v1/rpc/update_building_status");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].body, "{\"new_status\":\"a tide clock\"}");
    EXPECT_EQ(sent[1].body, "{}");
    EXPECT_FALSE(service.errorMessage());
}

// Mended: a failed save used to leave the new value showing as if saved. For the
// location-sharing switch that shows sharing as off while the backend still shares.
TEST_F(FriendServiceTest, AFailedSettingShowsTheSavedValueAgainAndSaysSo)
{
    loadAll();
    // Jane's profile is set up with sharing on.
    ASSERT_TRUE(service.shareLocation());
    backend.http().failNext("PATCH", "/rest/v1/profiles", serverError());
    std::vector<bool> shown;
    QObject context;
    QObject::connect(&service, &FriendService::shareLocationChanged, &context,
                     [&] { shown.push_back(service.shareLocation()); });
    run([this](FriendService::Done done) { service.updatePrivacy(false, std::move(done)); });
    // Two publications: off at once, then on again when the PATCH fails.
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    EXPECT_TRUE(service.shareLocation());
    EXPECT_EQ(service.errorMessage(), QStringLiteral("Failed to update location sharing"));
    // The backend row still shares, so the restored switch matches it.
    EXPECT_TRUE(social.profile(jane.id)->value(QStringLiteral("share_location")).toBool());

    backend.http().failNext("POST", "/rest/v1/rpc/update_building_status", serverError());
    // The failed save reports false and shows the loaded status again.
    EXPECT_EQ(saveBuildingStatus(QStringLiteral("a tide clock")), false);
    EXPECT_EQ(service.myBuildingStatus(), QStringLiteral("a sailing app"));
    EXPECT_EQ(service.errorMessage(), QStringLiteral("Failed to update building status"));

    // A later save that succeeds is what a later failure goes back to.
    run([this](FriendService::Done done) { service.updatePrivacy(false, std::move(done)); });
    // After the successful save to false, this failing save to true must fall back to false, not
    // to the true loaded earlier.
    backend.http().failNext("PATCH", "/rest/v1/profiles", serverError());
    run([this](FriendService::Done done) { service.updatePrivacy(true, std::move(done)); });
    EXPECT_FALSE(service.shareLocation());
}

TEST_F(FriendServiceTest, BuildingStatusWithoutAPersonIsSentAndRefused)
{
    loadAll();
    // Session and user id are cleared but the client stays, so unlike privacy the status call is
    // still posted, and the backend refuses it.
    client.setSession(std::nullopt);
    account.userId.reset();
    backend.http().clearRequests();
    std::optional<bool> saved;
    service.updateBuildingStatus(QStringLiteral("a tide clock"), [&saved](bool s) { saved = s; });
    EXPECT_EQ(service.myBuildingStatus(), QStringLiteral("a tide clock"));
    ASSERT_TRUE(spinUntil([&saved] { return saved.has_value(); }));
    // The callback reports false and the loaded status returns.
    EXPECT_EQ(saved, false);
    EXPECT_EQ(calls(), QStringList{QStringLiteral("POST rpc/update_building_status")});
    // The backend takes no anonymous status, so the saved one shows again.
    EXPECT_EQ(service.myBuildingStatus(), QStringLiteral("a sailing app"));
    EXPECT_EQ(service.errorMessage(), QStringLiteral("Failed to update building status"));
}

// Mended fault: a list read before a remove or block and answered after it showed the
// person again until the next poll.
TEST_F(FriendServiceTest, ListsReadBeforeARemoveOrBlockDoNotBringThePersonBack)
{
    // Lena becomes a friend while her request stays open, so the block case finds her in both
    // lists.
    social.makeFriends(jane.id, lena.id); // a friend with a request still open
    const struct
    {
        const char *name;
        QUuid person;
        std::function<void(FriendService::Done)> act;
    } cases[] = {
        {"remove", omar.id, [this](auto done) { service.removeFriend(omar.id, [done](bool) { done(); }); }},
        {"block", lena.id, [this](auto done) { service.blockUser(lena.id, [done](bool) { done(); }); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first reloads; by the second case Omar is already removed, so the friends list
        // then holds only Lena.
        loadAll();
        // Only the two list reads are held, so the load is in flight and its answers were read
        // before the action.
        backend.http().holdNext("GET", "/rest/v1/friendships");
        backend.http().holdNext("GET", "/rest/v1/friend_requests");
        bool loaded = false;
        service.loadAll([&loaded] { loaded = true; });
        ASSERT_TRUE(spinUntil([this] { return backend.http().heldCount() == 2; }));
        // The action finishes while both reads are held; releasing them then delivers lists that
        // still contain the person.
        run(c.act);
        backend.http().release();
        ASSERT_TRUE(spinUntil([&loaded] { return loaded; }));
        // The late lists must not bring the person back into either list.
        for (const FriendProfile &profile : service.friends())
            EXPECT_NE(profile.id, c.person);
        EXPECT_FALSE(requestSenders().contains(c.person));
    }
    // The next read shows the backend's lists.
    loadAll();
    EXPECT_TRUE(service.friends().isEmpty());
    EXPECT_TRUE(service.pendingRequests().isEmpty());
}
