/*
 * Tests the auth manager's Google sign-in through the browser and its callback against the backend
 * double, and how the bundle's keys decide whether there is a backend and which callback scheme is
 * used. Each SignIn test starts with a manager whose restore has finished; Configuration tests
 * rewrite the bundle and make the manager themselves. Time moves only through the manual
 * scheduler, and asynchronous work is awaited with spinUntil. The checks read the manager's state,
 * the posted notifications with what observers saw, the trace of sync and analytics calls, and the
 * requests the double received.
 */
#include "AccountFixture.h"

#include "SilentSecretStore.h"
#include "backend/BackendSettings.h"

#include <QUrlQuery>

#include <atomic>
#include <future>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Makes the manager before each test, so every SignIn test starts after the restore with nobody
// signed in.
class SignIn : public AccountFixture
{
protected:
    void SetUp() override { makeManager(); }
};

QVariant userInfoValue(const PostedNotification &n, const QString &key)
{
    return n.userInfo.value(key);
}

} // namespace

TEST_F(SignIn, ThroughTheBrowserAndTheDeliveredCallback)
{
    EXPECT_FALSE(auth->isAuthenticated());
    const QUrl address = startSignIn();
    // Opening the browser does not keep the manager loading; the flow stays active until a
    // callback or the ten-minute limit ends it.
    EXPECT_FALSE(auth->isLoading()) << "the person is in the browser; the button is back";
    EXPECT_TRUE(auth->isOAuthFlowActive());
    EXPECT_EQ(address.path(), QStringLiteral("/auth/v1/authorize"));
    const QUrlQuery query(address);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded),
              QStringLiteral("tamlo://auth-callback"));
    // The test requires prompt=select_account as the last query item, not only somewhere in the
    // query.
    EXPECT_EQ(query.queryItems().last(), std::pair(QStringLiteral("prompt"), QStringLiteral("select_account")));

    const QUrl callback = callbackFor(address, jane);
    auth->handleOpenURL(callback);
    EXPECT_FALSE(auth->isOAuthFlowActive());
    // handleOpenURL ends the flow and sets loading at once, before the token exchange answers.
    EXPECT_TRUE(auth->isLoading()) << "exchanging";
    ASSERT_TRUE(spinUntil([&] { return !auth->isLoading(); }));

    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(auth->currentUserId(), janeId);
    EXPECT_EQ(auth->currentUserEmail(), jane.email);
    EXPECT_EQ(auth->errorMessage(), std::nullopt);
    EXPECT_EQ(store->activeUserId(), janeId);
    EXPECT_TRUE(auth->isUpkeepRunning());

    // The user change, then the sign-in, each seeing the final state.
    ASSERT_EQ(posted.size(), 2u);
    const PostedNotification &change = posted[0];
    EXPECT_EQ(change.name, QStringLiteral("AuthManager.effectiveUserDidChange"));
    // On a first sign-in previousUserId is present but null; the three keys are previousUserId,
    // newUserId and timestamp, with no reason.
    EXPECT_TRUE(isNullValue(userInfoValue(change, QStringLiteral("previousUserId"))));
    EXPECT_EQ(userInfoValue(change, QStringLiteral("newUserId")).toString(), janeId);
    EXPECT_EQ(userInfoValue(change, QStringLiteral("timestamp")).toDateTime(), clock.now());
    EXPECT_FALSE(change.userInfo.contains(QStringLiteral("reason")));
    EXPECT_EQ(change.userInfo.size(), 3);
    // These fields were read by the observer during delivery, so they show the state was already
    // final when the notification went out.
    EXPECT_TRUE(change.isAuthenticated);
    EXPECT_FALSE(change.isLoading);
    EXPECT_EQ(change.currentUserId, janeId);
    EXPECT_EQ(change.storeUser, janeId);
    EXPECT_EQ(posted[1].name, QStringLiteral("AuthManagerDidSignIn"));
    EXPECT_TRUE(posted[1].userInfo.isEmpty());

    // A first sign-in cancels no uploads.
    EXPECT_EQ(trace, QStringList({QStringLiteral("identify ") + janeId, QStringLiteral("capture sign_in method=google"),
                                  QStringLiteral("AuthManager.effectiveUserDidChange"),
                                  QStringLiteral("AuthManagerDidSignIn")}));

    // The "sign_in" event at the backend, with the new session's token.
    ASSERT_TRUE(awaitSessionEvents(1));
    // The session event reaches the double after sign-in returns, which is why the test awaited it
    // first.
    const HttpRequest event = sessionEvents().first();
    // The event is authorized with the new session's access token.
    EXPECT_EQ(event.header("Authorization"), "Bearer " + auth->supabaseClient()->session()->accessToken.toLatin1());
    EXPECT_EQ(event.header("Content-Type"), "application/json");
    const QJsonObject body = event.json().toObject();
    EXPECT_EQ(body.value(QStringLiteral("eventType")).toString(), QStringLiteral("sign_in"));
    const QJsonObject device = body.value(QStringLiteral("deviceInfo")).toObject();
    EXPECT_EQ(device.value(QStringLiteral("platform")).toString(), QStringLiteral("Linux"));
    EXPECT_EQ(device.value(QStringLiteral("appVersion")).toString(), QStringLiteral("2.4.1"));
    EXPECT_FALSE(device.value(QStringLiteral("osVersion")).toString().isEmpty());
    // deviceInfo has exactly platform, appVersion (the bundle's 2.4.1) and osVersion.
    EXPECT_EQ(device.size(), 3);

    // The session lives in the secret store.
    ASSERT_TRUE(spinUntil([&] { return storedSession().has_value(); }));
    // The session is written to the secret store after sign-in completes, so the test waits before
    // comparing it whole.
    EXPECT_EQ(storedSession(), auth->supabaseClient()->session());
}

