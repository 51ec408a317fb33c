#include "ui/components/ChartPainting.h"
#include "ui/components/ChartScales.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include <cmath>

using namespace tamlo;

TEST(ChartScales, LinearScaleMapsAndInvertsWithinItsRange)
{
    // A y axis from 0 to 4.5 drawn upwards from pixel 170 to pixel 0.
    const LinearScale y{0, 4.5, 170, 0};
    struct Case
    {
        double position;
        std::optional<double> value;
    };
    const Case cases[] = {
        {170, 0.0}, {0, 4.5}, {85, 2.25}, {170.5, std::nullopt}, {-0.1, std::nullopt}, {NAN, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<double> value = y.invert(c.position);
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.position;
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.value) << c.position;
        }
    }
    EXPECT_DOUBLE_EQ(y.map(4), 170 - 4 / 4.5 * 170);
    // Values beyond the domain extrapolate; a domain without width sits in the middle.
    EXPECT_DOUBLE_EQ(y.map(9), -170);
    EXPECT_DOUBLE_EQ((LinearScale{2, 2, 0, 100}.map(7)), 50);
    EXPECT_FALSE((LinearScale{0, 1, 50, 50}.invert(50)));
}

TEST(ChartScales, TimeScaleRunsInElapsedTimeAcrossADaylightSavingChange)
{
    // Berlin's spring-forward day lasts 23 hours: noon is 11 elapsed hours after
    // midnight, not half the day.
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime midnight(QDate(2026, 3, 29), QTime(0, 0), berlin);
    const QDateTime next = midnight.addDays(1);
    ASSERT_EQ(midnight.secsTo(next), 23 * 3600);
    const TimeScale x(midnight, next, 0, 230);
    EXPECT_DOUBLE_EQ(x.map(QDateTime(QDate(2026, 3, 29), QTime(12, 0), berlin)), 110);
    EXPECT_EQ(x.invert(110), QDateTime(QDate(2026, 3, 29), QTime(12, 0), berlin));
    EXPECT_EQ(x.invert(0), midnight);
    EXPECT_EQ(x.invert(230), next);
    EXPECT_FALSE(x.invert(230.01));
    EXPECT_FALSE(x.invert(-1));
}

