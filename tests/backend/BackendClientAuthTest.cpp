/*
 * Tests BackendClient's sign-in and session handling against a local backend reached over HTTP:
 * the PKCE sign-in address, the code exchange, token refresh and sign-out. The BackendAuth fixture
 * wraps each asynchronous client call in run<T>, which hands the call a context object and a
 * completion and returns the result. It also counts sessionChanged signals, so each test can check
 * how often the session was replaced. Tests move time with clock and shape network timing through
 * backend.http() with hold and release, failNext and dropped connections. They then inspect the
 * requests the backend recorded.
 */
#include "BackendFixture.h"
#include "TestEnvironment.h"

#include "backend/Pkce.h"
#include "platform/Uuid.h"

#include <QUrlQuery>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class BackendAuth : public BackendFixture
{
protected:
    BackendAuth()
    {
        // Counts every sessionChanged emission. For example, a sign-in followed by one refresh
        // gives 2.
        QObject::connect(&client, &BackendClient::sessionChanged, &client, [this] { ++sessionChanges; });
    }

    QUrl callback() const { return BackendClient::callbackUrl(QStringLiteral("tamlo")); }

    BackendResult<BackendSession> exchange(const QUrl &callbackUrl)
    {
        return run<BackendSession>(
            [&](QObject *context, auto done) { client.exchangeCodeForSession(callbackUrl, context, done); });
    }
    BackendResult<BackendSession> refresh()
    {
        return run<BackendSession>([&](QObject *context, auto done) { client.refreshSession(context, done); });
    }
    BackendResult<BackendDone> signOut()
    {
        return run<BackendDone>([&](QObject *context, auto done) { client.signOut(context, done); });
    }

    int sessionChanges = 0;
};

// Query items are fully decoded and kept in order, repeats included, so tests can check both
// positions and percent-decoded values.
QList<std::pair<QString, QString>> items(const QUrl &url)
{
    QList<std::pair<QString, QString>> out;
    for (const auto &[k, v] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        out.append({k, v});
    return out;
}

} // namespace

TEST_F(BackendAuth, GoogleAddressAsksForPkceAndTheAccountChooser)
{
    const QUrl url = client.googleSignInUrl(callback());
    EXPECT_EQ(url.scheme(), QStringLiteral("http"));
    EXPECT_EQ(url.path(), QStringLiteral("/auth/v1/authorize"));
    const auto q = items(url);
    // Exactly five parameters in a fixed order: provider, redirect, challenge, challenge method
    // and prompt.
    ASSERT_EQ(q.size(), 5);
    EXPECT_EQ(q[0], std::pair(QStringLiteral("provider"), QStringLiteral("google")));
    EXPECT_EQ(q[1], std::pair(QStringLiteral("redirect_to"), QStringLiteral("tamlo://auth-callback")));
    EXPECT_EQ(q[2].first, QStringLiteral("code_challenge"));
    // 43 characters is the unpadded base64url length of a SHA-256 digest, as the s256 method uses.
    EXPECT_EQ(q[2].second.size(), 43);
    EXPECT_EQ(q[3], std::pair(QStringLiteral("code_challenge_method"), QStringLiteral("s256")));
    EXPECT_EQ(q[4], std::pair(QStringLiteral("prompt"), QStringLiteral("select_account")));
    EXPECT_FALSE(url.toString().contains(backend.anonKey())) << "the browser never sees the key";
    // Building the address leaves a verifier in the client; the sign-in test shows it is gone
    // after a successful exchange.
    EXPECT_TRUE(client.hasPendingSignIn());

    // Each address has its own verifier.
    EXPECT_NE(items(client.googleSignInUrl(callback()))[2].second, q[2].second);
}

TEST(SelectAccountPrompt, ReplacesEveryPromptAndGoesLast)
{
    // Three prompt parameters, one of them without a value, are mixed with other items; the
    // encoded value %2B%26 must survive unchanged.
    const QUrl url =
        QUrl::fromEncoded("https://h.example/auth/v1/authorize?prompt=consent&a=1&prompt=none&b=%2B%26&prompt");
    // Every prompt is dropped, the other items keep their order and encoding, and a single
    // prompt=select_account is appended.
    EXPECT_EQ(withSelectAccountPrompt(url).query(QUrl::FullyEncoded),
              QStringLiteral("a=1&b=%2B%26&prompt=select_account"));
    // An address with no query at all gets the prompt as its only item.
    EXPECT_EQ(withSelectAccountPrompt(QUrl(QStringLiteral("https://h.example/x"))).query(),
              QStringLiteral("prompt=select_account"));
}

