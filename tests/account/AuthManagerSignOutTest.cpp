/*
 * Tests AuthManager's sign-out by calling signOut with a reason and checking three things: the
 * local teardown (upkeep, timers, network watch, the store's active user), the one
 * effective-user-change notification with its userInfo, and the requests the backend received. The
 * SignOut fixture signs jane in and then empties the recorders, so each test sees only what its
 * own sign-out causes. SignOutAtTheBackend installs a session-event function that refuses tokens
 * of ended sessions, which makes the order of the "sign_out" event and the logout observable,
 * along with the timed resend of a logout the backend missed. The last groups cover sign-out with
 * no backend URL and the content and failure handling of session events.
 */
#include "AccountFixture.h"
#include "NetworkSettle.h"

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Every test starts signed in as jane. trace, posted and analytics.calls are emptied after the
// sign-in, so they hold only what the test's own calls produce.
class SignOut : public AccountFixture
{
protected:
    void SetUp() override
    {
        makeManager();
        signIn(jane);
        // Kept before any sign-out because the client holds no session afterwards; tests compare
        // it with the Authorization header of the "sign_out" event.
        token = auth->supabaseClient()->session()->accessToken;
        trace.clear();
        posted.clear();
        analytics.calls.clear();
    }

    QString token;
};

} // namespace

TEST_F(SignOut, InItsOrderWithItsPayload)
{
    // signOut returns before the backend answers, so the checks up to the spin see only the part
    // done synchronously.
    auth->signOut(SignOutReason::userInitiated);
    // Everything local is done before the backend answers.
    EXPECT_TRUE(auth->isLoading());
    EXPECT_FALSE(auth->isUpkeepRunning());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(network.observerCount(), 0);
    EXPECT_EQ(store->activeUserId(), std::nullopt);
    EXPECT_TRUE(auth->isAuthenticated()) << "published state changes after the backend answered";

    // Runs the event loop until the notification is posted, which happens only once the backend
    // has answered.
    ASSERT_TRUE(spinUntil([&] { return !posted.empty(); }));
    // Analytics capture comes first, then the reset, then the sync tasks of jane's store are
    // cancelled, and the notification is posted last.
    EXPECT_EQ(trace, QStringList({QStringLiteral("capture sign_out reason=userInitiated"), QStringLiteral("reset"),
                                  QStringLiteral("cancelAllSyncTasks store=") + janeId,
                                  QStringLiteral("AuthManager.effectiveUserDidChange")}));
    ASSERT_EQ(posted.size(), 1u) << "no AuthManagerDidSignIn follows";
    const PostedNotification &change = posted[0];
    EXPECT_EQ(change.userInfo.value(QStringLiteral("previousUserId")).toString(), janeId);
    // newUserId is present with a null value rather than absent, which is why the payload counts
    // four keys.
    EXPECT_TRUE(isNullValue(change.userInfo.value(QStringLiteral("newUserId"))));
    EXPECT_EQ(change.userInfo.value(QStringLiteral("reason")).toString(), QStringLiteral("userInitiated"));
    EXPECT_EQ(change.userInfo.value(QStringLiteral("timestamp")).toDateTime(), clock.now());
    // Exactly previousUserId, newUserId, reason and timestamp.
    EXPECT_EQ(change.userInfo.size(), 4);
    EXPECT_FALSE(change.isAuthenticated);
    EXPECT_FALSE(change.isLoading);
    EXPECT_EQ(change.currentUserId, std::nullopt);

    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_EQ(auth->currentUserEmail(), std::nullopt);
    EXPECT_EQ(auth->errorMessage(), std::nullopt);
    EXPECT_FALSE(auth->supabaseClient()->session().has_value());

    // At the backend: the "sign_out" event with the session's token, and the global sign-out.
    ASSERT_TRUE(awaitSessionEvents(2));
    EXPECT_EQ(eventType(sessionEvents()[1]), QStringLiteral("sign_out"));
    EXPECT_EQ(sessionEvents()[1].header("Authorization"), "Bearer " + token.toLatin1());
    const auto logout = backend.http().requestsTo("POST", "/auth/v1/logout");
    ASSERT_EQ(logout.size(), 1);
    // The global scope ends every session of the user, which the zero active sessions below
    // confirm.
    EXPECT_EQ(logout[0].rawQuery, "scope=global");
    EXPECT_EQ(backend.activeSessionCount(jane.id), 0);

    // Nothing of the session is left in the secret store.
    ASSERT_TRUE(spinUntil([&] { return !storedSession().has_value(); }));
}