TEST_F(SignIn, ErrorsOfTheCallback)
{
    // Descriptions are decoded, so "+" and "%20" both become spaces; a missing or empty
    // description gives "Unknown error"; codes are matched exactly, so "Access_Denied" falls
    // through to the generic message with its description "x".
    const struct
    {
        QByteArray query;
        QString message;
    } cases[] = {
        {"error=access_denied&error_description=The+user+denied", QStringLiteral("Sign-in was cancelled")},
        {"error=user_cancelled", QStringLiteral("Sign-in was cancelled")},
        {"error=flow_state_not_found&error_description=x",
         QStringLiteral("Sign-in session expired. Please try again quickly.")},
        {"error=invalid_request&error_description=x", QStringLiteral("Invalid sign-in request")},
        {"error=server_error&error_description=Unable+to+exchange+external+code",
         QStringLiteral("Sign-in failed: Unable to exchange external code")},
        {"error=server_error&error_description=a%20b+c", QStringLiteral("Sign-in failed: a b c")},
        {"error=server_error", QStringLiteral("Sign-in failed: Unknown error")},
        {"error=server_error&error_description", QStringLiteral("Sign-in failed: Unknown error")},
        {"error_description=x&error=Access_Denied", QStringLiteral("Sign-in failed: x")}, // codes are case-sensitive
    };
    // Each error ends the flow, so every case presses the button again first.
    for (const auto &c : cases) {
        startSignIn();
        auth->handleOpenURL(QUrl::fromEncoded("tamlo://auth-callback?" + c.query));
        EXPECT_FALSE(auth->isLoading()) << c.query.constData();
        EXPECT_EQ(auth->errorMessage(), c.message) << c.query.constData();
        EXPECT_FALSE(auth->isAuthenticated());
        EXPECT_FALSE(auth->isOAuthFlowActive());
    }
    // No notification and no PKCE token request: an error callback never touches the signed-in
    // state.
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(tokenRequests("pkce").isEmpty());
}

TEST_F(SignIn, AnErrorFromTheProviderArrivesThroughTheBrowser)
{
    // The double's authorize page redirects with this error, so it maps to the same message as a
    // hand-made callback.
    backend.setAuthorizeError(QStringLiteral("access_denied"), QStringLiteral("The user denied access"));
    auth->handleOpenURL(callbackFor(startSignIn(), jane));
    EXPECT_EQ(auth->errorMessage(), QStringLiteral("Sign-in was cancelled"));
    EXPECT_FALSE(auth->isLoading());
}

