/*
 * Tests AuthManager's upkeep of a session: restoring a stored one at launch, deciding from the
 * remaining time when to refresh the access token, and the timers and triggers (wake, activation,
 * network return, retry timer) that run that check. They also cover a refresh token the backend
 * refuses, renewed tokens reaching the realtime channel before the old ones expire, and inactivity
 * staleness with its reauthentication alert. The Upkeep fixture can rewrite the expiry the client
 * holds, wait until a running check and its follow-ups finish, and list the session event types
 * sent. Time moves through the fixture's clock and scheduler, so tests count exact refresh
 * requests at chosen seconds.
 */
#include "AccountFixture.h"

#include "backend/RealtimeClient.h"

#include <utility>

using namespace tamlo;
using namespace tamlo::test;

namespace {

class Upkeep : public AccountFixture
{
protected:
    // Replaces the expiry the client holds (the tokens stay valid at the double).
    void setExpiry(std::optional<QDateTime> expiresAt)
    {
        // Copies the client's session, swaps only expiresAt and sets it back, so the client's own
        // view of the remaining time changes while the double keeps accepting the tokens.
        BackendSession session = *auth->supabaseClient()->session();
        session.expiresAt = std::move(expiresAt);
        auth->supabaseClient()->setSession(session);
    }
    // Settles once to let triggered work start, waits until no refresh runs, then settles again so
    // the session event and storage write that follow a refresh also complete.
    void awaitCheck()
    {
        settle();
        EXPECT_TRUE(spinUntil([&] { return !auth->isRefreshing(); }));
        settle();
    }
    QStringList eventTypes() const
    {
        QStringList types;
        for (const HttpRequest &r : sessionEvents())
            types << eventType(r);
        return types;
    }
};

} // namespace

// --- Restore

