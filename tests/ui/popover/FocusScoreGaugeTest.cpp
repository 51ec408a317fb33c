/*
 * Tests the focus score gauge in layers. Pure helpers come first: the loading, gauge or empty
 * choice, band colour, geometry, arc sweep and digit rolls. Then the FocusScoreGauge and
 * CompactFocusScore widgets, and a FocusScoreView wired to a real FocusScoreService over a fake
 * clock and engine. The widget tests read animatedScore straight after show() or setScore() and
 * expect the target value at once.
 */
#include "ui/shared/FocusScoreGauge.h"
#include "ui/popover/FocusScoreView.h"
#include "ui/shared/CompactFocusScore.h"

#include "FakeClock.h"
#include "FakeFocusEngine.h"
#include "ViewTest.h"
#include "ui/components/Theme.h"

#include <cmath>
#include <limits>

using namespace tamlo;

namespace {

class Gauge : public test::ViewTest
{};

// Sets only the overall score and hours tracked; every other field keeps its FocusScoreData
// default.
FocusScoreData score(int overall, double hours = 0)
{
    FocusScoreData data;
    data.overallScore = overall;
    data.hoursTracked = hours;
    return data;
}

} // namespace

TEST_F(Gauge, ChoosesLoadingThenGaugeThenEmpty)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *what;
        FocusScoreData score;
        bool loading;
        CompactScoreState state;
    };
    // Loading wins over any score. Empty needs both a zero score and zero hours. Any hours, even
    // NaN, or any nonzero score, even a negative one, gives the gauge.
    const Case cases[] = {
        {"fresh service", score(0, 0), false, CompactScoreState::empty},
        {"loading wins over a score", score(62, 3), true, CompactScoreState::loading},
        {"loading with nothing", score(0, 0), true, CompactScoreState::loading},
        {"a score", score(45, 0), false, CompactScoreState::gauge},
        {"hours but score 0", score(0, 2.5), false, CompactScoreState::gauge},
        {"hours that are not a number", score(0, nan), false, CompactScoreState::gauge},
        {"negative score", score(-3, 0), false, CompactScoreState::gauge},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compactScoreState(c.score, c.loading), c.state) << c.what;
}

TEST_F(Gauge, BandColourFollowsTheScore)
{
    // Bands step every 20 points: 80 to 100 positive, 60 to 79 blue, 40 to 59 amber, 20 to 39
    // accent, below 20 negative. A score of 101 also falls to negative, so out-of-range scores at
    // either end get the lowest band.
    const std::pair<int, const QColor &> cases[] = {
        {100, Theme::positive()}, {80, Theme::positive()}, {79, Theme::blue()},     {60, Theme::blue()},
        {59, Theme::amber()},     {40, Theme::amber()},    {39, Theme::accent()},   {20, Theme::accent()},
        {19, Theme::negative()},  {0, Theme::negative()},  {-5, Theme::negative()}, {101, Theme::negative()},
    };
    for (const auto &[overall, color] : cases)
        EXPECT_EQ(gaugeBandColor(score(overall)), color) << overall;
}

TEST_F(Gauge, GeometryFollowsTheSize)
{
    // For size 70: height and diameter are 0.7 × 70 = 49, line width 0.06 × 70 = 4.2, and number
    // size 0.35 × 70 = 24.5. The compact frame is 20 wider than the gauge and 100 tall.
    const GaugeGeometry g = gaugeGeometry(70);
    EXPECT_DOUBLE_EQ(g.width, 70);
    EXPECT_NEAR(g.height, 49, 1e-9);
    EXPECT_NEAR(g.diameter, 49, 1e-9);
    EXPECT_NEAR(g.lineWidth, 4.2, 1e-9);
    EXPECT_NEAR(g.numberSize, 24.5, 1e-9);
    EXPECT_EQ(compactScoreFrame(70), QSize(90, 100));
}

TEST_F(Gauge, ArcCoversTheScoreShareOfTheHalfRing)
{
    // The sweep is the score times 1.8 degrees, with no clamp: 50 gives 90 and 120 gives 216.
    EXPECT_DOUBLE_EQ(gaugeProgressSweep(0), 0);
    EXPECT_DOUBLE_EQ(gaugeProgressSweep(50), 90);
    EXPECT_DOUBLE_EQ(gaugeProgressSweep(100), 180);
    // Past 100 the arc runs beyond the rightmost point.
    EXPECT_DOUBLE_EQ(gaugeProgressSweep(120), 216);
}

TEST_F(Gauge, SweepsToTheScoreWhenItAppears)
{
    // A gauge that has never been shown sits at 0. show() sweeps it to 75 and setScore moves it to
    // 40. sizeHint is the geometry's 70 by 49.
    FocusScoreGauge gauge(score(75, 4), 70);
    EXPECT_DOUBLE_EQ(gauge.animatedScore(), 0);
    gauge.show();
    EXPECT_DOUBLE_EQ(gauge.animatedScore(), 75);
    gauge.setScore(score(40, 4));
    EXPECT_DOUBLE_EQ(gauge.animatedScore(), 40);
    EXPECT_EQ(gauge.sizeHint(), QSize(70, 49));
}

