// Ending and saving a session: the record, the printed lines, the store calls.
#include "FocusEngineFixture.h"

#include "platform/Uuid.h"

using namespace tamlo;
using namespace tamlo::test;

namespace {

using FocusEngineSave = FocusEngineFixture;

// Ends a paused session by letting its window run out on wake.
void expireWindow(FocusViewModel &engine, FakeClock &clock)
{
    clock.advance(901);
    engine.checkContinuationWindow();
}

} // namespace

TEST_F(FocusEngineSave, FinalizeKeepsSessionsOfAtLeastAMinute)
{
    struct Row
    {
        const char *label;
        int fullSeconds;
        int halfSeconds;
        bool saved;
    };
    const Row rows[] = {
        {"59.5 active seconds", 59, 1, false},
        {"60 active seconds", 60, 0, true},
        {"60.5 active seconds", 60, 1, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        restartEngine();
        store = FakeSessionStore{};
        configure(codeEditor());
        work(row.fullSeconds);
        tracker.setCurrentApp(chat());
        work(row.halfSeconds);
        engine->pauseSession();
        const QDateTime pausedAt = clock.now();
        expireWindow(*engine, clock);

        EXPECT_FALSE(engine->sessionStartTime());
        EXPECT_EQ(engine->focusLevel(), FocusLevel::idle);
        ASSERT_EQ(store.appended.size(), row.saved ? 1 : 0);
        if (row.saved) {
            EXPECT_EQ(store.appended[0].first.endTime, pausedAt);
            EXPECT_FALSE(store.appended[0].second); // not a recovered session
            EXPECT_EQ(engine->sessionHistory().size(), 1);
        }
    }
}

TEST_F(FocusEngineSave, TerminationKeepsSessionsOfMoreThanAMinute)
{
    struct Row
    {
        const char *label;
        int fullSeconds;
        int halfSeconds;
        bool saved;
        const char *printedSeconds;
    };
    const Row rows[] = {
        {"60 active seconds", 60, 0, false, "60.0"},
        {"60.5 active seconds", 60, 1, true, "60.5"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        restartEngine();
        store = FakeSessionStore{};
        store.holdSaves = true;
        LogCapture lines;
        configure(codeEditor());
        const QDateTime start = addSeconds(clock.now(), 1);
        work(row.fullSeconds);
        tracker.setCurrentApp(chat());
        work(row.halfSeconds);

        engine->endCurrentSessionIfActive();
        if (row.saved)
            store.answerSave(SessionPersistenceManagerInterface::SaveResult::saved);

        const QStringList printed = lines.printed();
        ASSERT_GE(printed.size(), 5);
        EXPECT_EQ(printed.mid(0, 4), (QStringList{"🔔 [FocusViewModel] endCurrentSessionIfActive() called",
                                                  "🔔 [FocusViewModel] sessionStartTime: " +
                                                      start.toUTC().toString("yyyy-MM-dd HH:mm:ss") + " +0000",
                                                  "🔔 [FocusViewModel] currentSessionFinalized: false",
                                                  QString("🔔 [FocusViewModel] activeSeconds: ") + row.printedSeconds}));
        ASSERT_EQ(store.appended.size(), row.saved ? 1 : 0);
        if (row.saved) {
            EXPECT_EQ(printed[4], "✅ [FocusViewModel] Session qualifies for save, finalizing...");
            EXPECT_EQ(printed.last(), "✅ [FocusViewModel] Session ended and saved");
            EXPECT_EQ(store.appended[0].first.endTime, clock.now());
            EXPECT_FALSE(engine->sessionStartTime());
            EXPECT_TRUE(engine->currentSessionFinalized());
            EXPECT_EQ(engine->focusLevel(), FocusLevel::idle);
            EXPECT_EQ(engine->elapsedSeconds(), 0);
            EXPECT_FALSE(engine->isSessionActive());
            // What the program does not need at its end keeps its value.
            EXPECT_FALSE(engine->currentSessionAppUsage().isEmpty());
        } else {
            EXPECT_EQ(printed[4], "⚠️ [FocusViewModel] Skipping save: no session, already finalized, or < 60s");
            EXPECT_EQ(printed.size(), 5);
        }
    }
}

// What became of the session is printed once the store knows, never before.
TEST_F(FocusEngineSave, TerminationPrintsWhatBecameOfTheSessionOnceKnown)
{
    struct Row
    {
        const char *label;
        SessionPersistenceManagerInterface::SaveResult result;
        QString problem;
        QString line;
    };
    const Row rows[] = {
        {"saved",
         SessionPersistenceManagerInterface::SaveResult::saved,
         {},
         "✅ [FocusViewModel] Session ended and saved"},
        {"sealed for later", SessionPersistenceManagerInterface::SaveResult::keptSealed,
         "the keyring did not give the session key (locked)",
         "⚠️ [FocusViewModel] Session ended and kept sealed until the session key can be had (the keyring did not "
         "give the session key (locked))"},
        {"not saved", SessionPersistenceManagerInterface::SaveResult::notSaved,
         "sessions.json: No space left on device",
         "❌ [FocusViewModel] Session ended but not saved (sessions.json: No space left on device)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        restartEngine();
        store = FakeSessionStore{};
        store.holdSaves = true;
        configure(codeEditor());
        work(300);
        LogCapture lines;
        engine->endCurrentSessionIfActive();
        EXPECT_FALSE(lines.printed().join(u'\n').contains("Session ended"))
            << lines.printed().join(u'\n').toStdString();
        store.answerSave(row.result, row.problem);
        EXPECT_EQ(lines.printed().last(), row.line);
    }
}

// The wall clock set back during a session (a correction by the time service): the
// session still ends at or after its start.
TEST_F(FocusEngineSave, AClockSetBackDuringTheSessionDoesNotEndItBeforeItBegan)
{
    configure(codeEditor());
    work(300);
    const QDateTime start = *engine->sessionStartTime();
    clock.advance(-3600);
    work(10);
    engine->endCurrentSessionIfActive();
    ASSERT_EQ(store.appended.size(), 1);
    const FocusSession &saved = store.appended[0].first;
    EXPECT_EQ(saved.startTime, start);
    EXPECT_GE(saved.endTime, saved.startTime);
    EXPECT_FALSE(saved.wasFragmented);
}

TEST_F(FocusEngineSave, PowerOffThenTerminationSavesOnce)
{
    configure(codeEditor());
    work(300);
    engine->endCurrentSessionIfActive();
    LogCapture lines;
    engine->endCurrentSessionIfActive();
    EXPECT_EQ(store.appended.size(), 1);
    EXPECT_EQ(lines.printed(),
              (QStringList{"🔔 [FocusViewModel] endCurrentSessionIfActive() called",
                           "🔔 [FocusViewModel] sessionStartTime: nil",
                           "🔔 [FocusViewModel] currentSessionFinalized: true", "🔔 [FocusViewModel] activeSeconds: 0.0",
                           "⚠️ [FocusViewModel] Skipping save: no session, already finalized, or < 60s"}));
}

// Power-off may be called off, so the next tick starts a session again, and the
// session it ended goes to the session-end handler (its banner); the quit is for
// good: once its save has begun nothing starts, whatever the person does, and no
// handler runs. Mended fault: the quit ran the popover's handler, which works out a
// banner and an experiment suggestion over the whole history on the main thread
// (seconds with a long history) for a program that was ending.
TEST_F(FocusEngineSave, AfterTheQuitsSaveNoSessionStartsAndNoHandlerRuns)
{
    const struct
    {
        const char *label;
        bool quitting;
    } rows[] = {{"power-off", false}, {"quit", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        restartEngine();
        store = FakeSessionStore{};
        int handled = 0;
        engine->setOnSessionEnd([&](const FocusSession &) { ++handled; });
        configure(codeEditor());
        work(300);
        if (row.quitting)
            engine->stopTracking();
        engine->endCurrentSessionIfActive();
        ASSERT_EQ(store.appended.size(), 1);
        EXPECT_EQ(engine->sessionHistory().size(), 1) << "the history holds it either way";
        EXPECT_EQ(handled, row.quitting ? 0 : 1);
        const qsizetype checkpoints = store.checkpoints.size();

        work(120);
        engine->tick();
        EXPECT_EQ(engine->isTimerRunning(), !row.quitting);
        EXPECT_EQ(engine->sessionStartTime().has_value(), !row.quitting);
        EXPECT_EQ(engine->isSessionActive(), !row.quitting);
        EXPECT_EQ(store.appended.size(), 1);
        if (row.quitting) {
            EXPECT_EQ(engine->focusLevel(), FocusLevel::idle);
            EXPECT_EQ(store.checkpoints.size(), checkpoints) << "nothing of a new session is written";
        }
    }
}

TEST_F(FocusEngineSave, TerminationWhilePausedEndsNowAndKeepsThePause)
{
    configure(codeEditor());
    work(300);
    engine->pauseSession();
    const QDateTime pausedAt = clock.now();
    clock.advance(200);
    engine->endCurrentSessionIfActive();

    ASSERT_EQ(store.appended.size(), 1);
    EXPECT_EQ(store.appended[0].first.endTime, clock.now());
    EXPECT_TRUE(engine->isPaused());
    EXPECT_EQ(engine->pauseStartedAt(), pausedAt);
}

TEST_F(FocusEngineSave, TheSavedRecordAndThePrintedLines)
{
    places.setCurrentCategory(LocationCategory::cowork);
    configure(codeEditor(), /*withPlaces*/ true);
    const QDateTime start = addSeconds(clock.now(), 1);
    int ended = 0;
    FocusSession handed;
    engine->setOnSessionEnd([&](const FocusSession &s) {
        ++ended;
        handed = s;
        // The store has the session by the time the handler runs.
        EXPECT_EQ(store.appended.size(), 1);
    });
    work(1800);
    places.setCurrentCategory(LocationCategory::cowork);
    places.setCurrentPlaceName(QStringLiteral("Hive"));
    scheduler.runDue();
    sites.report("github.com");
    tracker.setCurrentApp(browser());
    work(100);
    ASSERT_TRUE(store.checkpoint);

    LogCapture lines;
    store.holdSaves = true;
    engine->endCurrentSessionIfActive();
    store.answerSave(SessionPersistenceManagerInterface::SaveResult::saved);

    ASSERT_EQ(store.appended.size(), 1);
    const FocusSession &s = store.appended[0].first;
    EXPECT_EQ(s, handed);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(s.startTime, start);
    EXPECT_EQ(s.endTime, clock.now());
    EXPECT_EQ(s.activeDuration, 1900);
    EXPECT_EQ(s.timeToDeep1, 1499); // reached on the 1500th tick
    EXPECT_EQ(s.maxLevel, FocusLevel::deep1);
    EXPECT_EQ(s.primaryCategory, AppCategory::coding);
    EXPECT_EQ(s.primaryApp, "Code");
    EXPECT_EQ(s.appUsageBreakdown, (QMap<QString, double>{{"Code", 1800.0}, {"github.com", 100.0}}));
    EXPECT_EQ(s.location, "Hive");
    EXPECT_EQ(s.finalPlaceName, "Hive");
    EXPECT_EQ(s.finalCategory, "cowork");
    EXPECT_FALSE(s.wasFragmented);
    EXPECT_EQ(s.breakCount, 0);
    EXPECT_EQ(s.breakTime, 0);
    EXPECT_FALSE(s.detectedPlaceId);
    EXPECT_FALSE(s.userPlaceNameOverride);
    EXPECT_FALSE(s.finalPlaceId);
    EXPECT_FALSE(s.finalLat);
    EXPECT_FALSE(s.lastSyncedAt);
    EXPECT_EQ(engine->sessionHistory().last(), s);

    // The hand-over is the last call: the store deletes the checkpoint once the
    // session is written, never before.
    const qsizetype saveAt = store.calls.lastIndexOf("saveAndSyncSession");
    EXPECT_EQ(store.calls.mid(saveAt), QStringList{"saveAndSyncSession"});
    EXPECT_FALSE(store.checkpoint);
    EXPECT_FALSE(engine->lastCheckpointTime());

    const QStringList printed = lines.printed();
    const QStringList expected = {
        "✅ [FocusViewModel] Session qualifies for save, finalizing...",
        "💾 [FocusViewModel] saveCurrentSession() called",
        "📊 [FocusViewModel] Created session: " + uuidString(s.id),
        "📊 [FocusViewModel] Duration: 1900s, Level: deep1",
        "📊 [FocusViewModel] App breakdown: 2 apps",
        "📊 [FocusViewModel] Session history now has 1 sessions",
        "💾 [FocusViewModel] Calling saveAndSyncSession...",
        "✅ [FocusViewModel] Session save complete",
        "✅ [FocusViewModel] Session ended and saved",
    };
    EXPECT_EQ(printed.mid(4), expected);
}

TEST_F(FocusEngineSave, WithoutAPlaceNameTheSessionPlaceIsTheFinalName)
{
    configure(codeEditor(), /*withPlaces*/ true);
    work(100);
    places.setCurrentCategory(LocationCategory::home);
    scheduler.runDue();
    engine->endCurrentSessionIfActive();
    ASSERT_EQ(store.appended.size(), 1);
    EXPECT_EQ(store.appended[0].first.location, "Home");
    EXPECT_EQ(store.appended[0].first.finalPlaceName, "Home");
    EXPECT_EQ(store.appended[0].first.finalCategory, "home");
}

TEST_F(FocusEngineSave, Fragmentation)
{
    struct Row
    {
        const char *label;
        bool withBreak;
        bool fragmented;
    };
    const Row rows[] = {
        {"forty minutes of chat", false, true},
        {"the same with one break", true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        restartEngine();
        store = FakeSessionStore{};
        configure(chat());
        work(2400);
        if (row.withBreak) {
            idle(601); // paused
            keystroke();
            idle(1); // continued
        }
        engine->endCurrentSessionIfActive();
        ASSERT_EQ(store.appended.size(), 1);
        const FocusSession &s = store.appended[0].first;
        if (!row.withBreak) {
            EXPECT_EQ(s.activeDuration, 1200); // half of the wall-clock time
        }
        EXPECT_EQ(s.wasFragmented, row.fragmented);
        EXPECT_EQ(s.breakCount, row.withBreak ? 1 : 0);
    }
}

TEST_F(FocusEngineSave, ASessionThatNeverReachedDeep1HasNoTimeToDeep1)
{
    configure(codeEditor());
    work(600);
    engine->endCurrentSessionIfActive();
    ASSERT_EQ(store.appended.size(), 1);
    EXPECT_FALSE(store.appended[0].first.timeToDeep1);
    EXPECT_EQ(store.appended[0].first.maxLevel, FocusLevel::warmUp);
}

TEST_F(FocusEngineSave, HistoryKeepsSixtyFiveDays)
{
    const FocusSession old = savedSession(localTime(2026, 1, 1, 9, 0));
    const FocusSession recent = savedSession(localTime(2026, 3, 1, 9, 0));
    configure(codeEditor());
    engine->setSessionHistory({old, recent});
    work(100);
    LogCapture lines;
    engine->endCurrentSessionIfActive();

    const QList<FocusSession> history = engine->sessionHistory();
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].id, recent.id);
    EXPECT_EQ(history[1], store.appended[0].first); // appended at the end, not re-sorted
    EXPECT_TRUE(lines.printed().contains("📊 [FocusViewModel] Session history now has 3 sessions"));
}

TEST_F(FocusEngineSave, PrimaryCategoryAndApplication)
{
    struct Row
    {
        const char *label;
        QList<std::pair<QString, int>> usage; // in the order the keys are worked in
        std::optional<TrackedApp> inFront;
        std::optional<AppCategory> category;
        std::optional<QString> app;
    };
    const Row rows[] = {
        {"the most seconds", {{"Code", 10}, {"Slack", 30}}, codeEditor(), AppCategory::communication, "Slack"},
        {"a tie keeps the first key in the map's order",
         {{"github.com", 20}, {"Slack", 20}},
         codeEditor(),
         AppCategory::communication,
         "Slack"},
        {"a domain key by the domain rules", {{"youtube.com", 5}}, codeEditor(), AppCategory::leisure, "youtube.com"},
        {"an application key by its name alone",
         {{"Google Chrome", 5}},
         codeEditor(),
         AppCategory::admin,
         "Google Chrome"},
        {"no usage: the application in front", {}, videoPlayer(), AppCategory::leisure, "VLC"},
        {"nothing at all", {}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        restartEngine();
        configure(std::nullopt);
        work(61); // long enough to be saved, with nothing in front: no key
        for (const auto &[key, seconds] : row.usage) {
            tracker.setCurrentApp(trackedApp("org.example." + key, key, AppCategory::other));
            work(seconds);
        }
        tracker.setCurrentApp(row.inFront);
        const qsizetype saved = store.appended.size();
        engine->endCurrentSessionIfActive();
        ASSERT_EQ(store.appended.size(), saved + 1);
        EXPECT_EQ(store.appended.last().first.primaryCategory, row.category);
        EXPECT_EQ(store.appended.last().first.primaryApp, row.app);
    }
}

// A desktop entry's generic name ("Files", "Builder") or a program's own name the
// name rules do not know ("Mousepad") sorts as Other; the application had the
// category of its counterpart in front, found by its desktop id, and the session and
// its checkpoint keep that one, and so does the record when it is read. A name the
// rules sort keeps the rules' category, and a name Other both ways stays Other.
TEST_F(FocusEngineSave, AGenericNameKeepsTheCategoryItHadInFront)
{
    struct Row
    {
        TrackedApp inFront;
        AppCategory saved;
        double active; // of 240 seconds, half-weight categories count half
    };
    const Row rows[] = {
        {trackedApp("org.gnome.Nautilus", "Files", AppCategory::admin), AppCategory::admin, 120},
        {trackedApp("org.xfce.mousepad", "Mousepad", AppCategory::writing), AppCategory::writing, 240},
        {trackedApp("org.gnome.Builder", "Builder", AppCategory::coding), AppCategory::coding, 240},
        {trackedApp("org.example.Notes", "Notes", AppCategory::research), AppCategory::writing, 240},
        {terminal(), AppCategory::other, 120},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.inFront.name.toStdString());
        restartEngine();
        store = FakeSessionStore{};
        configure(row.inFront);
        work(240);
        ASSERT_FALSE(store.checkpoints.isEmpty());
        EXPECT_EQ(store.checkpoints.last().primaryCategory, row.saved);
        engine->endCurrentSessionIfActive();
        ASSERT_EQ(store.appended.size(), 1);
        const FocusSession &session = store.appended[0].first;
        EXPECT_EQ(session.primaryApp, row.inFront.name);
        EXPECT_EQ(session.primaryCategory, row.saved);
        EXPECT_EQ(session.activeDuration, row.active);
        // The record reads back the same way: its card names that category and application.
        EXPECT_EQ(session.dominantCategory(), row.saved);
        EXPECT_EQ(session.topApp(row.saved), row.inFront.name);
    }
}

TEST_F(FocusEngineSave, CheckpointWithoutUsageTakesTheApplicationByName)
{
    // A browser that reports no site, whose usage key is a system process name: the
    // checkpoint's category comes from the name alone, the saved session's from the
    // application's own category.
    configure(trackedApp("com.example.docks", "Dock Manager", AppCategory::coding));
    work(100);
    ASSERT_FALSE(store.checkpoints.isEmpty());
    const SessionSnapshot &cp = store.checkpoints.last();
    EXPECT_EQ(cp.primaryApp, "Dock Manager");
    EXPECT_EQ(cp.primaryCategory, AppCategory::other);
    EXPECT_FALSE(cp.appUsageBreakdown);

    engine->endCurrentSessionIfActive();
    ASSERT_EQ(store.appended.size(), 1);
    EXPECT_EQ(store.appended[0].first.primaryCategory, AppCategory::coding);
    EXPECT_FALSE(store.appended[0].first.appUsageBreakdown); // absent, not an empty map
}

TEST_F(FocusEngineSave, NoSessionNoSave)
{
    configure(codeEditor());
    engine->endCurrentSessionIfActive();
    EXPECT_FALSE(store.calls.contains("saveAndSyncSession"));
    EXPECT_TRUE(store.appended.isEmpty());
    EXPECT_TRUE(store.checkpoints.isEmpty());
}

TEST_F(FocusEngineSave, ResetAfterFinalizeReturnsToNoSession)
{
    configure(codeEditor());
    work(1600);
    for (int i = 0; i < 7; ++i)
        tracker.activate(i % 2 ? codeEditor() : terminal());
    work(1);
    ASSERT_TRUE(engine->lastDowngradeAt());
    engine->pauseSession();
    expireWindow(*engine, clock);

    EXPECT_FALSE(engine->sessionStartTime());
    EXPECT_FALSE(engine->isPaused());
    EXPECT_EQ(engine->activeSeconds(), 0);
    EXPECT_EQ(engine->maxLevelReached(), FocusLevel::idle);
    EXPECT_TRUE(engine->currentSessionAppUsage().isEmpty());
    EXPECT_TRUE(engine->currentSessionActivityBreakdown().isEmpty());
    EXPECT_TRUE(engine->deepCategoryTime().isEmpty());
    EXPECT_EQ(engine->currentDeepWorkTotal(), 0);
    EXPECT_FALSE(engine->timeToNextLevel());
    EXPECT_FALSE(engine->deep1ReachedTime());
    EXPECT_EQ(engine->sessionBreakCount(), 0);
    // The downgrade's cooldown and the display survive a reset.
    EXPECT_TRUE(engine->lastDowngradeAt());
    EXPECT_EQ(engine->effectiveDisplayName(), "Terminal");
}
