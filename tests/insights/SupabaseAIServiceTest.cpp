/*
 * Runs SupabaseAIService's insight request against a backend double and a scripted account,
 * checking the spacing between sends, the exact request it builds, how HTTP statuses and reply
 * envelopes become an insight or a SupabaseAIError, the single retry after a 401, and what becomes
 * of a call whose service is released partway. Each call records account activity, asks the
 * account for a fresh session, obtains a token and sends; after a 401 it asks the account whether
 * to retry, lets it handle the rejection and runs those steps once more. Completions write into
 * shared storage that outlives the service. A last fixture repeats the stale-session scenario with
 * the account manager itself.
 */
#include "AIFixture.h"
#include "account/AccountFixture.h"

#include "insights/SupabaseAIService.h"
#include "platform/Uuid.h"

#include <limits>

using namespace tamlo;
using namespace tamlo::test;

using Result = SupabaseAIService::Result;
using Response = SupabaseAIService::SonnetInsightResponse;
using Kind = SupabaseAIError::Kind;

namespace {

// What one call's completion received, and how often it ran.
struct Received
{
    // Counting, not just storing, lets await catch a completion that runs twice.
    int calls = 0;
    std::optional<Result> result;
};

// Turns a result into text for failure messages: the error's description, or the insight's header.
std::string describe(const std::optional<Result> &result)
{
    if (!result)
        return "nothing";
    if (const auto *error = std::get_if<SupabaseAIError>(&*result))
        return error->errorDescription().toStdString();
    return "insight: " + std::get<Response>(*result).header.toStdString();
}

class AIService : public AIFixture
{
protected:
    // The record is shared with the completion, so it outlives the service and can still be read
    // after a test releases it mid-call; the defaults ask for a time_window insight with empty
    // history.
    std::shared_ptr<Received> start(SupabaseAIService &service, const ComprehensiveInsightData &data = {},
                                    const std::optional<QString> &type = QStringLiteral("time_window"),
                                    const QStringList &previous = {},
                                    const QList<InsightFingerprint> &fingerprints = {})
    {
        auto received = std::make_shared<Received>();
        service.generateSonnetInsight(data, previous, fingerprints, type, [received](Result result) {
            ++received->calls;
            received->result = std::move(result);
        });
        return received;
    }

    // Spins the event loop until a result arrives, then settles so a late second completion would
    // be counted; if none came, it hands back invalidResponse so the caller's own checks still run
    // on a value.
    Result await(const std::shared_ptr<Received> &received)
    {
        EXPECT_TRUE(spinUntil([&] { return received->result.has_value(); })) << "the completion never ran";
        settle();
        EXPECT_EQ(received->calls, 1);
        return received->result.value_or(SupabaseAIError::of(Kind::invalidResponse));
    }

    // One request with a fresh client (no throttle in the way).
    Result requestOnce(const std::optional<QString> &type = QStringLiteral("time_window"))
    {
        auto service = makeService();
        return await(start(*service, {}, type));
    }

    // Records a failure and returns a default error instead of aborting, so table-driven loops go
    // on to the next case; responseOf does the same for insights.
    static SupabaseAIError errorOf(const Result &result)
    {
        if (!std::holds_alternative<SupabaseAIError>(result)) {
            ADD_FAILURE() << "expected an error, got " << describe(result);
            return {};
        }
        return std::get<SupabaseAIError>(result);
    }

    static Response responseOf(const Result &result)
    {
        if (!std::holds_alternative<Response>(result)) {
            ADD_FAILURE() << "expected an insight, got " << describe(result);
            return {};
        }
        return std::get<Response>(result);
    }

    // Only the AI function's POSTs, so token renewals sent to the auth endpoint are not counted as
    // sends.
    QList<HttpRequest> functionRequests() { return backend.http().requestsTo("POST", "/functions/v1/ai-insights"); }
};

} // namespace

// --- Throttle