TEST_F(SignOut, ReasonsAreSentAsTheirNames)
{
    // Each reason paired with the string that rawValue gives and that the notification's "reason"
    // carries.
    const struct
    {
        SignOutReason reason;
        QString raw;
    } cases[] = {{SignOutReason::userInitiated, QStringLiteral("userInitiated")},
                 {SignOutReason::authExpired, QStringLiteral("authExpired")},
                 {SignOutReason::switchAccount, QStringLiteral("switchAccount")}};
    for (const auto &c : cases) {
        EXPECT_EQ(rawValue(c.reason), c.raw);
        posted.clear();
        // The loop signs jane in again after each case, so the next case also starts signed in.
        signOutAndWait(c.reason);
        EXPECT_EQ(posted.back().userInfo.value(QStringLiteral("reason")).toString(), c.raw);
        signIn(jane);
    }
}

TEST_F(SignOut, AFailedBackendSignOutStillSignsOutHere)
{
    LogCapture logs;
    // Only the next logout gets the 500; later requests are answered normally.
    backend.http().failNext("POST", "/auth/v1/logout",
                            HttpResponse::json(500, QJsonObject{{QStringLiteral("msg"), QStringLiteral("down")}}));
    signOutAndWait();
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_FALSE(auth->isLoading());
    EXPECT_EQ(auth->currentUserId(), std::nullopt);
    // A failed backend sign-out sets no error message, so the user sees a normal sign-out.
    EXPECT_EQ(auth->errorMessage(), std::nullopt);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(isNullValue(posted[0].userInfo.value(QStringLiteral("newUserId"))));
    EXPECT_EQ(store->activeUserId(), std::nullopt);
    // The log line exists only when debug logging is compiled in.
    if (log::kDebugEnabled) {
        EXPECT_TRUE(logs.contains(
            QStringLiteral("⚠️ [AuthManager] Backend sign-out failed, signed out locally: HTTP 500: down")));
    }

    // The next sign-in works as any other.
    signIn(omar);
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(posted.back().name, notifications::kDidSignIn);
}

