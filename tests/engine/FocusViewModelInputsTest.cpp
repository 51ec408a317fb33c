// The engine's wiring, its inputs, a change of person, the session's place and the
// derived lists.
#include "FocusEngineFixture.h"

#include "platform/NotificationNames.h"

using namespace tamlo;
using namespace tamlo::test;

namespace {

using FocusEngineInputs = FocusEngineFixture;

QList<QUuid> ids(const QList<FocusSession> &sessions)
{
    QList<QUuid> result;
    for (const FocusSession &s : sessions)
        result << s.id;
    return result;
}

} // namespace

TEST_F(FocusEngineInputs, WiringLoadsHistoryAndRecoversACheckpointedSession)
{
    const FocusSession older = savedSession(localTime(2026, 3, 8, 9, 0));
    const FocusSession newer = savedSession(localTime(2026, 3, 9, 9, 0));
    const FocusSession recovered = savedSession(localTime(2026, 3, 9, 15, 0));
    store.userId = QStringLiteral("6F1C2A34-0000-4000-8000-000000000001");
    store.sessions = {older, newer};
    store.recoverable = recovered;

    configure();

    EXPECT_EQ(store.calls.mid(0, 1), QStringList{"loadHistory"});
    EXPECT_EQ(ids(engine->sessionHistory()), (QList<QUuid>{recovered.id, newer.id, older.id}));
    EXPECT_TRUE(engine->isTimerRunning());
    EXPECT_TRUE(engine->isInputMonitoring());
    EXPECT_EQ(input->startCount, 1);
}

TEST_F(FocusEngineInputs, ARecoveredSessionAlreadyInTheHistoryIsNotAddedTwice)
{
    const FocusSession session = savedSession(localTime(2026, 3, 9, 9, 0));
    store.userId = QStringLiteral("6F1C2A34-0000-4000-8000-000000000001");
    store.sessions = {session};
    store.recoverable = session;

    configure();

    EXPECT_EQ(ids(engine->sessionHistory()), (QList<QUuid>{session.id}));
}

TEST_F(FocusEngineInputs, TheEngineRunsWhileTheHistoryIsReadAndKeepsWhatEndedMeanwhile)
{
    // The keyring is slow to give the key: the wiring returns without the history.
    const FocusSession stored = savedSession(localTime(2026, 3, 8, 9, 0));
    const FocusSession crashed = savedSession(localTime(2026, 3, 9, 9, 0));
    store.localSessions = {stored};
    store.recoverable = crashed;
    store.holdHistory = true;
    configure();
    EXPECT_TRUE(engine->sessionHistory().isEmpty());
    EXPECT_TRUE(engine->isTimerRunning());

    // A session runs and ends before the store answers.
    work(100);
    engine->endCurrentSessionIfActive();
    ASSERT_EQ(store.appended.size(), 1);
    const FocusSession ended = store.appended[0].first;
    ASSERT_EQ(engine->sessionHistory().size(), 1);

    // The answer joins the history without taking the new session away.
    store.answerHistory();
    EXPECT_EQ(ids(engine->sessionHistory()), (QList<QUuid>{ended.id, crashed.id, stored.id}));
}

TEST_F(FocusEngineInputs, AHistoryReadForThePersonBeforeAChangeIsDropped)
{
    const FocusSession previous = savedSession(localTime(2026, 3, 8, 9, 0));
    store.localSessions = {previous};
    store.holdHistory = true;
    configure();

    // Someone signs in before the local owner's history arrives: theirs is shown.
    const QString user = QStringLiteral("6F1C2A34-0000-4000-8000-000000000003");
    const FocusSession theirs = savedSession(localTime(2026, 3, 9, 9, 0));
    store.userId = user;
    store.sessions = {theirs};
    ++store.epoch;
    NotificationCenter::defaultCenter().post(notifications::kEffectiveUserDidChange, {}, {{"newUserId", user}});
    scheduler.runDue();
    store.answerHistory(); // the local owner's, read before the change
    EXPECT_TRUE(engine->sessionHistory().isEmpty());
    store.answerHistory();
    EXPECT_EQ(ids(engine->sessionHistory()), (QList<QUuid>{theirs.id}));

    // An engine gone before the answer is not called.
    store.holdHistory = true;
    restartEngine();
    configure();
    engine.reset();
    store.answerHistory();
}