TEST_F(BackendAuth, SignInThroughTheBrowserAndTheCodeExchange)
{
    backend.setSignInUser(jane);
    const QUrl url = client.googleSignInUrl(callback());
    // followAuthorize goes through the authorize address the way a browser would and returns the
    // address it ends on, here the tamlo callback.
    const QUrl back = followAuthorize(url);
    ASSERT_EQ(back.scheme(), QStringLiteral("tamlo"));
    EXPECT_EQ(back.host(), QStringLiteral("auth-callback"));

    const BackendSession session = value(exchange(back));
    EXPECT_EQ(session.user.id, jane.id);
    EXPECT_EQ(session.user.email, jane.email);
    // The expiry comes from the controlled clock: 3600 seconds after now.
    EXPECT_EQ(session.expiresAt, clock.now().addSecs(3600));
    EXPECT_EQ(client.session(), session);
    EXPECT_EQ(sessionChanges, 1);
    EXPECT_FALSE(client.hasPendingSignIn());

    // One token request only. It carries the key as apikey and no Authorization header, because
    // nobody was signed in yet.
    const auto token = requestsTo("POST", "/auth/v1/token");
    ASSERT_EQ(token.size(), 1);
    EXPECT_EQ(token[0].rawQuery, "grant_type=pkce");
    EXPECT_EQ(token[0].header("apikey"), backend.anonKey().toLatin1());
    EXPECT_FALSE(token[0].hasHeader("Authorization"));
    const QJsonObject body = token[0].json().toObject();
    EXPECT_EQ(body.value(QStringLiteral("auth_code")).toString(),
              QUrlQuery(back).queryItemValue(QStringLiteral("code")));
    // The verifier that was sent must hash to the challenge the backend saw in the authorize
    // address, so both come from the same pair.
    EXPECT_EQ(pkce::challengeFor(body.value(QStringLiteral("code_verifier")).toString().toLatin1()),
              backend.lastCodeChallenge().toLatin1());
}

TEST_F(BackendAuth, ACodeNeedsTheVerifierOfItsOwnAddress)
{
    const QUrl first = followAuthorize(client.googleSignInUrl(callback()));
    backend.setSignInUser(omar);
    const QUrl second = followAuthorize(client.googleSignInUrl(callback())); // replaces the verifier
    // first holds a code issued for the earlier verifier, but the client now keeps the second
    // address's verifier. The backend answers 400 bad_code_verifier, and nothing is installed.
    const BackendError e = error(exchange(first));
    EXPECT_EQ(e.kind, BackendError::Kind::Http);
    EXPECT_EQ(e.httpStatus, 400);
    EXPECT_EQ(e.code, QStringLiteral("bad_code_verifier"));
    EXPECT_FALSE(client.session());
    EXPECT_EQ(sessionChanges, 0);
    // The refused old code leaves the current attempt's verifier.
    EXPECT_EQ(value(exchange(second)).user.id, omar.id);
}

TEST_F(BackendAuth, AnExchangeAnsweredAfterASignOutInstallsNothing)
{
    // Jane is signed in, then a code for Omar is obtained. Its exchange request is held, so the
    // sign-out happens while the exchange is in flight.
    signIn(jane);
    backend.setSignInUser(omar);
    const QUrl back = followAuthorize(client.googleSignInUrl(callback()));
    backend.http().hold();
    QObject context;
    std::optional<BackendResult<BackendSession>> exchanged;
    client.exchangeCodeForSession(back, &context, [&](auto r) { exchanged = r; });
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    bool signedOut = false;
    client.signOut(&context, [&](auto) { signedOut = true; });
    backend.http().release();
    ASSERT_TRUE(spinUntil([&] { return exchanged && signedOut; }));
    // The late answer is reported as SessionChanged, and the session the sign-out cleared stays
    // empty.
    EXPECT_EQ(error(*exchanged).kind, BackendError::Kind::SessionChanged);
    EXPECT_FALSE(client.session());
    EXPECT_EQ(sessionChanges, 2) << "the sign-in and the sign-out only";
}