TEST_F(SignOut, WithoutNetwork)
{
    // With no listener at all, the request fails at the connection level, yet exactly one
    // notification is still posted.
    backend.http().stopListening();
    signOutAndWait();
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(SignOut, UpkeepStopsWithTheSignOut)
{
    signOutAndWait();
    // Cleared so that only requests caused by the triggers below are counted.
    backend.http().clearRequests();
    // Every upkeep trigger in turn: wake, activation, network off then on, and two hours of
    // timers; none sends anything after a sign-out.
    auth->handleWakeFromSleep();
    auth->handleAppActivated();
    network.setOnline(false);
    network.setOnline(true);
    scheduler.advance(7200);
    settle();
    EXPECT_FALSE(auth->isRefreshing());
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(SignOut, NotConfiguredAnalyticsCapturesNothing)
{
    // With analytics not configured, neither the capture nor the reset reaches it.
    analytics.configured = false;
    signOutAndWait();
    EXPECT_TRUE(analytics.calls.isEmpty());
}

namespace {

// The backend's "log-session-event" as the hosted one works: it looks the caller up,
// so a token whose session has ended is refused. The events it took, in order.
class SignOutAtTheBackend : public SignOut
{
protected:
    // The handler is registered after the base sign-in, so taken holds only events that arrive
    // from then on.
    void SetUp() override
    {
        SignOut::SetUp();
        backend.addFunction(AuthManager::kSessionEventFunction, [this](const BackendDouble::Call &call) {
            // An ended session gets a 401, and its event is not recorded in taken.
            if (!backend.isSessionActive(call.sessionId))
                return HttpResponse::json(401, QJsonObject{{QStringLiteral("code"), 401},
                                                           {QStringLiteral("message"), QStringLiteral("Invalid JWT")}});
            taken << call.payload.toObject().value(QStringLiteral("eventType")).toString();
            return HttpResponse::json(200, QJsonObject{});
        });
    }

    QList<HttpRequest> logouts() const { return backend.http().requestsTo("POST", "/auth/v1/logout"); }

    // One interval of the resend's timer, and what it sent.
    void tickResend()
    {
        // Advances exactly one resend interval, then lets the client's requests finish before the
        // caller counts them.
        scheduler.advance(AuthManager::kSignOutResendInterval);
        settleNetwork(*auth->supabaseClient());
    }

    // Where the last "sign_out" event and the last logout stand among the requests.
    std::pair<qsizetype, qsizetype> lastEventAndLogout() const
    {
        const QList<HttpRequest> requests = backend.requests();
        // -1 means no such request was found.
        qsizetype event = -1;
        qsizetype logout = -1;
        // Later matches overwrite earlier ones, so each index is the last occurrence.
        for (qsizetype i = 0; i < requests.size(); ++i) {
            if (requests[i].path == "/functions/v1/" + AuthManager::kSessionEventFunction.toLatin1() &&
                eventType(requests[i]) == QStringLiteral("sign_out"))
                event = i;
            if (requests[i].path == "/auth/v1/logout")
                logout = i;
        }
        return {event, logout};
    }

    QStringList taken;
};

} // namespace

// Mended fault: the event and the logout went out together, and the event arriving
// after the logout was refused.
TEST_F(SignOutAtTheBackend, TheSignOutEventIsAnsweredBeforeTheLogoutGoes)
{
    // The next session-event request is left unanswered until release(), which keeps the event
    // pending.
    backend.http().holdNext("POST", "/functions/v1/" + AuthManager::kSessionEventFunction.toLatin1());
    auth->signOut(SignOutReason::userInitiated);
    ASSERT_TRUE(spinUntil([&] { return backend.http().heldCount() == 1; }));
    // Ten rounds of 20 ms give the manager ample chance to send the logout if it did not wait for
    // the event's answer.
    for (int turn = 0; turn < 10; ++turn)
        waitForEvents(20);
    EXPECT_TRUE(logouts().isEmpty()) << "the logout waits for the event's answer";
    EXPECT_EQ(backend.activeSessionCount(jane.id), 1);

    backend.http().release();
    ASSERT_TRUE(spinUntil([&] { return !posted.empty(); }));
    // The event arrived while the session was still active, so the function took it once.
    EXPECT_EQ(taken, QStringList{QStringLiteral("sign_out")});
    const auto [event, logout] = lastEventAndLogout();
    EXPECT_LT(event, logout);
    EXPECT_EQ(backend.activeSessionCount(jane.id), 0);
    EXPECT_FALSE(auth->supabaseClient()->hasPendingRevocation());
    EXPECT_FALSE(auth->isResendingMissedSignOut());
}

// Mended fault: a logout the backend missed went again only when the backend answered
// another request, and a signed-out program sends none: the refresh token stayed
// valid. It goes again on its own timer, waiting longer after each failure.
TEST_F(SignOutAtTheBackend, AMissedSignOutGoesAgainOnItsOwnBackingOffWhileItFails)
{
    // The sign-out and the first three resends get a 503.
    backend.http().failNext("POST", "/auth/v1/logout", HttpResponse::json(503, QJsonObject{}), 4);
    // The four queued 503s cover the logout at sign-out and the first three resends.
    signOutAndWait();
    ASSERT_TRUE(auth->supabaseClient()->hasPendingRevocation());
    EXPECT_TRUE(auth->isResendingMissedSignOut());
    EXPECT_EQ(backend.activeSessionCount(jane.id), 1) << "still valid at the backend";

    QList<int> sentAt; // the timer's intervals at which the logout went again
    // The loop stops at 20 intervals or as soon as the revocation succeeds.
    for (int interval = 1; interval <= 20 && auth->supabaseClient()->hasPendingRevocation(); ++interval) {
        const qsizetype before = logouts().size();
        tickResend();
        if (logouts().size() > before)
            sentAt << interval;
    }
    // The gaps between sends double after each failure (2, 4, then 8 intervals), so the logouts go
    // at 1, 3 and 7, and the fourth resend at 15 is the one that succeeds.
    EXPECT_EQ(sentAt, (QList<int>{1, 3, 7, 15}));
    EXPECT_FALSE(auth->supabaseClient()->hasPendingRevocation());
    EXPECT_EQ(backend.activeSessionCount(jane.id), 0);
    EXPECT_EQ(taken, QStringList{QStringLiteral("sign_out")}) << "the event was taken at the sign-out, once";
    // One more tick sends nothing: five logouts in all, one at sign-out and four resends.
    tickResend();
    EXPECT_FALSE(auth->isResendingMissedSignOut());
    EXPECT_EQ(logouts().size(), 5);
}

// What goes again with a missed logout: the "sign_out" event when the backend did not
// take it either, first and with a token the backend still takes. Mended fault: an
// event answered with an error counted as taken, and the logout went again alone.
TEST_F(SignOutAtTheBackend, AMissedSignOutGoesAgainWithItsEventFirst)
{
    const QByteArray eventPath = "/functions/v1/" + AuthManager::kSessionEventFunction.toLatin1();
    // Stands in the status column for "no answer", since no HTTP status is 0.
    constexpr int kDropped = 0;
    const struct
    {
        const char *label;
        bool nothingGotThrough; // else the logout alone got a 503, and the event this:
        int eventAnswer;        // a status, or kDropped: its connection closed unanswered
        double secondsBeforeTheResend;
    } cases[] = {
        {"the logout got a 503, the event a 200", false, 200, 0},
        {"the logout and the event got a 503", false, 503, 0},
        {"the logout got a 503, the event a 500", false, 500, 0},
        {"the logout got a 503, the event a 429", false, 429, 0},
        {"the logout got a 503, the event's connection dropped", false, kDropped, 0},
        {"nothing got through", true, kDropped, 0},
        {"nothing got through and the access token expired", true, kDropped, 4000},
    };
    bool first = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // std::exchange returns the old value and clears it, so every case but the first signs
        // jane in again; SetUp already signed her in.
        if (!std::exchange(first, false))
            signIn(jane);
        taken.clear();
        posted.clear();
        // Only a 200 counts as taken; 503, 500, 429 and a dropped connection all leave the event
        // to be resent.
        const bool eventTaken = c.eventAnswer == 200;
        if (c.nothingGotThrough) {
            // Every connection is dropped, so neither the event nor the logout reaches the
            // backend.
            backend.http().setDropConnections(true);
        } else {
            // Up to ten drops, so that no retry of the event gets through either.
            if (c.eventAnswer == kDropped)
                backend.http().dropNext("POST", eventPath, 10); // Qt's own retries too
            else if (!eventTaken)
                backend.http().failNext("POST", eventPath, HttpResponse::json(c.eventAnswer, QJsonObject{}));
            backend.http().failNext("POST", "/auth/v1/logout", HttpResponse::json(503, QJsonObject{}));
        }
        signOutAndWait();
        // The backend is restored before the resend, so the resend is answered normally.
        backend.http().setDropConnections(false);
        backend.http().clearFailures();
        ASSERT_TRUE(auth->supabaseClient()->hasPendingRevocation());
        EXPECT_EQ(taken.size(), eventTaken ? 1 : 0);
        // Cleared so that lastEventAndLogout sees only the resend's requests.
        backend.http().clearRequests();

        // In the last case the clock passes the access token's expiry, yet the resent event must
        // still be taken, which the taken check below verifies.
        clock.advance(c.secondsBeforeTheResend);
        tickResend();
        EXPECT_FALSE(auth->supabaseClient()->hasPendingRevocation());
        EXPECT_EQ(backend.activeSessionCount(jane.id), 0);
        // Whatever failed before, the function ends up with exactly one "sign_out".
        EXPECT_EQ(taken, QStringList{QStringLiteral("sign_out")}) << "taken once";
        const auto [event, logout] = lastEventAndLogout();
        EXPECT_GE(logout, 0);
        if (eventTaken) {
            EXPECT_EQ(event, -1) << "not sent again";
        } else {
            EXPECT_GE(event, 0) << "sent again";
            EXPECT_LT(event, logout) << "the event first";
        }
    }
}

namespace {

class SignOutWithoutBackend : public AccountFixture
{};

} // namespace

TEST_F(SignOutWithoutBackend, ClearsTheStateAndPostsWithoutNetwork)
{
    // A null SUPABASE_URL in the bundle leaves the manager with no backend to call.
    writeBundle({{QStringLiteral("SUPABASE_URL"), QJsonValue()}});
    makeManager();
    auth->signOut(SignOutReason::authExpired);
    // With no backend, the whole sign-out, including the notification, completes inside the call.
    ASSERT_EQ(posted.size(), 1u) << "posted before signOut returned";
    // No one was signed in, so previousUserId is null as well.
    EXPECT_TRUE(isNullValue(posted[0].userInfo.value(QStringLiteral("previousUserId"))));
    EXPECT_TRUE(isNullValue(posted[0].userInfo.value(QStringLiteral("newUserId"))));
    EXPECT_EQ(posted[0].userInfo.value(QStringLiteral("reason")).toString(), QStringLiteral("authExpired"));
    EXPECT_FALSE(auth->isLoading());
    EXPECT_EQ(trace.first(), QStringLiteral("capture sign_out reason=authExpired"));
    // The cancellation still runs, with "-" in place of a store id.
    EXPECT_TRUE(trace.contains(QStringLiteral("cancelAllSyncTasks store=-")));
    settle();
    EXPECT_TRUE(backend.requests().isEmpty());
}

// --- Session events

namespace {

class SessionEvents : public AccountFixture
{};

} // namespace

TEST_F(SessionEvents, AMissingVersionIsSentAsUnknown)
{
    // The bundle lacks a short version string, so the event's deviceInfo falls back to "unknown".
    writeBundle({{QStringLiteral("CFBundleShortVersionString"), QJsonValue()}});
    makeManager();
    signIn(jane);
    ASSERT_TRUE(awaitSessionEvents(1));
    const QJsonObject device = sessionEvents()[0].json().toObject().value(QStringLiteral("deviceInfo")).toObject();
    EXPECT_EQ(device.value(QStringLiteral("appVersion")).toString(), QStringLiteral("unknown"));
    EXPECT_EQ(device.value(QStringLiteral("platform")).toString(), QStringLiteral("Linux"));
}

TEST_F(SessionEvents, NothingIsSentWithoutASession)
{
    makeManager();
    // With no session, neither an explicit event nor a cleared session sends anything.
    auth->logSessionEvent(QStringLiteral("token_refresh"));
    settle();
    auth->supabaseClient()->setSession(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sessionEvents().isEmpty());
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(SessionEvents, AFailingFunctionIsIgnored)
{
    // The event function always answers 500; the sign-in must succeed anyway, and the event is not
    // retried.
    backend.addFunction(AuthManager::kSessionEventFunction,
                        [](const BackendDouble::Call &) { return HttpResponse::json(500, QJsonObject{}); });
    makeManager();
    signIn(jane);
    ASSERT_TRUE(awaitSessionEvents(1));
    settle();
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(sessionEvents().size(), 1) << "not repeated";
}