// A sign-in after start-up: the new person's file may wait for the keyring, and the
// engine goes on meanwhile.
TEST_F(FocusEngineInputs, ASignInReadsTheNewHistoryWithoutWaitingAndKeepsWhatEndedMeanwhile)
{
    const QString user = QStringLiteral("6F1C2A34-0000-4000-8000-000000000004");
    sync.authenticated = true;
    configure(codeEditor());
    const FocusSession theirs = savedSession(localTime(2026, 3, 9, 9, 0));
    store.userId = user;
    store.sessions = {theirs};
    ++store.epoch;
    store.holdHistory = true;
    NotificationCenter::defaultCenter().post(notifications::kEffectiveUserDidChange, {}, {{"newUserId", user}});
    scheduler.runDue();
    EXPECT_TRUE(engine->sessionHistory().isEmpty());

    // A session runs and ends while the file is read; the cloud waits for the file.
    work(100);
    engine->endCurrentSessionIfActive();
    ASSERT_EQ(store.appended.size(), 1);
    const FocusSession ended = store.appended[0].first;
    EXPECT_TRUE(sync.fetches.isEmpty());

    store.answerHistory();
    EXPECT_EQ(ids(engine->sessionHistory()), (QList<QUuid>{ended.id, theirs.id}));
    scheduler.runDue();
    EXPECT_EQ(sync.fetches.size(), 1);

    // A read for someone who has left by the time it arrives is dropped.
    ++store.epoch;
    NotificationCenter::defaultCenter().post(notifications::kEffectiveUserDidChange, {}, {{"newUserId", user}});
    scheduler.runDue();
    ++store.epoch; // and another change follows before the answer
    store.answerHistory();
    EXPECT_TRUE(engine->sessionHistory().isEmpty());
    EXPECT_EQ(sync.fetches.size(), 1);
}

TEST_F(FocusEngineInputs, WhileNobodyIsSignedInTheLocalOwnersHistoryIsLoadedAndRecovered)
{
    // Sessions kept on this computer are the history of a program nobody signed in to.
    const FocusSession kept = savedSession(localTime(2026, 3, 9, 9, 0));
    const FocusSession crashed = savedSession(localTime(2026, 3, 9, 10, 0));
    store.localSessions = {kept};
    store.sessions = {savedSession(localTime(2026, 3, 8, 9, 0))}; // someone else's file
    store.recoverable = crashed;

    configure();

    EXPECT_EQ(store.calls.mid(0, 1), QStringList{"loadHistory"});
    EXPECT_EQ(ids(engine->sessionHistory()), (QList<QUuid>{crashed.id, kept.id}));

    // A session that ends while nobody is signed in joins that history.
    work(100);
    engine->endCurrentSessionIfActive();
    EXPECT_EQ(engine->sessionHistory().size(), 3);
    ASSERT_EQ(store.appended.size(), 1);
    EXPECT_EQ(store.localSessions.size(), 2);
}

TEST_F(FocusEngineInputs, ConfigureTwiceOnlyReplacesTheSources)
{
    store.userId = QStringLiteral("6F1C2A34-0000-4000-8000-000000000001");
    configure(codeEditor());
    const int pendingAfterFirst = scheduler.pendingCount();

    FakeAppTracker second;
    second.setCurrentApp(terminal());
    engine->configure(&second, &places, nullptr);
    scheduler.runDue();

    EXPECT_EQ(store.calls.count("loadHistory"), 1);
    EXPECT_EQ(input->startCount, 1);
    EXPECT_EQ(scheduler.pendingCount(), pendingAfterFirst); // still one timer

    // The engine now reads the new tracker, and only its activations count.
    work(1);
    EXPECT_EQ(engine->effectiveDisplayName(), "Terminal");
    tracker.activate(codeEditor());
    EXPECT_TRUE(engine->appSwitchTimes().isEmpty());
    second.activate(codeEditor());
    EXPECT_EQ(engine->appSwitchTimes().size(), 1);

    // One observer of the change of person: one reload per notification.
    NotificationCenter::defaultCenter().post(notifications::kEffectiveUserDidChange, {},
                                             {{"newUserId", store.userId.value()}});
    scheduler.runDue();
    EXPECT_EQ(store.calls.count("loadSessions"), 1);

    // The place pipeline handed over later (it is made after the launch wiring) is
    // followed from then on.
    places.setCurrentPlaceName(QStringLiteral("Studio"));
    scheduler.runDue();
    EXPECT_EQ(engine->sessionLocationDisplayString(), "Studio");
}

