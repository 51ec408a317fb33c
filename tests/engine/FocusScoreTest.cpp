/*
 * Tests FocusScoreCalculator, which scores the sessions started on one local day as a deep-work
 * part, a session-length part and a consistency part whose sum is the overall score. It also tests
 * FocusScoreService, which scores yesterday from a focus engine's history. scoredSession builds a
 * session ending at start plus its active seconds, and scoreOf scores it against 15:00 on 9 March
 * 2026 with a default FakeClock. Further tests cover the colour band of a score and the service's
 * publishing, logging, calendar-day arithmetic and weak hold on its engine.
 */
#include "engine/FocusScore.h"

#include "FakeClock.h"
#include "FakeFocusEngine.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using namespace tamlo;

namespace {

// A session starting at the given local time.
FocusSession scoredSession(const QDateTime &start, double activeSeconds,
                           std::optional<double> timeToDeep1 = std::nullopt)
{
    FocusSession s;
    s.id = QUuid::createUuid();
    s.startTime = start;
    s.endTime = addSeconds(start, activeSeconds);
    s.activeDuration = activeSeconds;
    s.timeToDeep1 = timeToDeep1;
    // maxLevel follows timeToDeep1: a session with a deep time reached deep1, one without stayed
    // in warm-up.
    s.maxLevel = timeToDeep1 ? FocusLevel::deep1 : FocusLevel::warmUp;
    return s;
}

// Any time on 9 March would do; the boundary test shows that sessions are chosen by the local
// calendar day of this value.
const QDateTime kDay = test::localTime(2026, 3, 9, 15, 0);

FocusScoreData scoreOf(const QList<FocusSession> &sessions)
{
    const test::FakeClock clock;
    return FocusScoreCalculator::calculateScore(sessions, kDay, clock);
}

} // namespace

// Each case fixes all three parts. The overall score is checked as their sum, and hoursTracked as
// all active seconds over 3600, including sessions too short for the other parts, such as the 599
// s one.
TEST(FocusScoreCalculator, ScoresTheDaysSessions)
{
    struct Case
    {
        const char *what;
        QList<FocusSession> sessions;
        int deep, length, consistency;
        double hours;
    };
    const QDateTime nine = test::localTime(2026, 3, 9, 9, 0);
    const Case cases[] = {
        {"no sessions", {}, 0, 0, 0, 0},
        {"90 minutes, deep after 20", {scoredSession(nine, 5400, 1200)}, 14, 30, 20, 1.5},
        {"599 s counts for hours and deep work only", {scoredSession(nine, 599, 0)}, 2, 0, 0, 599.0 / 3600},
        {"deep later than the end adds nothing", {scoredSession(nine, 1800, 2000)}, 0, 15, 20, 0.5},
        {"one of three long sessions reached deep",
         {scoredSession(nine, 1800), scoredSession(nine.addSecs(3600), 2400),
          scoredSession(nine.addSecs(7200), 3000, 3000)},
         0,
         20,
         6,
         2},
        {"four hours after deep earn the cap",
         {scoredSession(nine, 4 * 3600 + 60, 60), scoredSession(nine.addSecs(5 * 3600), 3600, 0)},
         50,
         30,
         20,
         5 + 60.0 / 3600},
        {"sessions under 25 minutes do not count for consistency",
         {scoredSession(nine, 1499, 100)},
         4,
         12,
         0,
         1499.0 / 3600},
    };
    for (const auto &c : cases) {
        const FocusScoreData score = scoreOf(c.sessions);
        EXPECT_EQ(score.deepWorkScore, c.deep) << c.what;
        EXPECT_EQ(score.sessionScore, c.length) << c.what;
        EXPECT_EQ(score.consistencyScore, c.consistency) << c.what;
        EXPECT_EQ(score.overallScore, c.deep + c.length + c.consistency) << c.what;
        EXPECT_DOUBLE_EQ(score.hoursTracked, c.hours) << c.what;
    }
}

// A session shaped like the table's 90-minute, deep-after-20 case scores 14 + 30 + 20 = 64, in the
// 60 to 79 blue band. date is kDay as passed, while lastUpdated is the clock's current time.
TEST(FocusScoreCalculator, ExampleDayScores64InTheBlueBand)
{
    test::FakeClock clock(test::localTime(2026, 3, 10, 8, 0));
    const FocusScoreData score = FocusScoreCalculator::calculateScore(
        {scoredSession(test::localTime(2026, 3, 9, 10, 0), 5400, 1200)}, kDay, clock);
    EXPECT_EQ(score.overallScore, 64);
    EXPECT_EQ(score.color(), PaletteColor::blue());
    EXPECT_EQ(score.date, kDay);
    EXPECT_EQ(score.lastUpdated, clock.now());
}

// Only the two sessions starting on 9 March local count: 1800 + 3600 = 5400 s, or 1.5 hours. The
// only session with a deep time began on the 8th, so deep work stays 0.
TEST(FocusScoreCalculator, SessionsBelongToTheLocalDayTheyStarted)
{
    const QList<FocusSession> sessions = {
        // 23:30 the day before the scored day, running past midnight: not this day.
        scoredSession(test::localTime(2026, 3, 8, 23, 30), 3600, 0),
        // 00:30 local is still the previous day in UTC, but counts for this day.
        scoredSession(test::localTime(2026, 3, 9, 0, 30), 1800),
        // 23:30 on the scored day, ending after midnight: this day.
        scoredSession(test::localTime(2026, 3, 9, 23, 30), 3600),
        // 00:10 the next day: not this day.
        scoredSession(test::localTime(2026, 3, 10, 0, 10), 7200),
    };
    EXPECT_DOUBLE_EQ(scoreOf(sessions).hoursTracked, 1.5);
    EXPECT_EQ(scoreOf(sessions).deepWorkScore, 0);
}