TEST_F(SignIn, AnErrorItemWithoutValueIsNoError)
{
    const QUrl callback = callbackFor(startSignIn(), jane);
    // An "error" item with no value is appended after the code; it is not treated as a failure and
    // the code is still exchanged.
    auth->handleOpenURL(QUrl::fromEncoded(callback.toEncoded() + "&error"));
    ASSERT_TRUE(spinUntil([&] { return !auth->isLoading(); }));
    EXPECT_TRUE(auth->isAuthenticated());
}

TEST_F(SignIn, OtherAddressesAreIgnored)
{
    startSignIn();
    for (const char *address : {"tamlo://settings?code=1", "other://auth-callback?error=access_denied",
                                "https://auth-callback/?error=access_denied", "tamlo:auth-callback"}) {
        auth->handleOpenURL(QUrl::fromEncoded(address));
        EXPECT_FALSE(auth->isLoading()) << address;
        EXPECT_TRUE(auth->isOAuthFlowActive()) << address;
        EXPECT_EQ(auth->errorMessage(), std::nullopt) << address;
    }
}

TEST_F(SignIn, WithoutACallbackTheSignInEndsAsCancelledAfterTenMinutes)
{
    startSignIn();
    // At 599 seconds the flow is still active; the 600th second ends it as cancelled.
    scheduler.advance(599);
    EXPECT_TRUE(auth->isOAuthFlowActive());
    EXPECT_EQ(auth->errorMessage(), std::nullopt);
    scheduler.advance(1);
    EXPECT_FALSE(auth->isLoading());
    EXPECT_FALSE(auth->isOAuthFlowActive());
    EXPECT_EQ(auth->errorMessage(), QStringLiteral("Sign-in was cancelled"));

    // The person finished in the browser after all: the callback still signs in.
    auth->handleOpenURL(callbackFor(browser.opened.last(), jane));
    // The timeout ends the wait but not the attempt: the attempt's own callback still exchanges
    // and signs in.
    ASSERT_TRUE(spinUntil([&] { return !auth->isLoading(); }));
    EXPECT_TRUE(auth->isAuthenticated());
}

TEST_F(SignIn, ANewPressStartsANewAttemptAndTheOldCallbackIsRefused)
{
    // The first tab was closed; the button is usable again at once.
    const QUrl first = startSignIn();
    ASSERT_FALSE(auth->isLoading());
    const QUrl oldCallback = callbackFor(first, omar);
    const QUrl second = startSignIn();
    // Each press makes a new PKCE verifier, so the code_challenge sent to the browser differs.
    EXPECT_NE(QUrlQuery(second).queryItemValue(QStringLiteral("code_challenge")),
              QUrlQuery(first).queryItemValue(QStringLiteral("code_challenge")))
        << "a new verifier";
    EXPECT_TRUE(auth->isOAuthFlowActive());

    // A late callback of the first attempt signs nobody in.
    auth->handleOpenURL(oldCallback);
    // The first attempt's callback ends loading without signing anyone in or posting anything.
    ASSERT_TRUE(spinUntil([&] { return !auth->isLoading(); }));
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_TRUE(posted.empty());

    // The current attempt's callback still does.
    auth->handleOpenURL(callbackFor(second, jane));
    ASSERT_TRUE(spinUntil([&] { return auth->isAuthenticated(); }));
    EXPECT_EQ(auth->currentUserId(), janeId);
    EXPECT_EQ(auth->errorMessage(), std::nullopt);

    // The ten-minute limit of the first attempt ended with it.
    scheduler.advance(600);
    // Past the 600 seconds no cancellation message appears, so the first attempt's timer did not
    // survive the second press.
    EXPECT_EQ(auth->errorMessage(), std::nullopt);
}