TEST_F(AIService, CallsThatComeTogetherLeaveOneSecondApart)
{
    // Six calls started together: the first leaves at t0 and each later one a second after the one
    // before, so arrivals run from t0 to t0 + 5 and the last send time is t0 + 5.
    auto service = makeService();
    const QDateTime t0 = clock.now();
    QList<std::shared_ptr<Received>> received;
    for (int i = 0; i < 6; ++i)
        received << start(*service);

    ASSERT_TRUE(spinUntil([&] { return arrivals.size() == 1; }));
    settle();
    EXPECT_EQ(arrivals.size(), 1);
    // 0.999 s of scheduler time releases nothing; the next millisecond reaches the one-second mark
    // and the second call leaves.
    scheduler.advance(0.999);
    settle();
    EXPECT_EQ(arrivals.size(), 1) << "nothing else leaves within the second";
    scheduler.advance(0.001);
    for (int sent = 2; sent <= 6; ++sent) {
        ASSERT_TRUE(spinUntil([&] { return arrivals.size() == sent; })) << sent;
        settle();
        EXPECT_EQ(arrivals.size(), sent);
        if (sent < 6)
            scheduler.advance(1);
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(arrivals[i], t0.addSecs(i)) << i;
    for (const auto &r : received)
        EXPECT_TRUE(std::holds_alternative<Response>(await(r)));
    EXPECT_EQ(service->lastRequestTime(), t0.addSecs(5));
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(AIService, ExactlyOneSecondLaterPassesJustUnderIsPutOffBySecond)
{
    auto service = makeService();
    const QDateTime t0 = clock.now();
    await(start(*service));

    // Moving the clock alone puts the second call exactly 1.0 s after the first send, which is
    // allowed at once.
    clock.advance(1.0);
    const auto second = start(*service);
    await(second);
    ASSERT_EQ(arrivals.size(), 2);
    EXPECT_EQ(arrivals[1], t0.addSecs(1));

    // At t0 + 1.99, only 0.99 s after the last send, the call is put off; it leaves a full second
    // after it was made, at t0 + 2.99, not at t0 + 2.
    clock.advance(0.99);
    const auto third = start(*service);
    settle();
    EXPECT_EQ(arrivals.size(), 2);
    EXPECT_FALSE(third->result.has_value());
    EXPECT_EQ(service->lastRequestTime(), t0.addSecs(1)) << "a call put off does not count";
    scheduler.advance(0.999);
    settle();
    EXPECT_EQ(arrivals.size(), 2);
    scheduler.advance(0.001);
    await(third);
    ASSERT_EQ(arrivals.size(), 3);
    EXPECT_EQ(arrivals[2], addSeconds(t0, 2.99));
}

// JSON has no way to write NaN, so building the body fails on the caller's turn with
// invalidRequest; the attempt still sets the last request time, so the next call is queued for a
// second, and neither an account step nor a send happened.
TEST_F(AIService, AMetricsRecordWithNaNFailsBeforeTheCallReturnsAndStillCounts)
{
    auto service = makeService();
    ComprehensiveInsightData data;
    data.sessionQuality.avgAbandonmentTime = std::numeric_limits<double>::quiet_NaN();
    const auto received = start(*service, data);
    ASSERT_EQ(received->calls, 1) << "completed on the caller's turn";
    EXPECT_EQ(errorOf(*received->result).kind, Kind::invalidRequest);
    EXPECT_EQ(errorOf(*received->result).errorDescription(), QStringLiteral("Failed to build request"));
    EXPECT_EQ(service->lastRequestTime(), clock.now());

    const auto next = start(*service);
    settle();
    EXPECT_FALSE(next->result.has_value());
    EXPECT_EQ(scheduler.pendingCount(), 1) << "the next call within a second is put off";
    EXPECT_TRUE(functionRequests().isEmpty());
    EXPECT_TRUE(account.trace.isEmpty()) << "nothing reached the account";
    scheduler.advance(1);
    await(next);
    EXPECT_EQ(functionRequests().size(), 1);
}

// --- The request

TEST_F(AIService, TheRequestBodyAndHeaders)
{
    // Checks the exact body with the data and fingerprint in their own toJson forms, the bearer
    // token of the client's current session, and that no apikey header is added.
    auto service = makeService();
    ComprehensiveInsightData data;
    data.timePatterns.totalWeekMinutes = 321;
    data.sessionQuality.abandonmentRate = 0.25;
    const InsightFingerprint fingerprint{QStringLiteral("time_of_day"), QStringLiteral("deep_minutes"),
                                         QStringLiteral("week")};
    await(start(*service, data, QStringLiteral("session_quality"), {QStringLiteral("first"), QStringLiteral("second")},
                {fingerprint}));

    ASSERT_EQ(functionRequests().size(), 1);
    const HttpRequest request = functionRequests().first();
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + client.session()->accessToken.toUtf8());
    EXPECT_FALSE(request.hasHeader("apikey")) << "no other header";
    const QJsonObject body = request.json().toObject();
    EXPECT_EQ(body,
              (QJsonObject{
                  {QStringLiteral("type"), QStringLiteral("generate_sonnet_insight")},
                  {QStringLiteral("comprehensiveData"), data.toJson()},
                  {QStringLiteral("previousInsights"), QJsonArray{QStringLiteral("first"), QStringLiteral("second")}},
                  {QStringLiteral("previousFingerprints"), QJsonArray{fingerprint.toJson()}},
                  {QStringLiteral("insightType"), QStringLiteral("session_quality")},
              }));
    // A newline anywhere in the body would mean indented JSON.
    EXPECT_FALSE(request.body.contains('\n')) << "compact JSON";
}

TEST_F(AIService, WithoutAKindTheBodyHasNoInsightTypeMember)
{
    // With no kind the insightType member is left out entirely rather than sent empty, while empty
    // history lists still go as empty arrays.
    requestOnce(std::nullopt);
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_FALSE(bodies.first().contains(QStringLiteral("insightType")));
    EXPECT_EQ(bodies.first().value(QStringLiteral("previousInsights")), QJsonArray{});
    EXPECT_EQ(bodies.first().value(QStringLiteral("previousFingerprints")), QJsonArray{});
}

TEST_F(AIService, AnUnusableBackendAddressIsInvalidURLAndNothingIsSent)
{
    // An absent address, an empty one and a text that is no usable address each end in invalidURL
    // without any request.
    for (const std::optional<QString> &address : {std::optional<QString>(), std::optional<QString>(QString()),
                                                  std::optional<QString>(QStringLiteral("$(SUPABASE_URL)"))}) {
        writeBundle(address);
        const SupabaseAIError error = errorOf(requestOnce());
        EXPECT_EQ(error.kind, Kind::invalidURL) << address.value_or(QStringLiteral("<absent>")).toStdString();
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Invalid Supabase URL configuration"));
    }
    EXPECT_TRUE(functionRequests().isEmpty());
}

TEST_F(AIService, WithoutAccountClientOrSessionTheRequestIsUnauthorized)
{
    // Three ways to lack credentials: no client on the account, a client with no session, and a
    // service whose account lookup returns null; each is unauthorized and nothing is sent.
    account.client = nullptr;
    EXPECT_EQ(errorOf(requestOnce()).kind, Kind::unauthorized);

    account.client = &client;
    client.setSession(std::nullopt);
    EXPECT_EQ(errorOf(requestOnce()).kind, Kind::unauthorized);

    auto service = std::make_unique<SupabaseAIService>(
        SupabaseAIService::Services{clock, scheduler, []() -> AuthManagerSessionInterface * { return nullptr; }});
    const SupabaseAIError error = errorOf(await(start(*service)));
    EXPECT_EQ(error.kind, Kind::unauthorized);
    EXPECT_EQ(error.errorDescription(), QStringLiteral("Authentication required - please sign in"));
    EXPECT_TRUE(functionRequests().isEmpty());
}

TEST_F(AIService, NoAnswerIsANetworkError)
{
    // With nothing listening, the refused connection becomes networkError and its description
    // carries the reason.
    backend.http().stopListening();
    const SupabaseAIError error = errorOf(requestOnce());
    EXPECT_EQ(error.kind, Kind::networkError);
    EXPECT_EQ(error.errorDescription(), QStringLiteral("Network error: connection refused"));
}

// --- Activity, then freshness

TEST_F(AIService, ActivityIsRecordedBeforeTheFreshnessCheck)
{
    clock.advance(42);
    account.stale = true; // the last request was more than six hours ago
    // The trace fixes the order, activity first and then the freshness check; with the account
    // marked stale no prompt is raised and the request goes out, and last_activity_time holds the
    // clock after its 42 s advance.
    responseOf(requestOnce());
    EXPECT_EQ(account.trace, (QStringList{QStringLiteral("updateActivity"), QStringLiteral("requireFreshSession")}));
    EXPECT_EQ(env.defaults().date(QStringLiteral("last_activity_time")), clock.now());
    EXPECT_EQ(account.prompts, 0);
    EXPECT_EQ(functionRequests().size(), 1);
}

TEST_F(AIService, AnAccountThatWantsASignInRefusesTheRequest)
{
    // When the account prompts and the prompt ends cancelled or needing sign-in, the call fails
    // unauthorized; one prompt per call, two in all, and no send.
    account.refusesFreshSession = true;
    for (const auto answer : {AuthManagerSessionInterface::FreshSessionResult::cancelled,
                              AuthManagerSessionInterface::FreshSessionResult::needsReauth}) {
        account.staleAnswer = answer;
        EXPECT_EQ(errorOf(requestOnce()).kind, Kind::unauthorized);
    }
    EXPECT_EQ(account.prompts, 2);
    EXPECT_TRUE(functionRequests().isEmpty());
}

// --- Status and envelope

TEST_F(AIService, StatusAndEnvelope)
{
    // The table pins these rules: success takes ok as the JSON boolean true and success alone
    // never counts; ok false with an error object holding message and stage reads as server error
    // 500 whatever the HTTP status; any other body without a usable envelope is an invalid
    // response; 400 shows the error when it is text; 429 quotes Retry-After when present; 5xx
    // reports its code, body or not; other codes, a redirect included, are unknown errors with
    // that code.
    const QJsonObject good = insightReply(QStringLiteral("Mornings win"));
    const QJsonObject insight = good.value(QStringLiteral("insight")).toObject();
    QJsonObject withSuccessFalse = good;
    withSuccessFalse.insert(QStringLiteral("success"), false);
    const QJsonObject failedStage{{QStringLiteral("message"), QStringLiteral("model timeout")},
                                  {QStringLiteral("stage"), QStringLiteral("generate")}};
    const struct
    {
        const char *name;
        HttpResponse response;
        std::optional<QString> description; // none: an insight
    } cases[] = {
        {"ok true", HttpResponse::json(200, good), std::nullopt},
        {"ok true with success false", HttpResponse::json(200, withSuccessFalse), std::nullopt},
        {"ok false with an error object",
         HttpResponse::json(200, QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), failedStage}}),
         QStringLiteral("Server error (500)")},
        {"ok false with an error object on 202",
         HttpResponse::json(202, QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), failedStage}}),
         QStringLiteral("Server error (500)")},
        {"ok false with an error string",
         HttpResponse::json(
             200, QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("boom")}}),
         QStringLiteral("Invalid response from server")},
        {"ok false with an error object missing its stage",
         HttpResponse::json(200, QJsonObject{{QStringLiteral("ok"), false},
                                             {QStringLiteral("error"),
                                              QJsonObject{{QStringLiteral("message"), QStringLiteral("x")}}}}),
         QStringLiteral("Invalid response from server")},
        {"success true only",
         HttpResponse::json(200, QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("insight"), insight}}),
         QStringLiteral("Invalid response from server")},
        {"ok as text",
         HttpResponse::json(
             200, QJsonObject{{QStringLiteral("ok"), QStringLiteral("true")}, {QStringLiteral("insight"), insight}}),
         QStringLiteral("Invalid response from server")},
        {"not JSON", HttpResponse::text(200, "<html>"), QStringLiteral("Invalid response from server")},
        {"a JSON array", HttpResponse::json(200, QJsonArray{good}), QStringLiteral("Invalid response from server")},
        {"empty 204", HttpResponse::empty(204), QStringLiteral("Invalid response from server")},
        {"400 with an error text",
         HttpResponse::json(400, QJsonObject{{QStringLiteral("error"), QStringLiteral("insightType unknown")}}),
         QStringLiteral("Validation error: insightType unknown")},
        {"400 with an error object", HttpResponse::json(400, QJsonObject{{QStringLiteral("error"), QJsonObject{}}}),
         QStringLiteral("Failed to build request")},
        {"400 without JSON", HttpResponse::text(400, "Bad Request"), QStringLiteral("Failed to build request")},
        {"404", HttpResponse::json(404, QJsonObject{}), QStringLiteral("Unknown error (404)")},
        {"429 with Retry-After", HttpResponse::json(429, QJsonObject{}).withHeader("Retry-After", "30"),
         QStringLiteral("Rate limit exceeded - retry after 30 seconds")},
        {"429 without Retry-After", HttpResponse::json(429, QJsonObject{}),
         QStringLiteral("Rate limit exceeded - please try again later")},
        {"500", HttpResponse::text(500, "oops"), QStringLiteral("Server error (500)")},
        {"503 without body", HttpResponse::empty(503), QStringLiteral("Server error (503)")},
        {"600", HttpResponse::json(600, QJsonObject{}), QStringLiteral("Unknown error (600)")},
        {"302", HttpResponse::empty(302).withHeader("Location", "http://127.0.0.1:9/elsewhere"),
         QStringLiteral("Unknown error (302)")},
    };
    for (const auto &c : cases) {
        // Each case is answered for a new service through requestOnce, so the throttle never
        // delays a case.
        reply = [&c](const BackendDouble::Call &) { return c.response; };
        const Result result = requestOnce();
        if (c.description)
            EXPECT_EQ(errorOf(result).errorDescription(), *c.description) << c.name;
        else
            EXPECT_EQ(responseOf(result).header, QStringLiteral("Mornings win")) << c.name;
    }
}