TEST_F(Upkeep, AStoredSessionThatExpiresWithinThirtySecondsCountsAsSignedOut)
{
    // 20 s left is under the 30 s floor, so the stored session is treated as no session at all.
    storeSession(jane, 20);
    makeManager();
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_EQ(auth->currentUserId(), std::nullopt);
    // No notification, no timers, no store user and no request result from a rejected restore.
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(auth->isUpkeepRunning());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(store->activeUserId(), std::nullopt);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(Upkeep, AStoredSessionWithThirtyOneSecondsIsRestoredAndRenewedAtTheFirstCheck)
{
    // 31 s is just over the 30 s floor, so the session is restored.
    const BackendSession stored = storeSession(jane, 31);
    makeManager();
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(auth->currentUserId(), janeId);
    EXPECT_EQ(auth->currentUserEmail(), jane.email);
    EXPECT_FALSE(auth->isLoading());
    EXPECT_EQ(store->activeUserId(), janeId);
    EXPECT_TRUE(auth->isUpkeepRunning());

    // A restore posts the effective-user change first and then did-sign-in.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].name, notifications::kEffectiveUserDidChange);
    EXPECT_TRUE(isNullValue(posted[0].userInfo.value(QStringLiteral("previousUserId"))));
    EXPECT_EQ(posted[0].userInfo.value(QStringLiteral("newUserId")).toString(), janeId);
    // Unlike a sign-out, a restore's change carries no reason key.
    EXPECT_FALSE(posted[0].userInfo.contains(QStringLiteral("reason")));
    EXPECT_TRUE(posted[0].isAuthenticated);
    EXPECT_EQ(posted[1].name, notifications::kDidSignIn);
    // A restore identifies the person but captures nothing and cancels nothing.
    EXPECT_EQ(analytics.calls, QStringList{QStringLiteral("identify ") + janeId});
    EXPECT_FALSE(trace.join(u'|').contains(QStringLiteral("cancelAllSyncTasks")));

    // The network's first report is the first check: 31 s left, so it renews.
    ASSERT_TRUE(spinUntil([&] { return tokenRequests("refresh_token").size() == 1; }));
    awaitCheck();
    // The refresh rotates the refresh token.
    EXPECT_NE(auth->supabaseClient()->session()->refreshToken, stored.refreshToken);
    ASSERT_TRUE(awaitSessionEvents(1));
    EXPECT_EQ(eventTypes(), QStringList{QStringLiteral("token_refresh")}) << "a restore logs no sign-in";
    // The rotated session replaces the stored one.
    ASSERT_TRUE(spinUntil([&] { return storedSession() == auth->supabaseClient()->session(); }));
}

TEST_F(Upkeep, NothingStoredOrUnreadableMeansSignedOut)
{
    LogCapture logs;
    makeManager();
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_TRUE(posted.empty());
    if (log::kDebugEnabled) {
        EXPECT_TRUE(logs.contains(QStringLiteral("⚠️ [AuthManager] Session restore failed: Not signed in")));
    }

    // A locked keyring: signed out, and the stored item is left for the next launch.
    auth.reset();
    storeSession(jane);
    // Every read of the secret store now reports Locked.
    secrets.failWith(SecretStore::Status::Locked);
    makeManager();
    EXPECT_FALSE(auth->isAuthenticated());
    // Once the failure is lifted, the item is still there, so the manager did not delete it when
    // the read failed.
    secrets.failWith(std::nullopt);
    EXPECT_TRUE(storedSession().has_value());
}

TEST_F(Upkeep, AStoredSessionThatCannotBeRenewedMeansSignedOut)
{
    storeSession(jane, 5);
    // The one refresh is refused with refresh_token_not_found, so the restore ends signed out
    // without posting anything.
    backend.http().failNext("POST", "/auth/v1/token",
                            HttpResponse::json(400, QJsonObject{{QStringLiteral("error_code"),
                                                                 QStringLiteral("refresh_token_not_found")}}));
    makeManager();
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(tokenRequests("refresh_token").size(), 1);
}

TEST_F(Upkeep, OfflineAtLaunchTheStoredSessionWaitsAndIsRestoredLater)
{
    // Tamlo starts at login before the network: the stored token has expired and
    // cannot be renewed yet.
    enum class Trigger { networkReturns, wake, activation, aMinuteLater };
    const std::pair<Trigger, const char *> cases[] = {{Trigger::networkReturns, "network returns"},
                                                      {Trigger::wake, "wake"},
                                                      {Trigger::activation, "activation"},
                                                      {Trigger::aMinuteLater, "a minute later"}};
    for (const auto &[trigger, name] : cases) {
        SCOPED_TRACE(name);
        // Each case starts with a new manager and an empty notification list.
        auth.reset();
        posted.clear();
        const BackendSession stored = storeSession(jane, 5);
        // The stored session had 5 s left; after 60 s it has expired and can only be renewed.
        clock.advance(60);
        // Dropped connections make the renewal fail as if offline, so the restore waits instead of
        // giving up.
        backend.http().setDropConnections(true);
        makeManager();
        EXPECT_FALSE(auth->isAuthenticated());
        EXPECT_TRUE(auth->isRestorePending());
        EXPECT_TRUE(posted.empty());
        // The failed renewal leaves the stored session untouched.
        EXPECT_EQ(storedSession(), stored) << "kept for the next try";

        backend.http().setDropConnections(false);
        switch (trigger) {
        case Trigger::networkReturns:
            network.setOnline(false);
            network.setOnline(true);
            break;
        case Trigger::wake:
            auth->handleWakeFromSleep();
            break;
        case Trigger::activation:
            clock.advance(BackendClient::kRefreshRetryInterval); // activation keeps the minute's wait
            auth->handleAppActivated();
            break;
        case Trigger::aMinuteLater:
            // Firing the retry timer alone is enough to restore.
            scheduler.advance(AuthManager::kRetryInterval);
            break;
        }
        ASSERT_TRUE(spinUntil([&] { return auth->isAuthenticated(); }));
        EXPECT_FALSE(auth->isRestorePending());
        EXPECT_EQ(auth->currentUserId(), janeId);
        EXPECT_EQ(store->activeUserId(), janeId);
        EXPECT_TRUE(auth->isUpkeepRunning());
        // The late restore posts the same two notifications as an immediate one.
        ASSERT_EQ(posted.size(), 2u);
        EXPECT_EQ(posted[1].name, notifications::kDidSignIn);
    }
}

TEST_F(Upkeep, WhileARestoreWaitsASignInTakesOver)
{
    // omar's restore waits offline; jane's sign-in must cancel it so that later triggers do not
    // switch back to omar.
    storeSession(omar, 5);
    clock.advance(60);
    backend.http().setDropConnections(true);
    makeManager();
    ASSERT_TRUE(auth->isRestorePending());
    backend.http().setDropConnections(false);
    signIn(jane);
    EXPECT_FALSE(auth->isRestorePending());
    network.setOnline(false);
    network.setOnline(true);
    scheduler.advance(AuthManager::kRetryInterval);
    settle();
    EXPECT_EQ(auth->currentUserId(), janeId);
}

// --- Refresh

TEST_F(Upkeep, RefreshCheckByRemainingTime)
{
    const struct
    {
        // none means the session carries no expiry.
        std::optional<double> remaining; // none: the session has no expiry
        int refreshes;
        bool event;
        QString line;
    } cases[] = {
        {599, 1, true, QStringLiteral("🔄 [AuthManager] Token expiring soon (in 9min), refreshing...")},
        {600, 0, false, QString()},
        {3000, 0, false, QString()},
        {59, 1, true, QStringLiteral("(in 0min)")},
        // The client renews an expired session itself when asked for it; the check
        // then finds a fresh one.
        {-90, 1, false, QString()},
        {std::nullopt, 1, true,
         QStringLiteral("⚠️ [AuthManager] Session has no expiry timestamp, forcing refresh")},
    };
    makeManager();
    signIn(jane);
    for (const auto &c : cases) {
        // -1 marks the no-expiry case in the trace.
        SCOPED_TRACE(c.remaining ? c.remaining.value() : -1.0);
        backend.http().clearRequests();
        LogCapture logs;
        setExpiry(c.remaining ? std::optional(addSeconds(clock.now(), *c.remaining)) : std::nullopt);
        auth->refreshTokenIfNeeded();
        awaitCheck();
        EXPECT_EQ(tokenRequests("refresh_token").size(), c.refreshes);
        if (c.event) {
            EXPECT_TRUE(awaitSessionEvents(1));
        }
        settle();
        // A refresh made by the check sends token_refresh; the expired case sends none because the
        // client renewed the session itself.
        EXPECT_EQ(eventTypes(), c.event ? QStringList{QStringLiteral("token_refresh")} : QStringList());
        if (log::kDebugEnabled && !c.line.isEmpty()) {
            EXPECT_TRUE(logs.contains(c.line));
        }
    }
}

TEST_F(Upkeep, ASessionWithoutExpiryIsRefreshedAtEveryCheck)
{
    makeManager();
    signIn(jane);
    backend.http().clearRequests();
    for (int i = 1; i <= 2; ++i) {
        // The expiry is cleared before each check because every refresh installs a session that
        // has one.
        setExpiry(std::nullopt);
        auth->refreshTokenIfNeeded();
        awaitCheck();
        EXPECT_EQ(tokenRequests("refresh_token").size(), i);
        EXPECT_TRUE(awaitSessionEvents(i));
    }
}

TEST_F(Upkeep, TriggersDuringACheckMakeNoSecondRefresh)
{
    makeManager();
    signIn(jane);
    backend.http().clearRequests();
    setExpiry(addSeconds(clock.now(), 599));
    LogCapture logs;
    // Holding every request keeps the first refresh in progress while the other triggers arrive.
    backend.http().hold();
    auth->handleWakeFromSleep();
    // A wake starts the check synchronously, so a refresh is already under way on return.
    EXPECT_TRUE(auth->isRefreshing());
    auth->handleAppActivated();
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    network.setOnline(false);
    network.setOnline(true);
    auth->refreshTokenIfNeeded();
    backend.http().release();
    awaitCheck();
    EXPECT_EQ(tokenRequests("refresh_token").size(), 1);
    if (log::kDebugEnabled) {
        // Activation, network return and the explicit call each log one skip; the wake is the one
        // that refreshed.
        EXPECT_EQ(logs.all().count(QStringLiteral("🔄 [AuthManager] Refresh already in progress, skipping")), 3);
        EXPECT_TRUE(logs.contains(QStringLiteral("💤 [AuthManager] Woke from sleep, checking token...")));
        EXPECT_TRUE(logs.contains(QStringLiteral("🌐 [AuthManager] Network available, checking token...")));
    }
}

TEST_F(Upkeep, TheTimerChecksEvery3300Seconds)
{
    // A token whose renewal ahead (at 3420 s) comes after the timer's first check.
    backend.setAccessTokenLifetime(3800);
    makeManager();
    signIn(jane);
    backend.http().clearRequests();
    // At 3299 s the timer has not fired, so 501 s left triggers nothing yet.
    scheduler.advance(3299);
    awaitCheck();
    EXPECT_TRUE(tokenRequests("refresh_token").isEmpty());
    // The tick at 3300 s finds 3800 − 3300 = 500 s left, under 600, and refreshes.
    scheduler.advance(1); // 500 s left
    awaitCheck();
    EXPECT_EQ(tokenRequests("refresh_token").size(), 1);
    ASSERT_TRUE(awaitSessionEvents(1));
    EXPECT_EQ(eventType(sessionEvents().first()), QStringLiteral("token_refresh"));
}

TEST_F(Upkeep, AFailedRefreshChangesNothingAndIsTriedAgainAtMostOnceAMinute)
{
    makeManager();
    signIn(jane);
    setExpiry(addSeconds(clock.now(), 100));
    // Three 503s: the first check, the timer's retry a minute later, and the wake.
    backend.http().failNext("POST", "/auth/v1/token", HttpResponse::json(503, QJsonObject{}), 3);
    posted.clear();
    auth->refreshTokenIfNeeded();
    awaitCheck();
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(tokenRequests("refresh_token").size(), 1);

    // Activations and the renewal due meanwhile (at 50 s) ask nobody within the minute.
    auth->handleAppActivated();
    awaitCheck();
    // One second short of the retry interval, still inside the minute, so no request is sent.
    scheduler.advance(AuthManager::kRetryInterval - 1);
    awaitCheck();
    EXPECT_EQ(tokenRequests("refresh_token").size(), 1);

    // A minute after the failure the upkeep tries again by itself.
    scheduler.advance(1);
    awaitCheck();
    EXPECT_EQ(tokenRequests("refresh_token").size(), 2);
    // The computer waking (or the network returning) need not wait.
    auth->handleWakeFromSleep();
    awaitCheck();
    EXPECT_EQ(tokenRequests("refresh_token").size(), 3);
    EXPECT_TRUE(auth->isAuthenticated());
}

TEST_F(Upkeep, ARefreshTokenTheBackendRefusesEndsTheSignIn)
{
    makeManager();
    signIn(jane);
    // Signed out everywhere from another computer: the refresh token is dead.
    backend.http().failNext(
        "POST", "/auth/v1/token",
        HttpResponse::json(400, QJsonObject{{QStringLiteral("code"), 400},
                                            {QStringLiteral("error_code"), QStringLiteral("refresh_token_not_found")},
                                            {QStringLiteral("msg"), QStringLiteral("Invalid Refresh Token")}}),
        20);
    posted.clear();
    trace.clear();
    clock.advance(3600 - 5); // every request now needs a renewal
    // Five reads, each of which needs a renewal; a single refresh request serves or fails them
    // all.
    for (int i = 0; i < 5; ++i) {
        std::optional<BackendResult<QJsonValue>> read;
        QObject context;
        auth->supabaseClient()->execute(RestQuery(QStringLiteral("notes")).select(), &context,
                                        [&read](const BackendResult<QJsonValue> &r) { read = r; });
        ASSERT_TRUE(spinUntil([&] { return read.has_value(); }));
    }
    ASSERT_TRUE(spinUntil([&] { return !posted.empty(); }));
    settle();
    EXPECT_EQ(tokenRequests("refresh_token").size(), 1) << "the dead token went out once";
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_EQ(auth->currentUserId(), std::nullopt);
    EXPECT_FALSE(auth->isUpkeepRunning());
    EXPECT_EQ(store->activeUserId(), std::nullopt);
    ASSERT_EQ(posted.size(), 1u);
    // A refused refresh token ends the sign-in with reason authExpired, cancels jane's sync tasks
    // and deletes the stored session.
    EXPECT_EQ(posted[0].userInfo.value(QStringLiteral("reason")).toString(), QStringLiteral("authExpired"));
    EXPECT_TRUE(trace.contains(QStringLiteral("cancelAllSyncTasks store=") + janeId));
    ASSERT_TRUE(spinUntil([&] { return !storedSession().has_value(); }));
    // Nothing is tried again.
    scheduler.advance(3600);
    settle();
    EXPECT_EQ(tokenRequests("refresh_token").size(), 1);
}

TEST_F(Upkeep, TheTokenIsRenewedAheadAndTheRealtimeChannelGetsItBeforeTheOldOneExpires)
{
    // A two-minute token makes renewals come within the test's simulated time.
    backend.setAccessTokenLifetime(120);
    backend.addTable(QStringLiteral("notes"), {{QStringLiteral("id"), QStringLiteral("user_id")}});
    backend.setOwnerScoped(QStringLiteral("notes"));
    makeManager();
    signIn(jane);
    // The sign-in's first check (the network's first report) finds less than ten
    // minutes left on a two-minute token and renews it at once; the test starts from
    // that token, so that nothing of the sign-in is still under way when time passes.
    ASSERT_TRUE(spinUntil([&] { return tokenRequests("refresh_token").size() == 1; }));
    awaitCheck();
    const BackendSession first = *auth->supabaseClient()->session();
    RealtimeClient &realtime = RealtimeClient::of(*auth->supabaseClient(), scheduler);
    RealtimeChannel *channel = realtime.channel(QStringLiteral("notes"));
    channel->onPostgresChanges(RealtimeChannel::ChangeEvent::All, QStringLiteral("public"), QStringLiteral("notes"));
    std::optional<BackendResult<BackendDone>> joined;
    QObject context;
    channel->subscribe(&context, [&joined](const BackendResult<BackendDone> &r) { joined = r; });
    ASSERT_TRUE(spinUntil([&] { return joined.has_value(); }));
    ASSERT_FALSE(isError(*joined));
    backend.http().clearRequests();

    // Time passes with the connection alive (every heartbeat answered).
    const auto pass = [&](double seconds) {
        for (; seconds > 0; seconds -= 5) {
            scheduler.advance(std::min(seconds, 5.0));
            ASSERT_TRUE(spinUntil([&] { return !realtime.isHeartbeatPending(); }));
        }
    };
    // 60 s before the end of a two-minute token (the later of the two rules here).
    EXPECT_EQ(AuthManager::renewalDelay(120), 60);
    // At 59 s no renewal has been made.
    pass(59);
    settle();
    EXPECT_TRUE(tokenRequests("refresh_token").isEmpty());
    // The tokens the channel was handed after the first (a late notice of the sign-in
    // may hand it the first one again, which changes nothing).
    const auto newTokens = [&] {
        QStringList tokens;
        for (const auto &frame : backend.realtimeFrames(QStringLiteral("access_token"))) {
            const QString token = frame.payload.value(QStringLiteral("access_token")).toString();
            if (token != first.accessToken && !tokens.contains(token))
                tokens << token;
        }
        return tokens;
    };
    // The 60th second triggers the renewal, and the channel receives the new token before the
    // first one's expiry.
    pass(1);
    ASSERT_TRUE(spinUntil([&] { return !newTokens().isEmpty(); }));
    EXPECT_LT(clock.now(), *first.expiresAt);
    const BackendSession renewed = *auth->supabaseClient()->session();
    EXPECT_NE(renewed.accessToken, first.accessToken);
    EXPECT_EQ(newTokens(), QStringList{renewed.accessToken});
    EXPECT_EQ(tokenRequests("refresh_token").size(), 1);

    // And so on with each new token.
    pass(60);
    ASSERT_TRUE(spinUntil([&] { return newTokens().size() == 2; }));
    EXPECT_EQ(tokenRequests("refresh_token").size(), 2);
    channel->unsubscribe(nullptr);
}

TEST_F(Upkeep, TheRenewalDelay)
{
    const struct
    {
        double lifetime, delay;
    } cases[] = {
        {3600, 3240}, // 90 % of an hour
        {600, 540},   // 60 s and 90 % meet
        {300, 240},   // 60 s before the end
        {100, 50},    // never before half the lifetime
        {0, 0},       {-30, 0},
    };
    // The delay is the earlier of 90 % of the lifetime and 60 s before its end, but never earlier
    // than half the lifetime, and 0 for a lifetime of 0 or less; for 100: min(90, 40) = 40, raised
    // to 50.
    for (const auto &c : cases)
        EXPECT_EQ(AuthManager::renewalDelay(c.lifetime), c.delay) << c.lifetime;
}

TEST_F(Upkeep, NoTriggerWorksWhileNobodyIsSignedIn)
{
    makeManager();
    auth->handleWakeFromSleep();
    auth->handleAppActivated();
    network.setOnline(false);
    network.setOnline(true);
    EXPECT_FALSE(auth->isRefreshing());
    scheduler.advance(7200);
    settle();
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(Upkeep, HandleUnauthorizedTellsWhetherASessionIsUsable)
{
    makeManager();
    // The callback must not run synchronously; the spin waits for its answer.
    const auto ask = [this] {
        std::optional<bool> usable;
        QObject context;
        auth->handleUnauthorized(&context, [&usable](bool u) { usable = u; });
        EXPECT_FALSE(usable.has_value()) << "answers after the call returned";
        EXPECT_TRUE(spinUntil([&] { return usable.has_value(); }));
        return usable.value_or(false);
    };
    // Not signed in: no usable session.
    EXPECT_FALSE(ask());
    signIn(jane);
    EXPECT_TRUE(ask());
    // Expired 90 s ago, with both refresh attempts refused, so the session is unusable.
    setExpiry(addSeconds(clock.now(), -90));
    backend.http().failNext("POST", "/auth/v1/token", HttpResponse::json(400, QJsonObject{}), 2);
    EXPECT_FALSE(ask());
}

TEST_F(Upkeep, ShouldRetryAllowsOneRetryPerKey)
{
    makeManager();
    const QString key = QStringLiteral("ai-") + uuidString(newUuid());
    // Per key the answer alternates true, false, true, false; other keys are independent.
    EXPECT_TRUE(auth->shouldRetry(key));
    EXPECT_FALSE(auth->shouldRetry(key));
    EXPECT_TRUE(auth->shouldRetry(key));
    EXPECT_FALSE(auth->shouldRetry(key));
    EXPECT_TRUE(auth->shouldRetry(QStringLiteral("ai-a")));
    EXPECT_TRUE(auth->shouldRetry(QStringLiteral("ai-b")));
}

// --- Inactivity

TEST_F(Upkeep, StaleAfterMoreThanSixHoursWithoutActivity)
{
    const struct
    {
        // Idle time at the first inactivity tick; none removes the recorded activity.
        std::optional<double> idleAtFirstTick;
        bool stale;
    } cases[] = {{std::nullopt, false}, {21600, false}, {21601, true}};
    for (const auto &c : cases) {
        makeManager();
        signIn(jane);
        LogCapture logs;
        // The inactivity timer first fires 300 s after the sign-in.
        const QDateTime firstTick = addSeconds(clock.now(), 300);
        if (c.idleAtFirstTick)
            env.defaults().setDate(AuthManager::kLastActivityTimeKey, addSeconds(firstTick, -*c.idleAtFirstTick));
        else
            env.defaults().removeObject(AuthManager::kLastActivityTimeKey);
        scheduler.advance(299);
        EXPECT_FALSE(auth->isSessionStale());
        scheduler.advance(1);
        // Exactly six hours (21600 s) is not stale; one second more is.
        EXPECT_EQ(auth->isSessionStale(), c.stale) << c.idleAtFirstTick.value_or(-1);
        if (log::kDebugEnabled && c.stale) {
            EXPECT_TRUE(logs.contains(QStringLiteral("⏰ [AuthManager] Session stale after 6h inactivity")));
        }
        // Nothing else happens: nobody is signed out.
        EXPECT_TRUE(auth->isAuthenticated());
        if (!c.idleAtFirstTick) {
            // Without a recorded activity the session never goes stale.
            scheduler.advance(30000);
            EXPECT_FALSE(auth->isSessionStale());
        }
    }
}

TEST_F(Upkeep, FreshSessionAndActivityForTheInsightClient)
{
    makeManager();
    signIn(jane);
    // Fresh: no prompt, nothing recorded by the check itself.
    env.defaults().removeObject(AuthManager::kLastActivityTimeKey);
    // A fresh session returns ok without prompting.
    EXPECT_EQ(auth->requireFreshSession(), AuthManager::FreshSessionResult::ok);
    EXPECT_EQ(alert.shown, 0);
    EXPECT_FALSE(env.defaults().contains(AuthManager::kLastActivityTimeKey));

    // Stale: the check prompts, and a dismissal leaves the session stale.
    env.defaults().setDate(AuthManager::kLastActivityTimeKey, addSeconds(clock.now(), -30000));
    scheduler.advance(300);
    ASSERT_TRUE(auth->isSessionStale());
    alert.answer = ReauthenticationAlertInterface::Choice::cancel;
    EXPECT_EQ(auth->requireFreshSession(), AuthManager::FreshSessionResult::cancelled);
    EXPECT_EQ(alert.shown, 1);
    EXPECT_TRUE(auth->isSessionStale());

    // Recording activity stores now as a date and clears the mark.
    clock.advance(12.5);
    auth->updateActivity();
    EXPECT_EQ(env.defaults().date(AuthManager::kLastActivityTimeKey), clock.now());
    EXPECT_FALSE(auth->isSessionStale());
    EXPECT_EQ(auth->requireFreshSession(), AuthManager::FreshSessionResult::ok);
    EXPECT_EQ(alert.shown, 1);
}

TEST_F(Upkeep, TheReauthenticationAlert)
{
    makeManager();
    signIn(jane);
    env.defaults().setDate(AuthManager::kLastActivityTimeKey, addSeconds(clock.now(), -30000));
    scheduler.advance(300);
    ASSERT_TRUE(auth->isSessionStale());
    ASSERT_TRUE(awaitSessionEvents(1)); // sign_in
    settle();

    alert.answer = ReauthenticationAlertInterface::Choice::cancel;
    EXPECT_EQ(auth->promptReauthentication(), AuthManager::FreshSessionResult::cancelled);
    EXPECT_TRUE(auth->isSessionStale());
    EXPECT_TRUE(auth->isAuthenticated());

    alert.answer = ReauthenticationAlertInterface::Choice::signIn;
    // Choosing to sign in ends authentication but keeps the user id, email, store user and upkeep,
    // and sends a "session_timeout" event.
    EXPECT_EQ(auth->promptReauthentication(), AuthManager::FreshSessionResult::needsReauth);
    EXPECT_EQ(alert.shown, 2);
    EXPECT_FALSE(auth->isSessionStale());
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_EQ(auth->currentUserId(), janeId);
    EXPECT_EQ(auth->currentUserEmail(), jane.email);
    EXPECT_EQ(store->activeUserId(), janeId);
    EXPECT_TRUE(auth->isUpkeepRunning());
    ASSERT_TRUE(awaitSessionEvents(2));
    EXPECT_EQ(eventType(sessionEvents()[1]), QStringLiteral("session_timeout"));

    // Signing in again restarts the upkeep without doubling it.
    signIn(jane);
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(scheduler.pendingCount(), 3) << "one refresh timer, one renewal and one inactivity timer";
    EXPECT_EQ(network.observerCount(), 1);
}

TEST_F(Upkeep, RepeatedStartsKeepOneTimerOfEachKindAndOneNetworkWatch)
{
    makeManager();
    signIn(jane);
    signIn(jane);
    signIn(omar);
    // Three sign-ins leave one timer of each kind and one network observer.
    EXPECT_EQ(scheduler.pendingCount(), 3);
    EXPECT_EQ(network.observerCount(), 1);
}