TEST_F(SignIn, AnExchangeAnsweredAfterASignOutSignsNobodyIn)
{
    signIn(jane);
    const QUrl callback = callbackFor(startSignIn(), omar);
    // Holding the double's answers keeps the token exchange in flight while the sign-out happens.
    backend.http().hold();
    auth->handleOpenURL(callback);
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    posted.clear();
    auth->signOut(SignOutReason::userInitiated);
    // The exchange's answer arrives after the sign-out; the test checks that it is dropped.
    backend.http().release();
    ASSERT_TRUE(spinUntil([&] { return !posted.empty() && !auth->isLoading(); }));
    settle();
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_EQ(auth->currentUserId(), std::nullopt);
    EXPECT_FALSE(auth->supabaseClient()->session().has_value());
    EXPECT_EQ(store->activeUserId(), std::nullopt);
    // Only the sign-out's user change is posted, with a null newUserId.
    ASSERT_EQ(posted.size(), 1u) << "only the sign-out";
    EXPECT_TRUE(isNullValue(posted[0].userInfo.value(QStringLiteral("newUserId"))));
    // The stored session is removed asynchronously, so the test waits for it.
    ASSERT_TRUE(spinUntil([&] { return !storedSession().has_value(); }));
}

TEST_F(SignIn, ACallbackEndsTheWaitForTheBrowser)
{
    signIn(jane);
    // Ten minutes after a completed sign-in no cancellation message overwrites the success.
    scheduler.advance(600);
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(auth->errorMessage(), std::nullopt);
}

TEST_F(SignIn, ABrowserThatCannotBeOpened)
{
    // The opener reports failure, and the flow ends at once with an error.
    browser.setFails(true);
    startSignIn();
    EXPECT_FALSE(auth->isLoading());
    EXPECT_FALSE(auth->isOAuthFlowActive());
    EXPECT_EQ(auth->errorMessage(), QStringLiteral("Failed to start authentication session"));
}

TEST_F(SignIn, AFailedExchangeKeepsTheStateAndShowsTheError)
{
    signIn(jane);
    const QUrl callback = callbackFor(startSignIn(), omar);
    // The next token request is answered with 500 and a msg; the error message joins the status
    // and the msg, as "HTTP 500: boom".
    backend.http().failNext("POST", "/auth/v1/token",
                            HttpResponse::json(500, QJsonObject{{QStringLiteral("msg"), QStringLiteral("boom")}}));
    trace.clear();
    posted.clear();
    auth->handleOpenURL(callback);
    ASSERT_TRUE(spinUntil([&] { return !auth->isLoading(); }));
    EXPECT_EQ(auth->errorMessage(), QStringLiteral("HTTP 500: boom"));
    // Jane stays signed in and nothing is traced or posted: a failed exchange changes nothing but
    // the error message.
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(auth->currentUserId(), janeId);
    EXPECT_EQ(store->activeUserId(), janeId);
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(trace.isEmpty());
}

TEST_F(SignIn, ACallbackNobodyAskedForSignsNobodyIn)
{
    // A code with no started attempt is refused before any token request.
    auth->handleOpenURL(QUrl::fromEncoded("tamlo://auth-callback?code=forged"));
    ASSERT_TRUE(spinUntil([&] { return !auth->isLoading(); }));
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_EQ(auth->errorMessage(), QStringLiteral("No sign-in was started here"));
    EXPECT_TRUE(tokenRequests("pkce").isEmpty());
}

TEST_F(SignIn, TheSamePersonAgain)
{
    signIn(jane);
    trace.clear();
    posted.clear();
    // Signing the same user in again still posts a change, from janeId to janeId, but cancels no
    // sync tasks.
    signIn(jane);
    EXPECT_FALSE(trace.join(u'|').contains(QStringLiteral("cancelAllSyncTasks")));
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(userInfoValue(posted[0], QStringLiteral("previousUserId")).toString(), janeId);
    EXPECT_EQ(userInfoValue(posted[0], QStringLiteral("newUserId")).toString(), janeId);
    EXPECT_EQ(store->activeUserId(), janeId);
}

TEST_F(SignIn, AnAccountSwitchCancelsUploadsBeforeTheStoreSwitches)
{
    signIn(jane);
    trace.clear();
    posted.clear();
    signIn(omar);
    ASSERT_FALSE(trace.isEmpty());
    // The first traced call is the sync cancellation while the store still names Jane, and it
    // happens once.
    EXPECT_EQ(trace.first(), QStringLiteral("cancelAllSyncTasks store=") + janeId);
    EXPECT_EQ(trace.count(QStringLiteral("cancelAllSyncTasks store=") + janeId), 1);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(userInfoValue(posted[0], QStringLiteral("previousUserId")).toString(), janeId);
    EXPECT_EQ(userInfoValue(posted[0], QStringLiteral("newUserId")).toString(), omarId);
    // Observers of the user change already see the store on Omar.
    EXPECT_EQ(posted[0].storeUser, omarId);
    EXPECT_EQ(auth->currentUserEmail(), omar.email);
}