// The first answer is 401 and the second a success; the renewed token has to differ, the body
// repeats byte for byte, and the trace shows the retry re-running the activity and freshness steps
// after handleUnauthorized.
TEST_F(AIService, A401IsRetriedOnceWithTheRenewedToken)
{
    int answered = 0;
    reply = [&answered](const BackendDouble::Call &) {
        return ++answered == 1
                   ? HttpResponse::json(401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid JWT")}})
                   : HttpResponse::json(200, insightReply(QStringLiteral("Second time lucky")));
    };
    const QString firstToken = client.session()->accessToken;
    clock.advance(5); // the renewed token differs from the first
    EXPECT_EQ(responseOf(requestOnce()).header, QStringLiteral("Second time lucky"));

    const QList<HttpRequest> sent = functionRequests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + firstToken.toUtf8());
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer " + client.session()->accessToken.toUtf8());
    EXPECT_NE(client.session()->accessToken, firstToken);
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_EQ(account.trace, (QStringList{QStringLiteral("updateActivity"), QStringLiteral("requireFreshSession"),
                                          QStringLiteral("shouldRetry"), QStringLiteral("handleUnauthorized"),
                                          QStringLiteral("updateActivity"), QStringLiteral("requireFreshSession")}));
    // shouldRetry gets a key of "ai-" plus a UUID; mid(3) drops that three-character prefix before
    // parsing.
    ASSERT_EQ(account.retryKeys.size(), 1);
    EXPECT_TRUE(account.retryKeys[0].startsWith(QStringLiteral("ai-")));
    EXPECT_TRUE(parseUuid(account.retryKeys[0].mid(3)).has_value());
}

