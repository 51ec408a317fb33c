#include "AccountFixture.h"

using namespace tamlo;
using namespace tamlo::test;

namespace {

class SignOut : public AccountFixture
{
protected:
    void SetUp() override
    {
        makeManager();
        signIn(jane);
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
    auth->signOut(SignOutReason::userInitiated);
    // Everything local is done before the backend answers.
    EXPECT_TRUE(auth->isLoading());
    EXPECT_FALSE(auth->isUpkeepRunning());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(network.observerCount(), 0);
    EXPECT_EQ(store->activeUserId(), std::nullopt);
    EXPECT_TRUE(auth->isAuthenticated()) << "published state changes after the backend answered";

    ASSERT_TRUE(spinUntil([&] { return !posted.empty(); }));
    EXPECT_EQ(trace, QStringList({QStringLiteral("capture sign_out reason=userInitiated"), QStringLiteral("reset"),
                                  QStringLiteral("cancelAllSyncTasks store=") + janeId,
                                  QStringLiteral("AuthManager.effectiveUserDidChange")}));
    ASSERT_EQ(posted.size(), 1u) << "no AuthManagerDidSignIn follows";
    const PostedNotification &change = posted[0];
    EXPECT_EQ(change.userInfo.value(QStringLiteral("previousUserId")).toString(), janeId);
    EXPECT_TRUE(isNullValue(change.userInfo.value(QStringLiteral("newUserId"))));
    EXPECT_EQ(change.userInfo.value(QStringLiteral("reason")).toString(), QStringLiteral("userInitiated"));
    EXPECT_EQ(change.userInfo.value(QStringLiteral("timestamp")).toDateTime(), clock.now());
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
    EXPECT_EQ(logout[0].rawQuery, "scope=global");
    EXPECT_EQ(backend.activeSessionCount(jane.id), 0);

    // Nothing of the session is left in the secret store.
    ASSERT_TRUE(spinUntil([&] { return !storedSession().has_value(); }));
}

TEST_F(SignOut, ReasonsAreSentAsTheirNames)
{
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
        signOutAndWait(c.reason);
        EXPECT_EQ(posted.back().userInfo.value(QStringLiteral("reason")).toString(), c.raw);
        signIn(jane);
    }
}

TEST_F(SignOut, AFailedBackendSignOutStillSignsOutHere)
{
    LogCapture logs;
    backend.http().failNext("POST", "/auth/v1/logout",
                            HttpResponse::json(500, QJsonObject{{QStringLiteral("msg"), QStringLiteral("down")}}));
    signOutAndWait();
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_FALSE(auth->isLoading());
    EXPECT_EQ(auth->currentUserId(), std::nullopt);
    EXPECT_EQ(auth->errorMessage(), std::nullopt);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(isNullValue(posted[0].userInfo.value(QStringLiteral("newUserId"))));
    EXPECT_EQ(store->activeUserId(), std::nullopt);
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
    backend.http().stopListening();
    signOutAndWait();
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(SignOut, UpkeepStopsWithTheSignOut)
{
    signOutAndWait();
    backend.http().clearRequests();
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
    analytics.configured = false;
    signOutAndWait();
    EXPECT_TRUE(analytics.calls.isEmpty());
}

namespace {

class SignOutWithoutBackend : public AccountFixture
{};

} // namespace

TEST_F(SignOutWithoutBackend, ClearsTheStateAndPostsWithoutNetwork)
{
    writeBundle({{QStringLiteral("SUPABASE_URL"), QJsonValue()}});
    makeManager();
    auth->signOut(SignOutReason::authExpired);
    ASSERT_EQ(posted.size(), 1u) << "posted before signOut returned";
    EXPECT_TRUE(isNullValue(posted[0].userInfo.value(QStringLiteral("previousUserId"))));
    EXPECT_TRUE(isNullValue(posted[0].userInfo.value(QStringLiteral("newUserId"))));
    EXPECT_EQ(posted[0].userInfo.value(QStringLiteral("reason")).toString(), QStringLiteral("authExpired"));
    EXPECT_FALSE(auth->isLoading());
    EXPECT_EQ(trace.first(), QStringLiteral("capture sign_out reason=authExpired"));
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
    auth->logSessionEvent(QStringLiteral("token_refresh"));
    settle();
    auth->supabaseClient()->setSession(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sessionEvents().isEmpty());
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(SessionEvents, AFailingFunctionIsIgnored)
{
    backend.addFunction(AuthManager::kSessionEventFunction,
                        [](const BackendDouble::Call &) { return HttpResponse::json(500, QJsonObject{}); });
    makeManager();
    signIn(jane);
    ASSERT_TRUE(awaitSessionEvents(1));
    settle();
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(sessionEvents().size(), 1) << "not repeated";
}