TEST_F(FocusEngineInputs, TeardownStopsInputMonitoringAndTheObserver)
{
    configure(codeEditor());
    engine.reset();
    // Neither the timer nor a posted change of person reaches the engine any more.
    NotificationCenter::defaultCenter().post(notifications::kEffectiveUserDidChange, {}, {{"newUserId", "X"}});
    scheduler.runDue();
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(FocusEngineInputs, AChangeOfPersonSwitchesTheHistory)
{
    struct Row
    {
        const char *label;
        QVariantMap userInfo;
        bool syncRunning;
        bool loads;
        bool cleared;
    };
    const QString user = QStringLiteral("6F1C2A34-0000-4000-8000-000000000002");
    const Row rows[] = {
        {"a new person", {{"previousUserId", nullValue()}, {"newUserId", user}}, false, true, true},
        {"sign-out",
         {{"previousUserId", user}, {"newUserId", nullValue()}, {"reason", "userInitiated"}},
         false,
         false,
         true},
        {"no user information", {}, false, false, true},
        {"an identifier of another type", {{"newUserId", 42}}, false, false, true},
        {"during the launch sync", {{"newUserId", user}}, true, false, false},
    };
    const FocusSession keptLocally = savedSession(localTime(2026, 3, 9, 8, 0));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        restartEngine();
        store = FakeSessionStore{};
        sync.fetches.clear();
        sync.authenticated = true;
        configure();
        const FocusSession existing = savedSession(localTime(2026, 3, 9, 9, 0));
        engine->setSessionHistory({existing});
        const FocusSession stored = savedSession(localTime(2026, 3, 9, 11, 0));
        store.sessions = {stored};
        store.localSessions = {keptLocally};
        // The store has switched its owner before the change is announced.
        if (row.loads || row.syncRunning)
            store.userId = user;
        engine->setSyncDataOnLaunchRunning(row.syncRunning);

        NotificationCenter::defaultCenter().post(notifications::kEffectiveUserDidChange, {}, row.userInfo);
        // Nothing happens inside the post: the switch runs on the next turn.
        EXPECT_EQ(ids(engine->sessionHistory()), (QList<QUuid>{existing.id}));
        scheduler.runDue();

        if (row.loads) {
            EXPECT_EQ(ids(engine->sessionHistory()), (QList<QUuid>{stored.id}));
            ASSERT_EQ(sync.fetches.size(), 1);
            EXPECT_EQ(sync.fetches[0].limit, 1000);
            EXPECT_EQ(sync.fetches[0].since, localTime(2026, 1, 4, 9, 0)); // 65 calendar days back
        } else if (row.cleared) {
            // Nobody is signed in now: the sessions kept on this computer are shown.
            EXPECT_EQ(ids(engine->sessionHistory()), (QList<QUuid>{keptLocally.id}));
            EXPECT_TRUE(sync.fetches.isEmpty());
        } else {
            EXPECT_EQ(ids(engine->sessionHistory()), (QList<QUuid>{existing.id}));
            EXPECT_TRUE(sync.fetches.isEmpty());
        }
        // A load for the change unless the launch sync holds it back.
        EXPECT_EQ(store.calls.count("loadSessions"), row.syncRunning ? 0 : 1);
    }
}

// At a sign-in the launch sync starts a few milliseconds after the change of person,
// while the engine still reads the new owner's file: one fetch of the sessions, not two.
TEST_F(FocusEngineInputs, ALaunchSyncStartedWhileTheHistoryLoadsMakesTheOnlyCloudFetch)
{
    const QString user = QStringLiteral("6F1C2A34-0000-4000-8000-000000000002");
    sync.authenticated = true;
    configure();
    const FocusSession stored = savedSession(localTime(2026, 3, 9, 11, 0));
    store.userId = user;
    store.sessions = {stored};
    store.holdHistory = true;
    NotificationCenter::defaultCenter().post(notifications::kEffectiveUserDidChange, {}, {{"newUserId", user}});
    scheduler.runDue();
    ASSERT_EQ(store.calls.count("loadSessions"), 1);

    engine->setSyncDataOnLaunchRunning(true); // the sign-in's launch sync
    store.answerHistory();
    scheduler.runDue();
    EXPECT_EQ(ids(engine->sessionHistory()), (QList<QUuid>{stored.id}));
    EXPECT_TRUE(sync.fetches.isEmpty()) << "the launch sync fetches them";
}

