/*
 * Tests the flame's per-level configuration, its colours, pulse period and layer scales, the
 * mapping of its 24-unit drawing grid into a widget, the outline shape and the painted icon. It
 * also covers the FlameView and DashFlameVisualization widgets. Pure functions are checked against
 * tables of expected values. The widget tests show that the pulse starts only once a flame above
 * idle is shown and pauses while hidden or idle, and that a glow underlay follows the flame's
 * visibility.
 */
#include "ui/components/Flame.h"

#include "ViewTest.h"
#include "ui/components/DashFlameVisualization.h"
#include "ui/components/Theme.h"

#include <QPainter>
#include <QScopeGuard>

#include <cmath>

using namespace tamlo;

namespace {

class Flame : public test::ViewTest
{};

// Hue is given in degrees and divided by 360 because fromHsvF expects a fraction of a turn; for
// example, 36 degrees becomes 0.1.
QColor hsb(double hue, double saturation, double brightness)
{
    return QColor::fromHsvF(float(hue / 360.0), float(saturation), float(brightness));
}

// Compares only red, green and blue, each within the tolerance, to absorb rounding from the HSV
// conversion. Alpha is ignored here and checked separately where it matters.
bool near(const QColor &a, const QColor &b, int tolerance = 1)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST_F(Flame, EachLevelHasItsConfiguration)
{
    struct Case
    {
        FocusLevel level;
        int number;
        double opacity, flickerIntensity, flickerSpeed, glowIntensity, transitionDuration;
        QColor color;
    };
    // Idle has no flicker or glow and takes the theme's secondary text colour. Each higher level
    // raises opacity, flicker speed, glow and transition duration, while flicker intensity falls.
    const Case cases[] = {
        {FocusLevel::idle, 0, 0.3, 0, 0, 0, 0, Theme::textSecondary()},
        {FocusLevel::warmUp, 1, 0.5, 0.12, 0.8, 0.25, 0.8, hsb(20, 0.7, 0.35)},
        {FocusLevel::deep1, 2, 0.72, 0.08, 1.2, 0.4, 1.2, hsb(28, 0.85, 0.48)},
        {FocusLevel::deep2, 3, 0.88, 0.04, 2.0, 0.6, 1.8, hsb(32, 0.95, 0.55)},
        {FocusLevel::deep3, 4, 1.0, 0.02, 3.0, 0.8, 2.5, hsb(38, 1.0, 0.6)},
    };
    for (const Case &c : cases) {
        const FlameConfig config = flameConfig(c.level);
        SCOPED_TRACE(c.number);
        EXPECT_EQ(config.level, c.number);
        EXPECT_DOUBLE_EQ(config.opacity, c.opacity);
        EXPECT_DOUBLE_EQ(config.flickerIntensity, c.flickerIntensity);
        EXPECT_DOUBLE_EQ(config.flickerSpeed, c.flickerSpeed);
        EXPECT_DOUBLE_EQ(config.glowIntensity, c.glowIntensity);
        EXPECT_DOUBLE_EQ(config.transitionDuration, c.transitionDuration);
        EXPECT_TRUE(near(config.color, c.color)) << config.color.name().toStdString();
        EXPECT_EQ(config.color.alpha(), 255);
    }
    // The table lookup for deep2 must equal the generator's own deep2Config.
    EXPECT_EQ(flameConfig(FocusLevel::deep2), FlameIconGenerator::deep2Config());
}

TEST_F(Flame, InnerColoursAreTheSameWarmYellows)
{
    EXPECT_TRUE(near(FlameIconGenerator::highlightColor(), hsb(45, 1.0, 0.85)));
    EXPECT_TRUE(near(FlameIconGenerator::innerFlameColor(), hsb(45, 1.0, 0.82)));
    EXPECT_TRUE(near(FlameIconGenerator::coreColor(), hsb(50, 1.0, 0.92)));
    // Hue is a fraction of a full turn.
    EXPECT_TRUE(near(FlameIconGenerator::makeColor(0.1, 1.0, 1.0), hsb(36, 1.0, 1.0)));
}

TEST_F(Flame, PulsePeriodGrowsShorterWithTheLevel)
{
    // A period of 0 for idle means no pulse. Above idle the period shortens from 3.75 at warmUp to
    // 1.0 at deep3.
    const std::pair<FocusLevel, double> cases[] = {
        {FocusLevel::idle, 0},    {FocusLevel::warmUp, 3.75}, {FocusLevel::deep1, 2.5},
        {FocusLevel::deep2, 1.5}, {FocusLevel::deep3, 1.0},
    };
    for (const auto &[level, period] : cases)
        EXPECT_DOUBLE_EQ(flamePulsePeriod(level), period) << rawValue(level);
}

TEST_F(Flame, LayersSwellBetweenTheirTwoScales)
{
    // At pulse 0 each layer sits at its lower scale and at pulse 1 at its upper one: outer glow
    // 0.9 to 1.1, inner glow 0.8 to 0.9, icon 0.98 to 1.02.
    const FlameLayers resting = flameLayers(flameConfig(FocusLevel::deep3), 0);
    EXPECT_DOUBLE_EQ(resting.outerGlowScale, 0.9);
    EXPECT_DOUBLE_EQ(resting.innerGlowScale, 0.8);
    EXPECT_DOUBLE_EQ(resting.iconScale, 0.98);
    const FlameLayers raised = flameLayers(flameConfig(FocusLevel::deep3), 1);
    EXPECT_DOUBLE_EQ(raised.outerGlowScale, 1.1);
    EXPECT_DOUBLE_EQ(raised.innerGlowScale, 0.9);
    EXPECT_DOUBLE_EQ(raised.iconScale, 1.02);

    // At half pulse the glow opacities are 0.4 and 0.6 of the level's glowIntensity. Deep3's 0.8
    // gives 0.32 and 0.48, warmUp's 0.25 gives 0.1 and 0.15, and idle's zero gives none.
    const std::tuple<FocusLevel, double, double> glows[] = {
        {FocusLevel::idle, 0, 0}, {FocusLevel::warmUp, 0.1, 0.15}, {FocusLevel::deep3, 0.32, 0.48}};
    for (const auto &[level, outer, inner] : glows) {
        const FlameLayers layers = flameLayers(flameConfig(level), 0.5);
        EXPECT_NEAR(layers.outerGlowOpacity, outer, 1e-12) << rawValue(level);
        EXPECT_NEAR(layers.innerGlowOpacity, inner, 1e-12) << rawValue(level);
    }
}

TEST_F(Flame, GridFitsTheSmallerSideCentred)
{
    // 200 by 100: a 100 square, 50 in from the left.
    const QTransform wide = flameGridTransform(QSizeF(200, 100));
    EXPECT_EQ(wide.map(QPointF(0, 0)), QPointF(50, 0));
    // The scale is 100 / 24, so the grid's far corner (24, 24) lands at 50 + 100 = 150 across and
    // 100 down.
    EXPECT_EQ(wide.map(QPointF(24, 24)), QPointF(150, 100));
    // 80 by 100: scaled by 80 / 24 and centred vertically.
    const QTransform tall = flameGridTransform(QSizeF(80, 100));
    // The vertical offset is (100 - 80) / 2 = 10.
    EXPECT_EQ(tall.map(QPointF(0, 0)), QPointF(0, 10));
    EXPECT_EQ(tall.map(QPointF(24, 24)), QPointF(80, 90));
}

TEST_F(Flame, OutlineIsATeardropWidestAtFourteen)
{
    // In grid units the outline spans 7 to 17 across and 2 to 22 down. A point just inside the
    // left edge lies in the shape at height 14 but not at 10.
    const QRectF bounds = FlameIconGenerator::flameOutline().boundingRect();
    EXPECT_NEAR(bounds.left(), 7, 1e-6);
    EXPECT_NEAR(bounds.right(), 17, 1e-6);
    EXPECT_NEAR(bounds.top(), 2, 1e-6);
    EXPECT_NEAR(bounds.bottom(), 22, 1e-6);
    EXPECT_TRUE(FlameIconGenerator::flameOutline().contains(QPointF(7.05, 14)));
    EXPECT_FALSE(FlameIconGenerator::flameOutline().contains(QPointF(7.05, 10)));
}

TEST_F(Flame, IconPaintsOnlyTheOuterFlameInTheLevelColour)
{
    // A 240-pixel square makes one grid unit 10 pixels, so each sample sits at ten times its grid
    // point. The outer flame takes idle's colour while the inner flame and core keep their fixed
    // yellows, and the corner stays transparent.
    QImage image(240, 240, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintFlameIcon(painter, QRectF(0, 0, 240, 240), flameConfig(FocusLevel::idle));
    painter.end();
    // Grid unit 10: the outer flame at (8, 14), the inner flame at (12, 10), the core at (12, 16).
    EXPECT_TRUE(near(image.pixelColor(80, 140), Theme::textSecondary(), 2));
    EXPECT_TRUE(near(image.pixelColor(120, 100), FlameIconGenerator::innerFlameColor(), 2));
    EXPECT_TRUE(near(image.pixelColor(120, 160), FlameIconGenerator::coreColor(), 2));
    EXPECT_EQ(image.pixelColor(20, 20).alpha(), 0);
}

TEST_F(Flame, PulseStartsOnAppearingAboveIdle)
{
    // A flame does not animate before it is shown. Once shown above idle it pulses, starting at
    // 1.0, while an idle flame stays still at 0.
    FlameView deep(FocusLevel::deep3);
    EXPECT_FALSE(deep.isAnimating());
    deep.show();
    EXPECT_TRUE(deep.isAnimating());
    EXPECT_DOUBLE_EQ(deep.pulse(), 1.0);

    FlameView idle(FocusLevel::idle);
    idle.show();
    EXPECT_FALSE(idle.isAnimating());
    EXPECT_DOUBLE_EQ(idle.pulse(), 0.0);
}

TEST_F(Flame, PulseFollowsLevelChangesAfterAppearing)
{
    // Level changes before the first show start nothing. After showing, any level above idle
    // animates, and a return to idle stops the pulse and resets it to 0.
    FlameView flame(FocusLevel::idle);
    flame.setLevel(FocusLevel::deep1); // not shown yet: nothing starts
    EXPECT_FALSE(flame.isAnimating());
    flame.setLevel(FocusLevel::idle);
    flame.show();

    flame.setLevel(FocusLevel::deep1);
    EXPECT_TRUE(flame.isAnimating());
    flame.setLevel(FocusLevel::deep3);
    EXPECT_TRUE(flame.isAnimating());
    flame.setLevel(FocusLevel::idle);
    EXPECT_FALSE(flame.isAnimating());
    EXPECT_DOUBLE_EQ(flame.pulse(), 0.0);
}

TEST_F(Flame, GlowReachesPastTheFrameInAParent)
{
    QWidget parent;
    parent.resize(400, 400);
    auto *flame = new FlameView(FocusLevel::deep3, &parent);
    flame->setGeometry(40, 130, 320, 140);
    parent.show();
    // The underlay is the flame's sibling, below everything, larger than the frame.
    QWidget *underlay = nullptr;
    // The flame is the only direct child this test creates, so any other direct child is taken to
    // be the underlay.
    for (QWidget *child : parent.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child != flame)
            underlay = child;
    }
    ASSERT_NE(underlay, nullptr);
    EXPECT_TRUE(underlay->isVisible());
    // The underlay lets mouse events through, so it never takes clicks meant for the widgets it
    // lies beneath.
    EXPECT_TRUE(underlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_LT(underlay->y(), flame->y());
    EXPECT_GT(underlay->geometry().bottom(), flame->geometry().bottom());
    EXPECT_TRUE(parent.rect().contains(underlay->geometry()));

    // Hiding the flame hides its underlay as well.
    flame->hide();
    EXPECT_FALSE(underlay->isVisible());
}

TEST_F(Flame, PulseRunsOnlyWhileTheFlameIsShown)
{
    // The pulse's timer is real only with animations on.
    Motion::setAnimationsEnabled(true);
    // The guard turns animations off again even if an assertion returns early, so later tests
    // start with them disabled.
    const auto restore = qScopeGuard([] { Motion::setAnimationsEnabled(false); });

    QWidget window;
    auto *flame = new DashFlameVisualization(FocusLevel::deep3, &window);
    flame->setGeometry(0, 0, 48, 72);
    window.show();
    EXPECT_TRUE(flame->isPulseRunning());

    window.hide();
    // While hidden, the timer pauses but isAnimating stays true, because the level still calls for
    // a pulse.
    EXPECT_TRUE(flame->isAnimating());
    EXPECT_FALSE(flame->isPulseRunning());
    // A level change while hidden keeps the pulse paused.
    flame->setLevel(FocusLevel::idle);
    flame->setLevel(FocusLevel::warmUp);
    EXPECT_FALSE(flame->isPulseRunning());

    window.show();
    EXPECT_TRUE(flame->isPulseRunning());
}

TEST_F(Flame, ScreenReadersHearTheLevel)
{
    DashFlameVisualization flame(FocusLevel::deep2);
    // The accessible name stays fixed, while the description follows the current level.
    EXPECT_EQ(flame.accessibleName(), QStringLiteral("Focus flame"));
    EXPECT_EQ(flame.accessibleDescription(), QStringLiteral("Sustained deep focus"));
    flame.setLevel(FocusLevel::idle);
    EXPECT_EQ(flame.accessibleDescription(), QStringLiteral("Idle"));
}