TEST_F(AIService, A401TwiceIsUnauthorizedAfterTwoSends)
{
    // Only one retry is made: the second 401 ends the call after two sends, and both retry
    // questions carry the same key.
    reply = [](const BackendDouble::Call &) { return HttpResponse::json(401, QJsonObject{}); };
    EXPECT_EQ(errorOf(requestOnce()).kind, Kind::unauthorized);
    EXPECT_EQ(functionRequests().size(), 2);
    ASSERT_EQ(account.retryKeys.size(), 2);
    EXPECT_EQ(account.retryKeys[0], account.retryKeys[1]) << "one request id across the retry";
}

TEST_F(AIService, A401WithoutAUsableSessionIsNotRetried)
{
    reply = [](const BackendDouble::Call &) { return HttpResponse::json(401, QJsonObject{}); };
    // The account reports no usable session after the 401, so no renewal or second send follows.
    account.sessionUsableAfter401 = false;
    EXPECT_EQ(errorOf(requestOnce()).kind, Kind::unauthorized);
    EXPECT_EQ(functionRequests().size(), 1);
}

// --- The reply's insight

TEST(SonnetInsightParser, EdgeCases)
{
    // The table pins these parser rules: texts keep their spaces and may be empty; how falls back
    // to why when missing or null and wins when both are present; header has to be text and action
    // present; the fingerprint has to be an object whose three named members are text, tolerating
    // extra text members but not extra numbers; primaryEntity is kept only when text and otherwise
    // dropped without failing; the envelope needs ok true.
    const QJsonObject fingerprint{{QStringLiteral("patternType"), QStringLiteral("p")},
                                  {QStringLiteral("primaryMetric"), QStringLiteral("m")},
                                  {QStringLiteral("timeScope"), QStringLiteral("t")}};
    const QJsonObject base{
        {QStringLiteral("header"), QStringLiteral(" Head ")}, {QStringLiteral("what"), QStringLiteral("")},
        {QStringLiteral("how"), QStringLiteral("how text")},  {QStringLiteral("action"), QStringLiteral("act")},
        {QStringLiteral("fingerprint"), fingerprint},
    };
    // Undefined removes a member and any other value replaces or adds it, so one row can drop,
    // null or retype a field of the base insight.
    const auto with = [&base](std::initializer_list<std::pair<const char *, QJsonValue>> changes) {
        QJsonObject o = base;
        for (const auto &[key, value] : changes) {
            if (value.isUndefined())
                o.remove(QLatin1String(key));
            else
                o.insert(QLatin1String(key), value);
        }
        return o;
    };
    // Wraps an insight in the envelope, with ok true unless a row passes another value.
    const auto body = [](const QJsonValue &insight, QJsonValue ok = true) {
        return QJsonDocument(QJsonObject{{QStringLiteral("ok"), ok}, {QStringLiteral("insight"), insight}}).toJson();
    };
    QJsonObject extraNumber = fingerprint;
    extraNumber.insert(QStringLiteral("confidence"), 0.9);
    QJsonObject extraText = fingerprint;
    extraText.insert(QStringLiteral("note"), QStringLiteral("x"));
    QJsonObject noScope = fingerprint;
    noScope.remove(QStringLiteral("timeScope"));

    const struct
    {
        const char *name;
        QByteArray body;
        bool valid;
        QString how = {};
        std::optional<QString> primaryEntity = std::nullopt;
    } cases[] = {
        {"texts as sent, empty what passes", body(base), true, QStringLiteral("how text")},
        {"why without how", body(with({{"how", QJsonValue::Undefined}, {"why", QStringLiteral("why text")}})), true,
         QStringLiteral("why text")},
        {"how null, why a string", body(with({{"how", QJsonValue::Null}, {"why", QStringLiteral("why text")}})), true,
         QStringLiteral("why text")},
        {"how and why", body(with({{"why", QStringLiteral("why text")}})), true, QStringLiteral("how text")},
        {"neither how nor why", body(with({{"how", QJsonValue::Undefined}})), false},
        {"header a number", body(with({{"header", 3}})), false},
        {"action missing", body(with({{"action", QJsonValue::Undefined}})), false},
        {"fingerprint with a number member", body(with({{"fingerprint", extraNumber}})), false},
        {"fingerprint with an extra text member", body(with({{"fingerprint", extraText}})), true,
         QStringLiteral("how text")},
        {"fingerprint without timeScope", body(with({{"fingerprint", noScope}})), false},
        {"fingerprint a string", body(with({{"fingerprint", QStringLiteral("p/m/t")}})), false},
        {"primaryEntity a number", body(with({{"primaryEntity", 7}})), true, QStringLiteral("how text")},
        {"primaryEntity null", body(with({{"primaryEntity", QJsonValue::Null}})), true, QStringLiteral("how text")},
        {"primaryEntity a text", body(with({{"primaryEntity", QStringLiteral("Cursor")}})), true,
         QStringLiteral("how text"), QStringLiteral("Cursor")},
        {"insight not an object", body(QStringLiteral("text")), false},
        {"ok false", body(base, false), false},
        {"ok missing",
         QJsonDocument(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("insight"), base}}).toJson(),
         false},
    };
    for (const auto &c : cases) {
        // The parser is static and takes raw bytes, so no service, clock or network is involved.
        const Result result = SupabaseAIService::parseSonnetInsightResponse(c.body);
        ASSERT_EQ(std::holds_alternative<Response>(result), c.valid) << c.name;
        if (!c.valid) {
            EXPECT_EQ(std::get<SupabaseAIError>(result).kind, Kind::invalidResponse) << c.name;
            continue;
        }
        const Response &r = std::get<Response>(result);
        EXPECT_EQ(r.header, QStringLiteral(" Head ")) << c.name;
        EXPECT_EQ(r.what, QString()) << c.name;
        EXPECT_EQ(r.how, c.how) << c.name;
        EXPECT_EQ(r.action, QStringLiteral("act")) << c.name;
        EXPECT_EQ(r.primaryEntity, c.primaryEntity) << c.name;
        EXPECT_EQ(r.fingerprint, (InsightFingerprint{QStringLiteral("p"), QStringLiteral("m"), QStringLiteral("t")}))
            << c.name;
    }
}