TEST(FocusScoreData, ColourBands)
{
    // The bands are 80 to 100 positive, 60 to 79 blue, 40 to 59 amber, 20 to 39 accent, and
    // negative below 20 and above 100.
    const std::pair<int, Color> cases[] = {
        {100, PaletteColor::positive()}, {80, PaletteColor::positive()}, {79, PaletteColor::blue()},
        {60, PaletteColor::blue()},      {59, PaletteColor::amber()},    {40, PaletteColor::amber()},
        {39, PaletteColor::accent()},    {20, PaletteColor::accent()},   {19, PaletteColor::negative()},
        {0, PaletteColor::negative()},   {-1, PaletteColor::negative()}, {101, PaletteColor::negative()},
    };
    for (const auto &[overall, expected] : cases) {
        FocusScoreData score;
        score.overallScore = overall;
        EXPECT_EQ(score.color(), expected) << overall;
    }
}

class FocusScoreServiceTest : public ::testing::Test
{
protected:
    // 10:00 on 10 March, so yesterday for the service is 9 March.
    test::FakeClock clock{test::localTime(2026, 3, 10, 10, 0)};
    test::FakeFocusEngine engine;
    FocusScoreService service{clock};
};

// Before setViewModel the score is all zero, with both dates at construction time. A calculation
// then changes nothing and emits nothing; it only writes one debug line, checked when
// log::kDebugEnabled is set.
TEST_F(FocusScoreServiceTest, StartsEmptyAndChangesNothingWithoutAnEngine)
{
    EXPECT_EQ(service.currentScore().overallScore, 0);
    EXPECT_EQ(service.currentScore().date, clock.now());
    EXPECT_EQ(service.currentScore().lastUpdated, clock.now());
    EXPECT_FALSE(service.isLoading());

    test::LogCapture log;
    int changed = 0;
    QObject::connect(&service, &FocusScoreService::currentScoreChanged, [&] { ++changed; });
    const FocusScoreData before = service.currentScore();
    clock.advance(60);
    service.calculateYesterdayScore();
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(service.currentScore(), before);
    if (log::kDebugEnabled) {
        EXPECT_EQ(log.debugLines(), QStringList{QStringLiteral(
                                        "⚠️ [FocusScoreService] No viewModel configured, cannot calculate score")});
    }
}

// The 10 March session is today and is left out, so only the 9 March one scores 64. The stored
// date is the clock's 10:00 moved back one calendar day.
TEST_F(FocusScoreServiceTest, ScoresYesterdayFromTheEngineHistory)
{
    engine.setSessionHistory({
        scoredSession(test::localTime(2026, 3, 9, 10, 0), 5400, 1200),
        scoredSession(test::localTime(2026, 3, 10, 8, 0), 7200, 60), // today
    });
    service.setViewModel(&engine);

    test::LogCapture log;
    int changed = 0;
    QObject::connect(&service, &FocusScoreService::currentScoreChanged, [&] { ++changed; });
    service.calculateYesterdayScore();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(service.currentScore().overallScore, 64);
    EXPECT_EQ(service.currentScore().date, test::localTime(2026, 3, 9, 10, 0));
    EXPECT_EQ(service.currentScore().lastUpdated, clock.now());
    EXPECT_FALSE(service.isLoading());
    if (log::kDebugEnabled) {
        EXPECT_EQ(log.debugLines(),
                  (QStringList{QStringLiteral("📊 [FocusScoreService] Calculating score for yesterday..."),
                               QStringLiteral("✅ [FocusScoreService] Score: 64/100 (deep: 14, quality: 30, "
                                              "consistency: 20)")}));
    }

    // Every recomputation publishes, also when the score is the same.
    service.calculateYesterdayScore();
    // A second calculation with the same result still emits currentScoreChanged.
    EXPECT_EQ(changed, 2);
}

// Yesterday is a calendar day back, not 24 hours: on the morning after the switch
// to summer time, 24 hours earlier is still the day before yesterday.
TEST_F(FocusScoreServiceTest, YesterdayIsACalendarDayAcrossDaylightSavingTime)
{
    // Per the comment above, 24 hours before 00:30 on 30 March falls on the 28th here, so only a
    // calendar-day step reaches the 29 March session.
    clock.set(test::localTime(2026, 3, 30, 0, 30));
    engine.setSessionHistory({scoredSession(test::localTime(2026, 3, 29, 10, 0), 5400, 1200)});
    service.setViewModel(&engine);
    service.calculateYesterdayScore();
    EXPECT_EQ(service.currentScore().overallScore, 64);
    EXPECT_EQ(service.currentScore().date.toLocalTime().date(), QDate(2026, 3, 29));
}

// After the engine is destroyed, viewModel() reports nullptr and scoring leaves the score at 0, so
// the service observes the engine's end rather than holding a dangling pointer.
TEST_F(FocusScoreServiceTest, HoldsTheEngineWeakly)
{
    auto transient = std::make_unique<test::FakeFocusEngine>();
    transient->setSessionHistory({scoredSession(test::localTime(2026, 3, 9, 10, 0), 5400, 1200)});
    service.setViewModel(transient.get());
    transient.reset();
    EXPECT_EQ(service.viewModel(), nullptr);
    service.calculateYesterdayScore();
    EXPECT_EQ(service.currentScore().overallScore, 0);
}