TEST_F(BackendAuth, ACodeAndItsVerifierAreGoodForOneExchange)
{
    const QUrl back = followAuthorize(client.googleSignInUrl(callback()));
    // The first exchange uses up the stored verifier, so the same callback again fails locally
    // with NoPendingSignIn.
    value(exchange(back));
    EXPECT_EQ(error(exchange(back)).kind, BackendError::Kind::NoPendingSignIn);

    // A new address gives the client a fresh verifier, so the old code is sent again. The backend
    // has already used that flow and answers 404 flow_state_not_found.
    client.googleSignInUrl(callback());
    const BackendError reused = error(exchange(back));
    EXPECT_EQ(reused.httpStatus, 404);
    EXPECT_EQ(reused.code, QStringLiteral("flow_state_not_found"));
}

TEST_F(BackendAuth, CallbacksWithoutACodeSendNothing)
{
    client.googleSignInUrl(callback());
    // The error callback becomes SignInRejected. Its description is percent-decoded, so each %20
    // becomes a space.
    const BackendError rejected = error(
        exchange(QUrl::fromEncoded("tamlo://auth-callback?error=access_denied&error_description=User%20said%20no")));
    EXPECT_EQ(rejected.kind, BackendError::Kind::SignInRejected);
    EXPECT_EQ(rejected.code, QStringLiteral("access_denied"));
    EXPECT_EQ(rejected.message, QStringLiteral("User said no"));

    // A callback with neither a code nor an error is an InvalidRequest. Neither case reaches the
    // server, as the empty request list shows.
    EXPECT_EQ(error(exchange(QUrl::fromEncoded("tamlo://auth-callback?state=1"))).kind,
              BackendError::Kind::InvalidRequest);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(BackendAuth, ProviderErrorsComeBackInTheCallback)
{
    backend.setAuthorizeError(QStringLiteral("server_error"), QStringLiteral("Unable to exchange external code"));
    const QUrl back = followAuthorize(client.googleSignInUrl(callback()));
    EXPECT_EQ(QUrlQuery(back).queryItemValue(QStringLiteral("error")), QStringLiteral("server_error"));
    // Form encoding: the words arrive joined by "+".
    EXPECT_EQ(QUrlQuery(back).queryItemValue(QStringLiteral("error_description")),
              QStringLiteral("Unable+to+exchange+external+code"));
}

TEST_F(BackendAuth, RefreshRotatesTheRefreshToken)
{
    const BackendSession first = signIn(jane);
    // Sixty seconds pass, so the renewed expiry (now plus 3600) differs from the first one.
    clock.advance(60);
    const BackendSession renewed = value(refresh());
    EXPECT_NE(renewed.accessToken, first.accessToken);
    EXPECT_NE(renewed.refreshToken, first.refreshToken);
    EXPECT_EQ(renewed.user, first.user);
    EXPECT_EQ(renewed.expiresAt, clock.now().addSecs(3600));
    EXPECT_EQ(client.session(), renewed);
    // Two changes: the sign-in and the refresh.
    EXPECT_EQ(sessionChanges, 2);
    // Once rotated, the old refresh token is no longer active at the server.
    EXPECT_FALSE(backend.isRefreshTokenActive(first.refreshToken));

    const auto token = requestsTo("POST", "/auth/v1/token");
    ASSERT_EQ(token.size(), 1);
    EXPECT_EQ(token[0].rawQuery, "grant_type=refresh_token");
    // The body carries only the old refresh token.
    EXPECT_EQ(token[0].json().toObject(), (QJsonObject{{QStringLiteral("refresh_token"), first.refreshToken}}));
}

TEST_F(BackendAuth, ConcurrentRefreshesShareOneRequest)
{
    signIn(jane);
    // Requests are held, so all three refresh calls are made while the first request is still
    // outstanding.
    backend.http().hold();
    QObject context;
    QList<BackendResult<BackendSession>> results;
    for (int i = 0; i < 3; ++i)
        client.refreshSession(&context, [&](const BackendResult<BackendSession> &r) { results.append(r); });
    // Only one request reaches the server; the other two calls wait for its answer.
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    backend.http().release();
    ASSERT_TRUE(spinUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(requestsTo("POST", "/auth/v1/token").size(), 1);
    // All three callers get the same new session, and that session is the one installed.
    for (const auto &r : results)
        EXPECT_EQ(value(r), *client.session());
}

TEST_F(BackendAuth, CurrentSessionRenewsOnlyNearTheEnd)
{
    signIn(jane);
    // The clock moves to one second before the expiry margin begins: 3600 minus kExpiryMargin
    // minus 1 seconds after sign-in.
    clock.advance(3600 - BackendClient::kExpiryMargin - 1);
    const auto current = [&] {
        return value(run<BackendSession>([&](QObject *c, auto done) { client.currentSession(c, done); }));
    };
    const BackendSession held = current();
    // Still outside the margin, currentSession returns the held session without sending anything.
    EXPECT_TRUE(backend.requests().isEmpty());

    // Two seconds later the token is one second inside the margin, so currentSession refreshes it
    // first.
    clock.advance(2);
    const BackendSession renewed = current();
    EXPECT_NE(renewed.accessToken, held.accessToken);
    EXPECT_EQ(requestsTo("POST", "/auth/v1/token").size(), 1);

    // With no session at all, currentSession fails with NotSignedIn.
    client.setSession(std::nullopt);
    EXPECT_EQ(error(run<BackendSession>([&](QObject *c, auto done) { client.currentSession(c, done); })).kind,
              BackendError::Kind::NotSignedIn);
}

TEST_F(BackendAuth, ARefreshTokenRefusedForGoodEndsTheSession)
{
    // Builds a JSON error answer with the given status.
    const auto authError = [](int status, const QJsonObject &body) { return HttpResponse::json(status, body); };
    const struct
    {
        const char *name;
        std::optional<HttpResponse> answer; // nothing: the double's own answer to a used token
    } cases[] = {
        {"used token", std::nullopt},
        {"not found", authError(400, {{QStringLiteral("code"), 400},
                                      {QStringLiteral("error_code"), QStringLiteral("refresh_token_not_found")},
                                      {QStringLiteral("msg"), QStringLiteral("Invalid Refresh Token")}})},
        {"older form",
         authError(400, {{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                         {QStringLiteral("error_description"), QStringLiteral("Invalid Refresh Token")}})},
        {"session gone", authError(401, {{QStringLiteral("code"), 401},
                                         {QStringLiteral("error_code"), QStringLiteral("session_not_found")}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a fresh sign-in, because the previous case ended with the session
        // removed.
        const BackendSession session = signIn(jane);
        // Either the next token request gets the given error answer, or a refresh rotates the
        // token and the old session is put back. In the second form the next refresh sends a token
        // the server has already used.
        if (c.answer) {
            backend.http().failNext("POST", "/auth/v1/token", *c.answer);
        } else {
            value(refresh());
            client.setSession(session); // the used refresh token again
        }
        int expired = 0;
        const auto connection =
            QObject::connect(&client, &BackendClient::sessionExpired, &client, [&expired] { ++expired; });
        const BackendError e = error(refresh());
        QObject::disconnect(connection);
        // Every form must count as refused for good: the missing token, the older invalid_grant, a
        // 401 session_not_found, and the backend's own answer to a used token.
        EXPECT_TRUE(e.isRefreshTokenRefused()) << e.description().toStdString();
        EXPECT_FALSE(client.session()) << "a refused token is never sent again";
        EXPECT_EQ(expired, 1);
        // With the session gone, a further refresh fails locally with NotSignedIn.
        EXPECT_EQ(error(refresh()).kind, BackendError::Kind::NotSignedIn);
    }
}

TEST_F(BackendAuth, ARenewalThatFailedInPassingWaitsAMinute)
{
    const struct
    {
        const char *name;
        std::optional<HttpResponse> answer; // nothing: the connection is dropped
    } cases[] = {
        {"unavailable", HttpResponse::json(503, QJsonObject{})},
        {"too many", HttpResponse::json(429, QJsonObject{})},
        {"other 400",
         HttpResponse::json(400, QJsonObject{{QStringLiteral("error_code"), QStringLiteral("validation_failed")}})},
        {"no network", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const BackendSession session = signIn(jane);
        // Requests are cleared so that the counts below cover only this case.
        backend.http().clearRequests();
        if (c.answer)
            backend.http().failNext("POST", "/auth/v1/token", *c.answer);
        else
            backend.http().setDropConnections(true);
        // Each failure in this table is passing: 503, 429, a 400 with another code, or a dropped
        // connection. Each one leaves the session in place.
        const BackendError first = error(refresh());
        backend.http().setDropConnections(false);
        EXPECT_FALSE(first.isRefreshTokenRefused());
        EXPECT_EQ(client.session(), session) << "kept for the next try";
        const qsizetype sent = requestsTo("POST", "/auth/v1/token").size(); // a dropped one is not recorded

        // Within the minute the failure is answered again without asking.
        clock.advance(BackendClient::kRefreshRetryInterval - 1);
        EXPECT_EQ(error(refresh()).description(), first.description());
        EXPECT_EQ(requestsTo("POST", "/auth/v1/token").size(), sent);
        // Then it goes out again.
        clock.advance(1);
        // kRefreshRetryInterval seconds after the failure, the refresh goes out and succeeds,
        // adding exactly one request.
        value(refresh());
        EXPECT_EQ(requestsTo("POST", "/auth/v1/token").size(), sent + 1);
    }

    // The network's return needs no waiting.
    signIn(jane);
    backend.http().clearRequests();
    backend.http().failNext("POST", "/auth/v1/token", HttpResponse::json(503, QJsonObject{}));
    error(refresh());
    // retryRefreshNow ends the wait, so the next refresh is sent without advancing the clock: two
    // token requests in all.
    client.retryRefreshNow();
    value(refresh());
    EXPECT_EQ(requestsTo("POST", "/auth/v1/token").size(), 2);
}

TEST_F(BackendAuth, ARefreshAnsweredAfterSignOutDoesNotRestoreTheSession)
{
    signIn(jane);
    // Both the refresh and the sign-out requests are held by the server.
    backend.http().hold();
    QObject context;
    std::optional<BackendResult<BackendSession>> refreshed;
    std::optional<BackendResult<BackendDone>> signedOut;
    client.refreshSession(&context, [&](auto r) { refreshed = r; });
    client.signOut(&context, [&](auto r) { signedOut = r; });
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 2; }));
    // The sign-out clears the session locally before the server replies to either request.
    EXPECT_FALSE(client.session());
    backend.http().release();
    ASSERT_TRUE(spinUntil([&] { return refreshed && signedOut; }));
    // The refresh's answer is discarded as SessionChanged, while the sign-out itself succeeds and
    // the session stays empty.
    EXPECT_EQ(error(*refreshed).kind, BackendError::Kind::SessionChanged);
    value(*signedOut);
    EXPECT_FALSE(client.session());
}

TEST_F(BackendAuth, SignOutEndsEverySessionOfThePerson)
{
    const BackendSession session = signIn(jane);
    // A second session for Jane exists at the server; this client does not hold it.
    backend.issueSession(jane); // signed in on another computer too
    ASSERT_EQ(backend.activeSessionCount(jane.id), 2);

    value(signOut());
    EXPECT_FALSE(client.session());
    EXPECT_EQ(backend.activeSessionCount(jane.id), 0);
    const auto logout = requestsTo("POST", "/auth/v1/logout");
    ASSERT_EQ(logout.size(), 1);
    // scope=global ends both of the person's sessions, so the count drops to 0. The bearer is this
    // session's access token.
    EXPECT_EQ(logout[0].rawQuery, "scope=global");
    EXPECT_EQ(logout[0].header("Authorization"), "Bearer " + session.accessToken.toLatin1());

    // Nobody signed in: nothing to end, nothing sent.
    backend.http().clearRequests();
    value(signOut());
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(BackendAuth, SignOutWithAnExpiredTokenRenewsItFirst)
{
    signIn(jane);
    // 4000 seconds is past the 3600-second lifetime. The client first refreshes with one token
    // request, and the logout still ends the session at the server.
    clock.advance(4000);
    value(signOut());
    EXPECT_EQ(requestsTo("POST", "/auth/v1/token").size(), 1);
    EXPECT_EQ(backend.activeSessionCount(jane.id), 0);
}

TEST_F(BackendAuth, SignOutDropsTheSessionWhateverTheServiceSays)
{
    struct Case
    {
        std::optional<int> status; // nothing: the connection is refused
        bool succeeds;
    };
    // 401, 403 and 404 count as success; 500 and a dropped connection are reported as errors. In
    // every case the local session is gone.
    for (const Case c :
         {Case{401, true}, Case{403, true}, Case{404, true}, Case{500, false}, Case{std::nullopt, false}}) {
        signIn(jane);
        if (c.status)
            backend.http().failNext("POST", "/auth/v1/logout", HttpResponse::json(*c.status, QJsonObject{}));
        else
            backend.http().setDropConnections(true);
        const auto result = signOut();
        backend.http().setDropConnections(false);
        // The dropped-connection case prints as status 0.
        EXPECT_EQ(!isError(result), c.succeeds) << c.status.value_or(0);
        if (!c.status) {
            EXPECT_EQ(error(result).kind, BackendError::Kind::Network);
        }
        EXPECT_FALSE(client.session());
    }
}

// A sign-out the service missed (a 503, no connection) leaves the refresh token valid
// there; it is sent again once the service answers, and ends only that session.
TEST_F(BackendAuth, ASignOutTheServiceMissedIsSentAgainOnceItAnswers)
{
    struct Case
    {
        const char *name;
        bool refused;        // the connection is refused, else a 503
        double laterSeconds; // before the service answers again
        bool signedInAgain;  // Jane signed in again meanwhile
    };
    const Case cases[] = {
        {"a 503", false, 30, false},
        {"no connection", true, 30, false},
        {"after the access token expired", false, 4000, false},
        {"with a new sign-in meanwhile", false, 30, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.http().clearRequests();
        signIn(jane);
        if (c.refused)
            backend.http().setDropConnections(true);
        else
            backend.http().failNext("POST", "/auth/v1/logout", HttpResponse::json(503, QJsonObject{}));
        // The sign-out reports an error, yet the session is cleared here and a revocation is kept
        // pending, while the server still holds the session.
        EXPECT_TRUE(isError(signOut()));
        backend.http().setDropConnections(false);
        EXPECT_FALSE(client.session()) << "signed out here at once";
        EXPECT_TRUE(client.hasPendingRevocation());
        ASSERT_EQ(backend.activeSessionCount(jane.id), 1) << "still valid at the service";

        // In the 4000-second case the dropped session's access token has expired meanwhile, yet
        // the revocation still ends that session.
        clock.advance(c.laterSeconds);
        if (c.signedInAgain)
            signIn(jane);
        // Any call the service answers sends it again.
        execute(RestQuery(QStringLiteral("notes")).select(QStringLiteral("*")));
        ASSERT_TRUE(spinUntil([&] { return !client.hasPendingRevocation(); }));
        // scope=local ends only the missed session, so a sign-in made meanwhile survives: the
        // count is 1 instead of 0.
        EXPECT_EQ(backend.activeSessionCount(jane.id), c.signedInAgain ? 1 : 0);
        const auto logout = requestsTo("POST", "/auth/v1/logout");
        ASSERT_FALSE(logout.isEmpty());
        EXPECT_EQ(logout.last().rawQuery, "scope=local");
        // With no session and the request list reset, a further call must not send the logout
        // again.
        client.setSession(std::nullopt);
        backend.http().clearRequests();
        execute(RestQuery(QStringLiteral("notes")).select(QStringLiteral("*")));
        // One pass of the event loop lets any queued logout go out before the check.
        QCoreApplication::processEvents();
        EXPECT_TRUE(requestsTo("POST", "/auth/v1/logout").isEmpty()) << "sent once";
    }
}

TEST_F(BackendAuth, NothingSecretReachesTheLog)
{
    // The capture covers the whole flow: sign-in, exchange, refresh and sign-out.
    LogCapture log;
    signIn(jane);
    const QUrl back = followAuthorize(client.googleSignInUrl(callback()));
    const BackendSession session = value(exchange(back));
    value(refresh());
    value(signOut());
    const QString code = QUrlQuery(back).queryItemValue(QStringLiteral("code"));
    // A Debug build logs every exchange, so the lines below hold them; a release build
    // logs none of them.
    if (log::kDebugEnabled)
        ASSERT_TRUE(log.contains(QStringLiteral("/auth/v1/token"))) << log.all().join('\n').toStdString();
    else
        EXPECT_EQ(log.all(), QStringList());
    for (const QString &line : log.all()) {
        // No line may contain the access token, the refresh token, the authorization code or the
        // public key.
        for (const QString &secret : {session.accessToken, session.refreshToken, code, backend.anonKey()})
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}