// --- A released client

// A throttled call, the activity and session check, a sent request and the retry
// after a 401 keep the client's state alive, so each goes on when the client is
// released; the wait for the token does not, so a request whose token comes when
// nothing else of the client is under way is dropped: never sent, never completed.
TEST_F(AIService, ACallGoesOnWithoutItsClientUntilItWaitsForTheToken)
{
    const auto insight = "insight: Mornings are your deep-work window";
    std::unique_ptr<SupabaseAIService> service;
    QDateTime expiringAt;
    const struct
    {
        const char *name;
        // Starts the call and takes it to where the client is released; what it receives.
        std::function<std::shared_ptr<Received>()> arrange;
        // After the release: lets the call's work go on.
        std::function<void()> resume;
        const char *completion; // none: never called; otherwise what describe() says of it
        int sent;
        int sessionChecks;
    } cases[] = {
        {"throttled behind a request in flight: sent and completed",
         [&] {
             // Holding the HTTP layer keeps the first request in flight, so the second call waits
             // in the throttle when the service is released.
             backend.http().hold();
             start(*service);
             EXPECT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
             return start(*service);
         },
         [&] {
             // One second on, the queued call is checked and sent behind the held one; releasing
             // the hold answers both, and the second call's completion still gets its insight.
             scheduler.advance(1);
             EXPECT_TRUE(spinUntil([&] { return backend.http().heldCount() == 2; }));
             backend.http().release();
         },
         insight, 2, 2},
        {"throttled with nothing else under way: checked, then dropped at the token",
         [&] {
             // Here the first request has already finished, so once the throttle lets the queued
             // call through it is checked but never sent.
             await(start(*service));
             return start(*service);
         },
         [&] { scheduler.advance(1); }, nullptr, 1, 2},
        {"before the session check: checked, then dropped at the token", [&] { return start(*service); }, [] {},
         nullptr, 0, 1},
        {"during the session check's prompt, which is dismissed: unauthorized",
         [&] {
             account.refusesFreshSession = true;
             // The service is released from inside the prompt; the prompt then ends refused, and
             // the completion still reports unauthorized.
             account.whilePrompting = [&] { service.reset(); };
             auto received = start(*service);
             EXPECT_TRUE(spinUntil([&] { return account.prompts == 1; }));
             return received;
         },
         [] {}, "Authentication required - please sign in", 0, 1},
        {"waiting for a renewed token: dropped",
         [&] {
             // A session five seconds from expiry makes the call renew the token before sending;
             // holding the HTTP layer keeps that renewal waiting.
             BackendSession expiring = *client.session();
             expiring.expiresAt = expiringAt = addSeconds(clock.now(), 5);
             client.setSession(expiring);
             backend.http().hold();
             auto received = start(*service);
             EXPECT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
             return received;
         },
         [&] {
             backend.http().release();
             // The renewal completes, shown by the new expiry, yet the released call neither sends
             // nor completes.
             EXPECT_TRUE(spinUntil([&] { return client.session()->expiresAt != expiringAt; }));
         },
         nullptr, 0, 1},
        {"in flight: completed from the reply",
         [&] {
             // Held mid-flight, the request keeps the call going, so the reply still reaches the
             // completion after the release.
             backend.http().hold();
             auto received = start(*service);
             EXPECT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
             return received;
         },
         [&] { backend.http().release(); }, insight, 1, 1},
        {"waiting for the renewal after a 401: the retry checks again, then dropped at the token",
         [&] {
             // Every send gets 401 and the token renewal is held, so the retry is waiting for it
             // when the service is released; afterwards it checks the session a second time, then
             // stops at the token.
             reply = [](const BackendDouble::Call &) { return HttpResponse::json(401, QJsonObject{}); };
             backend.http().holdNext("POST", "/auth/v1/token");
             auto received = start(*service);
             EXPECT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
             return received;
         },
         [&] { backend.http().release(); }, nullptr, 1, 2},
    };
    // Counts freshness checks so each case can state how far the call got.
    const auto checks = [this] { return int(account.trace.count(QStringLiteral("requireFreshSession"))); };
    const auto defaultReply = reply;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype sentBefore = functionRequests().size();
        const int checksBefore = checks();
        service = makeService();
        const auto received = c.arrange();
        // The release point of every case: from here the service object is gone.
        service.reset();
        c.resume();
        const int calls = c.completion ? 1 : 0;
        EXPECT_TRUE(spinUntil([&] {
            return received->calls == calls && functionRequests().size() - sentBefore == c.sent &&
                   checks() - checksBefore == c.sessionChecks;
        }));
        settle();
        account.refusesFreshSession = false;
        account.whilePrompting = nullptr;
        reply = defaultReply;
        // Whatever was still on its way has arrived once a later request is answered.
        requestOnce();
        EXPECT_EQ(received->calls, calls);
        if (c.completion) {
            EXPECT_EQ(describe(received->result), c.completion);
        }
        // Each count is one above the case's own, for the request that flushed the case.
        EXPECT_EQ(functionRequests().size() - sentBefore, c.sent + 1);
        EXPECT_EQ(checks() - checksBefore, c.sessionChecks + 1);
        // No throttle timer is left behind by any case.
        EXPECT_EQ(scheduler.pendingCount(), 0);
    }
}