TEST(ChartScales, BandScaleFindsTheBandUnderAPositionAndNoneInTheGaps)
{
    // Three bars over 100 pixels: step 100 / (3 - 0.2 + 0.2) = 33.3, bars 26.7 wide.
    const BandScale bands{3, 0, 100, 0.2, 0.1};
    EXPECT_NEAR(bands.step(), 100.0 / 3, 1e-9);
    EXPECT_NEAR(bands.bandwidth(), 80.0 / 3, 1e-9);
    EXPECT_NEAR(bands.bandStart(0), 10.0 / 3, 1e-9);
    EXPECT_NEAR(bands.bandCentre(2), 10.0 / 3 + 200.0 / 3 + 40.0 / 3, 1e-9);
    struct Case
    {
        double position;
        std::optional<int> band;
    };
    const Case cases[] = {
        {0, std::nullopt}, {3.4, 0},           {29.9, 0},          {31, std::nullopt},  {40, 1},
        {96.6, 2},         {97, std::nullopt}, {-5, std::nullopt}, {NAN, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bands.invert(c.position), c.band) << c.position;
    EXPECT_FALSE((BandScale{0, 0, 100}.invert(50)));
}

TEST(ChartScales, NiceTicksAreRoundStepsInsideTheDomain)
{
    struct Case
    {
        double start;
        double end;
        int count;
        std::vector<double> ticks;
    };
    const std::vector<Case> cases = {
        {0, 10, 5, {0, 2, 4, 6, 8, 10}},
        {0, 3.4, 5, {0, 0.5, 1, 1.5, 2, 2.5, 3}},
        {0, 1, 10, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},
        {0.25, 0.8, 4, {0.3, 0.4, 0.5, 0.6, 0.7, 0.8}},
        {0, 2000, 3, {0, 500, 1000, 1500, 2000}},
        {5, 5, 5, {}},
        {3, 1, 5, {}},
        {0, 1, 0, {}},
    };
    for (const Case &c : cases) {
        const std::vector<double> ticks = niceTicks(c.start, c.end, c.count);
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.start << ".." << c.end;
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_DOUBLE_EQ(ticks[i], c.ticks[i]) << c.start << ".." << c.end << " #" << i;
    }
    EXPECT_EQ(niceDomain(0, 3.4, 5), std::make_pair(0.0, 3.5));
    EXPECT_EQ(niceDomain(0.3, 9.2, 5), std::make_pair(0.0, 10.0));
    EXPECT_EQ(niceDomain(2, 2, 5), std::make_pair(2.0, 2.0));
}

TEST(ChartScales, FixedStepTicksCountElapsedSeconds)
{
    const QDateTime start(QDate(2026, 3, 14), QTime(0, 0));
    const std::vector<QDateTime> ticks = fixedStepTicks(start, 3 * 3600, 9);
    ASSERT_EQ(ticks.size(), 9u);
    EXPECT_EQ(ticks.front(), start);
    EXPECT_EQ(ticks[4], QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
    EXPECT_EQ(ticks.back(), QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
    EXPECT_TRUE(fixedStepTicks(start, 60, 0).empty());
}

TEST(ChartGeometry, CatmullRomPassesThroughEveryPoint)
{
    const std::vector<QPointF> points = {{0, 0}, {10, 5}, {20, 5}, {30, 0}, {40, 8}};
    const std::vector<CubicSegment> segments = catmullRomSegments(points);
    ASSERT_EQ(segments.size(), points.size() - 1);
    for (size_t i = 0; i < segments.size(); ++i)
        EXPECT_EQ(segments[i].end, points[i + 1]);
    const QPainterPath path = catmullRomPath(points);
    EXPECT_EQ(path.elementAt(0), points.front());
    EXPECT_EQ(path.currentPosition(), points.back());
    // Too few points: an empty path, or just the point.
    EXPECT_TRUE(catmullRomPath({}).isEmpty());
    EXPECT_EQ(catmullRomPath({{3, 4}}).currentPosition(), QPointF(3, 4));
    EXPECT_TRUE(catmullRomSegments({{3, 4}}).empty());
}

TEST(ChartGeometry, CentripetalTangentsFollowTheChords)
{
    // A symmetric peak has a flat tangent at its top: both controls next to it lie
    // at its height, a third of the way along.
    const std::vector<CubicSegment> peak = catmullRomSegments({{0, 0}, {1, 1}, {2, 0}});
    EXPECT_EQ(peak[0].control1, QPointF(0, 0)); // clamped end
    EXPECT_NEAR(peak[0].control2.x(), 2.0 / 3, 1e-12);
    EXPECT_NEAR(peak[0].control2.y(), 1, 1e-12);
    EXPECT_NEAR(peak[1].control1.x(), 4.0 / 3, 1e-12);
    EXPECT_NEAR(peak[1].control1.y(), 1, 1e-12);

    // Points on a line give a straight line.
    for (const CubicSegment &segment : catmullRomSegments({{0, 0}, {1, 2}, {2, 4}, {3, 6}})) {
        EXPECT_NEAR(segment.control1.y(), 2 * segment.control1.x(), 1e-12);
        EXPECT_NEAR(segment.control2.y(), 2 * segment.control2.x(), 1e-12);
    }

    // A step: the centripetal curve dips less below the flat run than the uniform one.
    const std::vector<QPointF> step = {{0, 0}, {10, 0}, {20, 0}, {30, 10}, {40, 10}};
    const double centripetal = catmullRomSegments(step, 0.5)[1].control2.y();
    const double uniform = catmullRomSegments(step, 0.0)[1].control2.y();
    EXPECT_LT(centripetal, 0);
    EXPECT_GT(centripetal, uniform);

    // Repeated points make no NaN.
    for (const CubicSegment &segment : catmullRomSegments({{0, 0}, {0, 0}, {5, 5}, {5, 5}})) {
        EXPECT_TRUE(std::isfinite(segment.control1.x()) && std::isfinite(segment.control1.y()));
        EXPECT_TRUE(std::isfinite(segment.control2.x()) && std::isfinite(segment.control2.y()));
    }
}

TEST(ChartGeometry, AreaClosesAlongTheBaseline)
{
    const QPainterPath area = catmullRomArea({{0, 50}, {50, 10}, {100, 50}}, 100);
    EXPECT_EQ(area.boundingRect().bottom(), 100);
    EXPECT_TRUE(area.contains(QPointF(50, 90)));
    EXPECT_FALSE(area.contains(QPointF(50, 5)));
    EXPECT_EQ(area.currentPosition(), QPointF(0, 50)); // closed back to the start
}

TEST(ChartGeometry, HoverKeepsItsValueWhenAPositionYieldsNoneAndEmptiesOnLeaving)
{
    ChartHover<int> hover;
    struct Step
    {
        char event; // 'm' move, 'l' leave
        std::optional<int> value;
        bool changed;
        std::optional<int> after;
    };
    const Step steps[] = {
        {'l', std::nullopt, false, std::nullopt},
        {'m', std::nullopt, false, std::nullopt},
        {'m', 3, true, 3},
        {'m', 3, false, 3},
        {'m', std::nullopt, false, 3},
        {'m', 4, true, 4},
        {'l', std::nullopt, true, std::nullopt},
        {'l', std::nullopt, false, std::nullopt},
    };
    int index = 0;
    for (const Step &step : steps) {
        const bool changed = step.event == 'm' ? hover.move(step.value) : hover.leave();
        EXPECT_EQ(changed, step.changed) << "step " << index;
        EXPECT_EQ(hover.value(), step.after) << "step " << index;
        ++index;
    }
}

TEST(ChartGeometry, TooltipsKeepToTheirCornerOrStayInsideTheChart)
{
    const TooltipChrome chrome = analyticsTooltipChrome();
    EXPECT_EQ(tooltipAtCorner({60, 30}, chrome, {0, 0}), QRectF(8, -4, 76, 46));

    const QRectF bounds(0, 0, 400, 170);
    struct Case
    {
        double x;
        double left;
    };
    // A 76-wide card centred on the rule, pushed in at either edge.
    const Case cases[] = {{200, 162}, {10, 0}, {395, 324}, {38, 0}, {362, 324}};
    for (const Case &c : cases)
        EXPECT_EQ(tooltipCentredAt({60, 30}, chrome, c.x, 0, bounds), QRectF(c.left, 0, 76, 46)) << c.x;
}

TEST(ChartPainting, DashedRuleLeavesItsGaps)
{
    QImage image(20, 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintRule(painter, QLineF(0, 1.5, 20, 1.5), Qt::white, 1, 4, 3);
    }
    // 4 on, 3 off, from the left.
    const int expected[] = {1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1};
    for (int x = 0; x < 15; ++x)
        EXPECT_EQ(qAlpha(image.pixel(x, 1)) > 128, expected[x] == 1) << x;
    EXPECT_EQ(qAlpha(image.pixel(2, 0)), 0);
}

TEST(ChartPainting, BlurredFillKeepsTheGradientAndSoftensTheEdge)
{
    QPainterPath square;
    square.addRect(0, 0, 100, 100);
    const QLinearGradient fill =
        bottomToTopGradient(QRectF(0, 0, 100, 100), {{0, QColor(255, 0, 0)}, {1, QColor(0, 0, 255)}});
    QPointF origin;
    const QImage image = blurredFillImage(square, fill, 10, 1.0, &origin);
    const auto at = [&](double x, double y) { return image.pixel(int(x - origin.x()), int(y - origin.y())); };
    // Bottom red, top blue, the middle opaque, outside the shape a fading glow.
    EXPECT_GT(qRed(at(50, 90)), qBlue(at(50, 90)));
    EXPECT_GT(qBlue(at(50, 10)), qRed(at(50, 10)));
    EXPECT_EQ(qAlpha(at(50, 50)), 255);
    EXPECT_GT(qAlpha(at(50, 103)), 0);
    EXPECT_LT(qAlpha(at(50, 103)), 128);
}

TEST(ChartPainting, TooltipCardCastsItsShadowWhereverItMoves)
{
    TooltipChrome chrome = analyticsTooltipChrome();
    chrome.fill = Qt::transparent; // the shadow alone
    for (const double left : {10.0, 90.0}) {
        QImage image(200, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paintTooltipChrome(painter, QRectF(left, 10, 60, 30), chrome);
        }
        // Under the card's middle, and just below it (the shadow falls 4 down), but
        // not far to the side.
        EXPECT_GT(qAlpha(image.pixel(int(left) + 30, 25)), 40) << left;
        EXPECT_GT(qAlpha(image.pixel(int(left) + 30, 42)), 0) << left;
        EXPECT_EQ(qAlpha(image.pixel(int(left) + 100, 25)), 0) << left;
    }
}

// A day series of zeros around a few values (fifty minutes over a week): the curve
// through them keeps within its bounds, never dipping below the baseline (or rising
// above the plot), and still passes through every point.
TEST(ChartGeometry, BoundedCurvesNeverCrossTheBaseline)
{
    // Pixels: the baseline (0 hours) at y 200, the plot's top at 20.
    const std::vector<QPointF> days = {{0, 200}, {30, 200}, {60, 60}, {90, 200}, {120, 200}, {150, 20}, {180, 200}};
    const CurveBounds plot{20, 200};
    const QRectF unbounded = catmullRomPath(days).boundingRect();
    ASSERT_GT(unbounded.bottom(), 200 + 0.5) << "the fault: a flat run before a rise dips below zero";

    const QPainterPath curve = catmullRomPath(days, 0.5, plot);
    EXPECT_LE(curve.boundingRect().bottom(), 200 + 1e-9);
    EXPECT_GE(curve.boundingRect().top(), 20 - 1e-9);
    const std::vector<CubicSegment> segments = catmullRomSegments(days, 0.5, plot);
    for (size_t i = 0; i < segments.size(); ++i)
        EXPECT_EQ(segments[i].end, days[i + 1]);
    EXPECT_LE(catmullRomArea(days, 200, 0.5, plot).boundingRect().bottom(), 200 + 1e-9);
}