// The store's keyring may not answer (a prompt nobody sees, up to half a minute each
// time): signing in does not wait for it. The sessions of somebody who used the
// program before signing in wait, on the store's worker, for the key that adopts them.
TEST_F(SignIn, DoesNotWaitForAKeyringThatNeverAnswers)
{
    // Drops the fixture's manager and store so the store can be rebuilt over a secret store that
    // does not answer.
    auth.reset();
    store.reset();
    SilentSecretStore silent;
    std::atomic<bool> released{false};
    std::promise<void> testDone;
    // Should the sign-in wait after all, the watchdog lets the keyring answer, and says so.
    auto watchdog = std::async(std::launch::async, [&silent, &released, done = testDone.get_future()] {
        done.wait_for(std::chrono::seconds(20));
        released = true;
        silent.release();
    });
    // Writes a sessions file for the local user, so the store has earlier sessions that need a key
    // from the keyring.
    const QString local = Locations::current().productFolderPath() + QStringLiteral("/Users/local/sessions.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(local).path()));
    QFile sealed(local);
    ASSERT_TRUE(sealed.open(QIODevice::WriteOnly));
    sealed.write(QByteArray(256, 's'));
    sealed.close();
    store = std::make_unique<SessionPersistenceManager>(
        SessionPersistenceManager::Services{silent, clock, env.defaults(), notifications},
        Locations::current().productFolderPath());
    sync.store = store.get();
    std::vector<bool> releasedWhenPosted;
    // Records, at each sign-in notification, whether the watchdog had already released the
    // keyring.
    notifications.addObserver(notifications::kDidSignIn, nullptr,
                              [&](const Notification &) { releasedWhenPosted.push_back(released); });
    makeManager();
    // This load leaves the store's worker waiting on the silent keyring while the sign-in runs.
    store->loadSessions(store.get(), [](const std::vector<FocusSession> &) {}); // the engine's first load

    signIn(jane);
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(store->activeUserId(), janeId);
    // One sign-in notification, posted before any release: signing in did not wait for the
    // keyring.
    EXPECT_EQ(releasedWhenPosted, std::vector<bool>{false});
    // Signing out does not wait either.
    signOutAndWait();
    EXPECT_EQ(store->activeUserId(), std::nullopt);
    EXPECT_FALSE(released);

    // Ends the watchdog's wait early and waits for it to release the keyring before manager and
    // store are destroyed.
    testDone.set_value();
    watchdog.wait();
    auth.reset();
    store.reset();
}

TEST_F(SignIn, AUserWithoutEmail)
{
    // With an empty email, currentUserEmail is nullopt and identify carries only the id.
    signIn({QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555")), QString()});
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(auth->currentUserEmail(), std::nullopt);
    EXPECT_EQ(analytics.calls.first(), QStringLiteral("identify 11111111-2222-4333-8444-555555555555"));
}

TEST_F(SignIn, AnalyticsThatIsNotConfiguredCapturesNothing)
{
    // Analytics that is not configured records no call, identify included.
    analytics.configured = false;
    signIn(jane);
    EXPECT_TRUE(analytics.calls.isEmpty());
}

TEST_F(SignIn, LogsNeitherTheCodeNorTheQueryNorWholeIdentifiers)
{
    // Collects every log line written during the sign-in.
    LogCapture logs;
    const QUrl callback = callbackFor(startSignIn(), jane);
    const QString code = QUrlQuery(callback).queryItemValue(QStringLiteral("code"));
    auth->handleOpenURL(callback);
    ASSERT_TRUE(spinUntil([&] { return !auth->isLoading(); }));
    settle();
    // Every line either build writes; a debug build writes many.
    if (log::kDebugEnabled) {
        ASSERT_FALSE(logs.all().isEmpty());
    }
    for (const QString &line : logs.all()) {
        EXPECT_FALSE(line.contains(code)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("code_challenge"))) << line.toStdString();
        EXPECT_FALSE(line.contains(janeId)) << line.toStdString();
        EXPECT_FALSE(line.contains(jane.email)) << line.toStdString();
    }
    if (log::kDebugEnabled) {
        EXPECT_TRUE(logs.contains(QStringLiteral("handleOpenURL called ===== tamlo://auth-callback")));
        EXPECT_TRUE(logs.contains(QStringLiteral("j***@example.com")));
        EXPECT_TRUE(logs.contains(QStringLiteral("[Auth] User change: nil... -> 6F1C2A8E..., reason: sign-in")));
    }
}

// --- Configuration

namespace {

// Makes no manager in SetUp: each test writes its bundle first and then makes the manager.
class Configuration : public AccountFixture
{};

} // namespace

TEST_F(Configuration, WithoutABackendEverySignInSaysSoAndNothingElseHappens)
{
    // An undefined value makes writeBundle remove the key.
    const QJsonValue absent;
    const QJsonObject bundles[] = {
        {{QStringLiteral("SUPABASE_URL"), absent}},
        {{QStringLiteral("SUPABASE_ANON_KEY"), absent}},
        {{QStringLiteral("SUPABASE_URL"), QStringLiteral("localhost")}},
        {{QStringLiteral("SUPABASE_URL"), QStringLiteral("http://")}},
        {{QStringLiteral("SUPABASE_URL"), 42}},
    };
    // Each bundle lacks a usable backend: no address, no key, an address without a scheme, one
    // without a host, or a number.
    for (const QJsonObject &bundle : bundles) {
        writeBundle(bundle);
        makeManager();
        EXPECT_EQ(auth->supabaseClient(), nullptr) << QJsonDocument(bundle).toJson().constData();
        auth->signInWithGoogle();
        settle();
        EXPECT_EQ(auth->errorMessage(), QStringLiteral("Supabase not configured"));
        EXPECT_FALSE(auth->isLoading());
        EXPECT_TRUE(browser.opened.isEmpty());
        auth->handleOpenURL(QUrl::fromEncoded("tamlo://auth-callback?code=x"));
        EXPECT_FALSE(auth->isLoading());
        auth->refreshTokenIfNeeded();
        bool usable = true;
        QObject context;
        // Without a client, handleUnauthorized reports the session unusable through its callback,
        // which may arrive later, hence the wait.
        auth->handleUnauthorized(&context, [&usable](bool u) { usable = u; });
        ASSERT_TRUE(spinUntil([&] { return !usable; }));
    }
    // None of these calls reaches the double.
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(Configuration, AnEmptyKeyStillMakesAClient)
{
    // An empty key string still counts as configured; only a missing key does not.
    writeBundle({{QStringLiteral("SUPABASE_ANON_KEY"), QString()}});
    makeManager();
    EXPECT_NE(auth->supabaseClient(), nullptr);
}

// The views ask the manager whether there is an account service; it answers what the
// bundle says, and has a client exactly when it says yes.
TEST_F(Configuration, TheAccountServiceIsThereExactlyWhenTheBundleNamesABackend)
{
    const QJsonValue absent;
    const struct
    {
        const char *label;
        QJsonObject changes;
        bool accountService;
    } rows[] = {
        {"the double", {}, true},
        {"an empty key", {{QStringLiteral("SUPABASE_ANON_KEY"), QString()}}, true},
        {"no address", {{QStringLiteral("SUPABASE_URL"), absent}}, false},
        {"no key", {{QStringLiteral("SUPABASE_ANON_KEY"), absent}}, false},
        {"an address without a host", {{QStringLiteral("SUPABASE_URL"), QStringLiteral("localhost")}}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        writeBundle(row.changes);
        makeManager();
        EXPECT_EQ(auth->hasAccountService(), row.accountService);
        // hasAccountService agrees with BackendSettings::isConfigured in every row.
        EXPECT_EQ(auth->hasAccountService(), BackendSettings::isConfigured());
        EXPECT_EQ(auth->supabaseClient() != nullptr, row.accountService);
        // Local mode and showsSignedInContent both hold exactly when there is no account service.
        EXPECT_EQ(isLocalMode(auth.get()), !row.accountService);
        EXPECT_EQ(showsSignedInContent(auth.get()), !row.accountService);
    }
}

TEST_F(Configuration, TheCallbackScheme)
{
    const QJsonValue absent;
    // Builds CFBundleURLTypes with one entry holding the given schemes.
    const auto types = [](const QJsonValue &schemes) {
        return QJsonArray{QJsonObject{{QStringLiteral("CFBundleURLSchemes"), schemes}}};
    };
    // Per these rows, the first scheme is taken when CFBundleURLTypes is an array of objects whose
    // first object holds an array of strings; any other shape falls back to tamlo-dev when the
    // identifier contains ".dev" ("com.dev.x" included) and to tamlo otherwise.
    const struct
    {
        QJsonValue urlTypes;
        QString identifier;
        QString scheme;
    } cases[] = {
        {types(QJsonArray{QStringLiteral("first"), QStringLiteral("second")}), QStringLiteral("com.x.dev"),
         QStringLiteral("first")},
        {absent, QStringLiteral("com.quellhaven.tamlo.dev"), QStringLiteral("tamlo-dev")},
        {absent, QStringLiteral("com.dev.x"), QStringLiteral("tamlo-dev")},
        {absent, QStringLiteral("com.quellhaven.tamlo"), QStringLiteral("tamlo")},
        {types(QJsonArray{}), QStringLiteral("com.x.dev"), QStringLiteral("tamlo-dev")},
        {QJsonArray{QJsonObject{}}, QStringLiteral("com.x"), QStringLiteral("tamlo")},
        {types(QJsonArray{QStringLiteral("a"), 3}), QStringLiteral("com.x"), QStringLiteral("tamlo")},
        {QJsonArray{QJsonObject{{QStringLiteral("CFBundleURLSchemes"), QJsonArray{QStringLiteral("a")}}}, 1},
         QStringLiteral("com.x"), QStringLiteral("tamlo")},
        {QStringLiteral("tamlo-x"), QStringLiteral("com.x"), QStringLiteral("tamlo")},
    };
    for (const auto &c : cases) {
        writeBundle(
            {{QStringLiteral("CFBundleURLTypes"), c.urlTypes}, {QStringLiteral("CFBundleIdentifier"), c.identifier}});
        // urlScheme is static and follows the bundle just rewritten, so no manager is needed.
        EXPECT_EQ(AuthManager::urlScheme(), c.scheme)
            << QJsonDocument(QJsonObject{{"t", c.urlTypes}}).toJson().constData();
    }
}

TEST_F(Configuration, ACallbackSchemeThatIsNoUrl)
{
    // A scheme with a space gives no valid redirect address, so sign-in stops before the browser
    // is opened.
    writeBundle(
        {{QStringLiteral("CFBundleURLTypes"),
          QJsonArray{QJsonObject{{QStringLiteral("CFBundleURLSchemes"), QJsonArray{QStringLiteral("bad scheme")}}}}}});
    makeManager();
    auth->signInWithGoogle();
    ASSERT_TRUE(spinUntil([&] { return !auth->isLoading(); }));
    EXPECT_EQ(auth->errorMessage(), QStringLiteral("Invalid redirect URL configuration"));
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(Configuration, CallbacksFollowTheConfiguredScheme)
{
    // With no URL types and a .dev identifier, the callback scheme is tamlo-dev.
    writeBundle({{QStringLiteral("CFBundleURLTypes"), QJsonValue()},
                 {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.quellhaven.tamlo.dev")}});
    makeManager();
    const QUrl address = startSignIn();
    EXPECT_EQ(QUrlQuery(address).queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded),
              QStringLiteral("tamlo-dev://auth-callback"));
    auth->handleOpenURL(QUrl::fromEncoded("tamlo://auth-callback?error=access_denied"));
    EXPECT_TRUE(auth->isOAuthFlowActive()) << "another scheme is not ours";
    EXPECT_EQ(auth->errorMessage(), std::nullopt);
    auth->handleOpenURL(callbackFor(address, jane));
    ASSERT_TRUE(spinUntil([&] { return !auth->isLoading(); }));
    EXPECT_TRUE(auth->isAuthenticated());
}