TEST_F(FocusEngineInputs, CloudSessionsMergeIntoTheHistoryAsItIsWhenTheyArrive)
{
    const QString user = QStringLiteral("6F1C2A34-0000-4000-8000-000000000002");
    sync.authenticated = true;
    configure();
    const FocusSession local = savedSession(localTime(2026, 3, 5, 9, 0));
    store.userId = user;
    store.sessions = {local};
    NotificationCenter::defaultCenter().post(notifications::kEffectiveUserDidChange, {}, {{"newUserId", user}});
    scheduler.runDue();
    ASSERT_EQ(sync.fetches.size(), 1);

    // A session is saved while the fetch runs.
    const FocusSession savedMeanwhile = savedSession(localTime(2026, 3, 10, 8, 0));
    engine->setSessionHistory({local, savedMeanwhile});

    FocusSession cloudCopyOfLocal = local;
    cloudCopyOfLocal.activeDuration = 999;
    const FocusSession cloudOnly = savedSession(localTime(2026, 3, 7, 9, 0));
    sync.answer({cloudCopyOfLocal, cloudOnly, cloudOnly});

    const QList<FocusSession> history = engine->sessionHistory();
    EXPECT_EQ(ids(history), (QList<QUuid>{savedMeanwhile.id, cloudOnly.id, local.id}));
    EXPECT_EQ(history[2].activeDuration, local.activeDuration); // the local copy stays
    // The store merges the cloud sessions into the file itself, never taking a whole list.
    ASSERT_EQ(store.merged.size(), 1);
    EXPECT_EQ(ids(store.merged[0]), (QList<QUuid>{cloudCopyOfLocal.id, cloudOnly.id, cloudOnly.id}));
    EXPECT_FALSE(store.calls.contains("saveSessions"));
}

TEST_F(FocusEngineInputs, CloudSessionsOfAPersonWhoLeftDuringTheFetchAreDropped)
{
    const QString first = QStringLiteral("6F1C2A34-0000-4000-8000-000000000002");
    const QString second = QStringLiteral("6F1C2A34-0000-4000-8000-000000000003");
    sync.authenticated = true;
    configure();
    store.userId = first;
    NotificationCenter::defaultCenter().post(notifications::kEffectiveUserDidChange, {}, {{"newUserId", first}});
    scheduler.runDue();
    ASSERT_EQ(sync.fetches.size(), 1);

    const FocusSession secondsOwn = savedSession(localTime(2026, 3, 9, 9, 0));
    store.userId = second;
    store.epoch += 1;
    store.sessions = {secondsOwn};
    NotificationCenter::defaultCenter().post(notifications::kEffectiveUserDidChange, {}, {{"newUserId", second}});
    scheduler.runDue();

    sync.answer({savedSession(localTime(2026, 3, 8, 9, 0))}); // the first person's
    EXPECT_EQ(ids(engine->sessionHistory()), (QList<QUuid>{secondsOwn.id}));
    EXPECT_TRUE(store.merged.isEmpty());

    sync.answer({}); // the second person's fetch
    EXPECT_EQ(ids(engine->sessionHistory()), (QList<QUuid>{secondsOwn.id}));
}

TEST_F(FocusEngineInputs, NoCloudMergeWhenSignedOutOrTheCloudHasNothing)
{
    const QString user = QStringLiteral("6F1C2A34-0000-4000-8000-000000000002");
    configure();
    store.userId = user;
    store.sessions = {savedSession(localTime(2026, 3, 5, 9, 0))};

    sync.authenticated = false;
    NotificationCenter::defaultCenter().post(notifications::kEffectiveUserDidChange, {}, {{"newUserId", user}});
    scheduler.runDue();
    EXPECT_TRUE(sync.fetches.isEmpty());

    sync.authenticated = true;
    NotificationCenter::defaultCenter().post(notifications::kEffectiveUserDidChange, {}, {{"newUserId", user}});
    scheduler.runDue();
    sync.answer({});
    EXPECT_EQ(engine->sessionHistory().size(), 1);
    EXPECT_FALSE(store.calls.contains("mergeCloudSessions"));
}

TEST_F(FocusEngineInputs, APersonChangeLeavesTheRunningSessionAlone)
{
    configure(codeEditor());
    work(100);
    store.userId = QStringLiteral("6F1C2A34-0000-4000-8000-000000000002");
    NotificationCenter::defaultCenter().post(notifications::kEffectiveUserDidChange, {},
                                             {{"newUserId", store.userId.value()}});
    work(1);
    EXPECT_EQ(engine->elapsedSeconds(), 101);
    EXPECT_TRUE(engine->isSessionActive());
}

TEST_F(FocusEngineInputs, WithoutAPlacePipelineThePlaceStaysEmpty)
{
    configure(codeEditor(), /*withPlaces*/ false);
    work(3);
    EXPECT_FALSE(engine->sessionLocationDisplayString());
    EXPECT_FALSE(engine->sessionLocationCategory());
}