TEST_F(Gauge, CompactScoreKeepsItsFrameAndRebuildsTheGaugeOnReturn)
{
    // The compact view keeps its 90 by 100 frame in every state, and in the empty state it holds
    // no gauge.
    CompactFocusScore compact(score(0, 0), false, 70);
    compact.show();
    EXPECT_EQ(compact.size(), QSize(90, 100));
    EXPECT_EQ(compact.state(), CompactScoreState::empty);
    EXPECT_EQ(compact.gauge(), nullptr);

    compact.setScore(score(85, 5));
    ASSERT_NE(compact.gauge(), nullptr);
    EXPECT_DOUBLE_EQ(compact.gauge()->animatedScore(), 85);
    // The QPointer clears itself when the gauge is deleted, which is how the test later sees that
    // loading destroyed it.
    QPointer<FocusScoreGauge> first = compact.gauge();

    // A score change keeps the same gauge, which moves to the new score.
    compact.setScore(score(45, 5));
    EXPECT_EQ(compact.gauge(), first.data());

    // Loading replaces it; the gauge that comes back is a new one.
    compact.setLoading(true);
    EXPECT_EQ(compact.state(), CompactScoreState::loading);
    EXPECT_TRUE(first.isNull());
    compact.setLoading(false);
    ASSERT_NE(compact.gauge(), nullptr);
    EXPECT_EQ(compact.size(), QSize(90, 100));
}

TEST_F(Gauge, ViewFollowsTheScoreService)
{
    // The single session lies on the day before the fake clock's time, so calculateYesterdayScore
    // counts it.
    test::FakeClock clock(test::localTime(2026, 3, 10, 9, 0));
    test::FakeFocusEngine engine;
    FocusScoreService service(clock);
    service.setViewModel(&engine);

    FocusScoreView view(&service);
    view.show();
    EXPECT_EQ(view.compactScore()->state(), CompactScoreState::empty);
    // With no size passed, the view builds its compact score with a 70-point gauge.
    EXPECT_EQ(view.compactScore()->gaugeSize(), 70);

    FocusSession session;
    session.id = QUuid::createUuid();
    session.startTime = test::localTime(2026, 3, 9, 10, 0);
    session.endTime = test::localTime(2026, 3, 9, 12, 0);
    // 7200 seconds of active time is the full two hours between start and end.
    session.activeDuration = 7200;
    session.timeToDeep1 = 600;
    session.maxLevel = FocusLevel::deep2;
    engine.setSessionHistory({session});
    service.calculateYesterdayScore();

    // No call on the view comes between the service's calculation and these checks, so the view
    // must be listening to the service.
    ASSERT_EQ(view.compactScore()->state(), CompactScoreState::gauge);
    EXPECT_EQ(view.compactScore()->score(), service.currentScore());
    EXPECT_DOUBLE_EQ(view.compactScore()->gauge()->animatedScore(), service.currentScore().overallScore);
}

TEST_F(Gauge, ChangedDigitsRollInRightAlignedColumns)
{
    using R = DigitRoll;
    // Each entry is {from, to, changed}, with columns aligned from the right. A shorter string
    // gets empty cells on its left, as in 99 to 100, where the first column rolls from "" to "1".
    // An unchanged digit, like the 7 in 75 to 78, is marked false.
    EXPECT_EQ(digitRolls("40", "75"), (std::vector<R>{{"4", "7", true}, {"0", "5", true}}));
    EXPECT_EQ(digitRolls("75", "78"), (std::vector<R>{{"7", "7", false}, {"5", "8", true}}));
    EXPECT_EQ(digitRolls("99", "100"), (std::vector<R>{{"", "1", true}, {"9", "0", true}, {"9", "0", true}}));
    EXPECT_EQ(digitRolls("100", "7"), (std::vector<R>{{"1", "", true}, {"0", "", true}, {"0", "7", true}}));
    EXPECT_EQ(digitRolls("5", "5"), (std::vector<R>{{"5", "5", false}}));
}

TEST_F(Gauge, EveryAppearanceSweepsAgainFromZero)
{
    // hide() drops the value back to 0, so each show() replays the sweep from zero.
    FocusScoreGauge gauge(score(75, 3), 70);
    gauge.show();
    EXPECT_DOUBLE_EQ(gauge.animatedScore(), 75);
    gauge.hide();
    EXPECT_DOUBLE_EQ(gauge.animatedScore(), 0);
    gauge.show();
    EXPECT_DOUBLE_EQ(gauge.animatedScore(), 75);
}