// --- The whole transfer

TEST_F(AIService, AServerThatTricklesItsAnswerIsCutOffAfterTheTransferLimit)
{
    // Bytes arriving every 50 ms keep the connection from going quiet, yet the whole reply does
    // not arrive within the limit given as the service's fourth setting, so the call ends as a
    // timed-out network error.
    reply = [](const BackendDouble::Call &) {
        HttpResponse trickled = HttpResponse::json(200, insightReply(QStringLiteral("Mornings")));
        trickled.trickleMs = 50; // never silent for long, never done in time
        return trickled;
    };
    SupabaseAIService service(SupabaseAIService::Services{
        clock, scheduler, [this]() -> AuthManagerSessionInterface * { return &account; }, 300});
    const SupabaseAIError error = errorOf(await(start(service)));
    EXPECT_EQ(error.kind, Kind::networkError);
    EXPECT_EQ(error.errorDescription(), QStringLiteral("Network error: timed out"));
}

// --- With the real account manager

namespace {

class AIWithTheAccountManager : public AccountFixture
{
protected:
    AIWithTheAccountManager()
    {
        // The AI function always answers with one fixed insight, so only the account manager's
        // handling decides the outcome.
        backend.addFunction(QStringLiteral("ai-insights"), [](const BackendDouble::Call &) {
            return HttpResponse::json(200, insightReply(QStringLiteral("Mornings are your deep-work window")));
        });
    }
};

} // namespace