TEST_F(FocusEngineInputs, TheSessionPlaceFollowsThePipelineWhileASessionRuns)
{
    places.setCurrentCategory(LocationCategory::cafe);
    places.setCurrentPlaceName(QStringLiteral("Corner Café"));
    configure(codeEditor(), /*withPlaces*/ true);

    // The session start resets the pipeline first, so the capture finds no place.
    work(1);
    EXPECT_EQ(places.resetCount(), 1);
    EXPECT_FALSE(engine->sessionLocationDisplayString());
    EXPECT_FALSE(engine->sessionLocationCategory());

    // Its next verdict arrives: captured on the next turn.
    places.setCurrentCategory(LocationCategory::library);
    scheduler.runDue();
    EXPECT_EQ(engine->sessionLocationDisplayString(), "Library");
    EXPECT_EQ(engine->sessionLocationCategory(), LocationCategory::library);

    places.setCurrentPlaceName(QStringLiteral("City Library"));
    scheduler.runDue();
    EXPECT_EQ(engine->sessionLocationDisplayString(), "City Library");

    // An empty name falls back to the category's name.
    places.setCurrentPlaceName(QString());
    scheduler.runDue();
    EXPECT_EQ(engine->sessionLocationDisplayString(), "Library");
}

TEST_F(FocusEngineInputs, PlaceChangesAreIgnoredWithoutARunningSession)
{
    configure(codeEditor(), /*withPlaces*/ true);
    places.setCurrentCategory(LocationCategory::home);
    scheduler.runDue();
    EXPECT_FALSE(engine->sessionLocationCategory()); // no session yet

    work(120);
    idle(601);
    ASSERT_TRUE(engine->isPaused());
    places.setCurrentCategory(LocationCategory::office);
    places.setCurrentPlaceName(QStringLiteral("HQ"));
    scheduler.runDue();
    EXPECT_FALSE(engine->sessionLocationCategory()); // paused
    EXPECT_FALSE(engine->sessionLocationDisplayString());
}

TEST_F(FocusEngineInputs, DerivedLists)
{
    configure();
    const FocusSession lateYesterday = savedSession(localTime(2026, 3, 9, 23, 59), 7200);
    const FocusSession thisMorning = savedSession(localTime(2026, 3, 10, 8, 0));
    const FocusSession todayEarly = savedSession(localTime(2026, 3, 10, 0, 0));
    const FocusSession atCutoff = savedSession(localTime(2026, 3, 3, 9, 0));
    const FocusSession secondBeforeCutoff = savedSession(localTime(2026, 3, 3, 8, 59, 59));
    const FocusSession monthAgo = savedSession(localTime(2026, 2, 8, 10, 0));
    engine->setSessionHistory({todayEarly, atCutoff, lateYesterday, secondBeforeCutoff, thisMorning, monthAgo});

    EXPECT_EQ(ids(engine->todaysSessions()), (QList<QUuid>{thisMorning.id, todayEarly.id}));

    struct Row
    {
        AnalyticsPeriod period;
        QList<QUuid> expected;
    };
    const Row rows[] = {
        {AnalyticsPeriod::sevenDays, {thisMorning.id, todayEarly.id, lateYesterday.id, atCutoff.id}},
        {AnalyticsPeriod::fourteenDays,
         {thisMorning.id, todayEarly.id, lateYesterday.id, atCutoff.id, secondBeforeCutoff.id}},
        {AnalyticsPeriod::thirtyDays,
         {thisMorning.id, todayEarly.id, lateYesterday.id, atCutoff.id, secondBeforeCutoff.id, monthAgo.id}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(rawValue(row.period));
        EXPECT_EQ(ids(engine->sessionsInPeriod(row.period)), row.expected);
    }
}

TEST_F(FocusEngineInputs, CategoryPercentagesAndDeepFocus)
{
    configure(codeEditor());
    EXPECT_TRUE(engine->categoryPercentages().isEmpty());
    EXPECT_FALSE(engine->isInDeepFocus());

    work(30);
    tracker.setCurrentApp(chat());
    work(10);
    tracker.setCurrentApp(std::nullopt);
    work(10);
    EXPECT_EQ(engine->categoryPercentages(),
              (QMap<AppCategory, double>{{AppCategory::coding, 60.0}, {AppCategory::communication, 20.0}}));

    tracker.setCurrentApp(codeEditor());
    work(1500);
    EXPECT_TRUE(engine->isInDeepFocus());
}