// Reverted: the client checked freshness before it recorded activity, but it is the
// one writer of "last_activity_time": six hours after the last request every
// request raised the session-expired prompt and failed, also after signing in again.
TEST_F(AIWithTheAccountManager, RequestsSixHoursAfterTheLastOneGoOutWithoutAPrompt)
{
    storeSession(jane);
    makeManager();
    ASSERT_TRUE(auth->isAuthenticated());
    SupabaseAIService service({clock, scheduler, [this]() -> AuthManagerSessionInterface * { return auth.get(); }});
    const auto request = [&service] {
        std::optional<Result> result;
        service.generateSonnetInsight({}, {}, {}, QStringLiteral("time_window"),
                                      [&result](Result r) { result = std::move(r); });
        EXPECT_TRUE(spinUntil([&result] { return result.has_value(); }));
        return result && std::holds_alternative<Response>(*result);
    };
    for (const char *when : {"after seven quiet hours", "after signing in again"}) {
        SCOPED_TRACE(when);
        // The second round signs in again first; staleness still has to be cleared by the request
        // itself.
        if (std::string(when) == "after signing in again")
            signIn(jane);
        // Backdating the last activity by seven hours and letting the manager's periodic check run
        // leaves the session stale before the request.
        env.defaults().setDate(AuthManager::kLastActivityTimeKey, addSeconds(clock.now(), -7 * 3600));
        scheduler.advance(AuthManager::kActivityCheckInterval);
        ASSERT_TRUE(auth->isSessionStale());

        // The request succeeds with no alert, and since activity is recorded before the freshness
        // check, the session is no longer stale and last activity is now.
        EXPECT_TRUE(request());
        EXPECT_EQ(alert.shown, 0);
        EXPECT_FALSE(auth->isSessionStale());
        EXPECT_EQ(env.defaults().date(AuthManager::kLastActivityTimeKey), clock.now());
        EXPECT_TRUE(auth->isAuthenticated());
    }
}
