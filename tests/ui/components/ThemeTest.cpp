/*
 * Checks the theme colours. Each palette accessor is compared with a table written out
 * independently and must be fully opaque. The theme must match the model PaletteColor values
 * through toQColor and keep their alpha, and the named SystemColors are fixed 8-bit values. Focus
 * levels must map to their colours and gradients, and the focus ring must reach a contrast of at
 * least 3 to 1 against each surface listed.
 */
#include "ui/components/Theme.h"

#include "CaseName.h"
#include "engine/TextFormatting.h"
#include "ui/components/FocusRing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamlo;

namespace {

// Colours match when each component is within one step of 255.
::testing::AssertionResult sameColor(const QColor &actual, const QColor &expected)
{
    // Both colours are converted to RGB first, so colours given as HSV compare by their red, green
    // and blue.
    const QColor a = actual.toRgb();
    const QColor e = expected.toRgb();
    // One 8-bit step is 1/255; the small extra allows for float rounding at exactly one step.
    const double tolerance = 1.0 / 255.0 + 1e-6;
    if (std::fabs(a.redF() - e.redF()) <= tolerance && std::fabs(a.greenF() - e.greenF()) <= tolerance &&
        std::fabs(a.blueF() - e.blueF()) <= tolerance && std::fabs(a.alphaF() - e.alphaF()) <= tolerance)
        return ::testing::AssertionSuccess();
    // On failure the message shows both colours as #AARRGGBB.
    return ::testing::AssertionFailure() << a.name(QColor::HexArgb).toStdString() << " is not "
                                         << e.name(QColor::HexArgb).toStdString();
}

struct PaletteEntry
{
    const char *name;
    // This points to the Theme accessor itself, so the test calls it and checks the value the
    // program uses.
    const QColor &(*color)();
    QColor expected;

    // This lets gtest print an entry by its name instead of raw bytes.
    friend void PrintTo(const PaletteEntry &entry, std::ostream *os) { *os << entry.name; }
};

QColor hsb(double hue, double saturation, double brightness)
{
    // Hue is given in degrees and scaled to 0 to 1 for fromHsvF, so 24 becomes about 0.067;
    // saturation and brightness are already fractions.
    return QColor::fromHsvF(float(hue / 360.0), float(saturation), float(brightness));
}

QColor rgb8(int r, int g, int b)
{
    return QColor(r, g, b);
}

// The palette written out once more so a typo in either
// place shows.
const PaletteEntry kPalette[] = {
    {"textPrimary", Theme::textPrimary, hsb(36, 0.03, 0.91)},
    {"textSecondary", Theme::textSecondary, hsb(40, 0.05, 0.71)},
    {"textTertiary", Theme::textTertiary, hsb(36, 0.04, 0.55)},
    {"textMuted", Theme::textMuted, hsb(40, 0.05, 0.40)},
    {"accent", Theme::accent, hsb(24, 1.0, 0.5)},
    {"accentSoft", Theme::accentSoft, hsb(24, 0.8, 0.6)},
    {"positive", Theme::positive, hsb(120, 0.6, 0.5)},
    {"negative", Theme::negative, hsb(0, 0.6, 0.5)},
    {"amber", Theme::amber, hsb(45, 0.8, 0.55)},
    {"blue", Theme::blue, hsb(210, 0.6, 0.55)},
    {"deepWork", Theme::deepWork, hsb(120, 0.7, 0.45)},
    {"yellow", Theme::yellow, hsb(50, 0.7, 0.55)},
    {"orange", Theme::orange, hsb(30, 0.7, 0.55)},
    {"background", Theme::background, hsb(60, 0.17, 0.05)},
    {"surface", Theme::surface, hsb(0, 0.07, 0.08)},
    {"surfaceRaised", Theme::surfaceRaised, hsb(60, 0.06, 0.12)},
    {"surfaceHighlight", Theme::surfaceHighlight, hsb(60, 0.09, 0.14)},
    {"surfaceHover", Theme::surfaceHover, hsb(60, 0.05, 0.17)},
    {"border", Theme::border, hsb(45, 0.07, 0.18)},
    {"borderSubtle", Theme::borderSubtle, hsb(45, 0.08, 0.15)},
    {"accentDeep", Theme::accentDeep, hsb(24, 0.8, 0.5)},
    {"divider", Theme::divider, hsb(45, 0.07, 0.18)},
    {"teal", Theme::teal, rgb8(102, 192, 217)},
    {"sky", Theme::sky, rgb8(59, 154, 201)},
};

class Palette : public ::testing::TestWithParam<PaletteEntry>
{};

} // namespace

TEST_P(Palette, HasItsValueAndIsOpaque)
{
    const PaletteEntry &entry = GetParam();
    // A difference of one step allows for rounding in the HSV conversion.
    EXPECT_TRUE(sameColor(entry.color(), entry.expected)) << entry.name;
    // Alpha must be exactly 255: no palette colour may be translucent.
    EXPECT_EQ(entry.color().alpha(), 255) << entry.name;
}

// Each palette entry becomes its own test case.
INSTANTIATE_TEST_SUITE_P(Theme, Palette, ::testing::ValuesIn(kPalette), test::CaseName());

TEST(Theme, SharesTheModelColoursWithTheModels)
{
    // Category colours and score bands are model colours; the palette must be the same values.
    EXPECT_EQ(Theme::accent(), toQColor(PaletteColor::accent()));
    EXPECT_EQ(Theme::blue(), toQColor(PaletteColor::blue()));
    EXPECT_EQ(Theme::teal(), toQColor(PaletteColor::teal()));
    EXPECT_EQ(Theme::amber(), toQColor(PaletteColor::amber()));
    EXPECT_EQ(Theme::positive(), toQColor(PaletteColor::positive()));
    EXPECT_EQ(Theme::negative(), toQColor(PaletteColor::negative()));
    EXPECT_EQ(Theme::textSecondary(), toQColor(PaletteColor::textSecondary()));
}

TEST(Theme, ConvertsModelColoursWithTheirAlpha)
{
    const QColor color = toQColor(Color::fromRgb(1.0, 0.5, 0.0, 0.25));
    // The alpha of 0.25 must survive the conversion. Comparing with sameColor allows 0.5 to land
    // on either neighbouring 8-bit value.
    EXPECT_TRUE(sameColor(color, QColor::fromRgbF(1.0f, 0.5f, 0.0f, 0.25f)));
}

TEST(Theme, PinsTheNamedSystemColours)
{
    // These system colours are compared exactly at 8 bits.
    EXPECT_EQ(SystemColors::orange(), rgb8(255, 159, 10));
    EXPECT_EQ(SystemColors::blue(), rgb8(10, 132, 255));
    EXPECT_EQ(SystemColors::purple(), rgb8(191, 90, 242));
    EXPECT_EQ(SystemColors::pink(), rgb8(255, 55, 95));
    EXPECT_EQ(SystemColors::gray(), rgb8(152, 152, 157));
    EXPECT_EQ(SystemColors::green(), rgb8(48, 209, 88));
    EXPECT_EQ(SystemColors::yellow(), rgb8(255, 214, 10));
}

TEST(Theme, ColoursEachFocusLevel)
{
    const std::pair<FocusLevel, const QColor &> cases[] = {
        {FocusLevel::idle, SystemColors::gray()},  {FocusLevel::warmUp, SystemColors::orange()},
        {FocusLevel::deep1, SystemColors::blue()}, {FocusLevel::deep2, SystemColors::purple()},
        {FocusLevel::deep3, SystemColors::pink()},
    };
    for (const auto &[level, color] : cases)
        EXPECT_EQ(focusLevelColor(level), color) << rawValue(level);
}

TEST(Theme, LaysGradientsFromTheLeadingEdge)
{
    // The gradient runs from (0, 0) to (100, 0); warmUp gives exactly two stops, orange at 0 and
    // yellow at 1.
    const QLinearGradient two = toQLinearGradient(focusLevelGradient(FocusLevel::warmUp), {0, 0}, {100, 0});
    ASSERT_EQ(two.stops().size(), 2);
    EXPECT_EQ(two.stops()[0].first, 0.0);
    EXPECT_EQ(two.stops()[0].second, SystemColors::orange());
    EXPECT_EQ(two.stops()[1].first, 1.0);
    EXPECT_EQ(two.stops()[1].second, SystemColors::yellow());

    // A single colour is a flat fill, not a fade to black.
    const QLinearGradient one = toQLinearGradient(focusLevelGradient(FocusLevel::idle), {0, 0}, {100, 0});
    // The idle level has a single colour, which becomes two stops of the same gray.
    ASSERT_EQ(one.stops().size(), 2);
    EXPECT_EQ(one.stops()[0].second, SystemColors::gray());
    EXPECT_EQ(one.stops()[1].second, SystemColors::gray());
}

TEST(FocusRingColour, StandsOutAtLeastThreeToOneFromEverySurface)
{
    // The accent at 80 % on the background, the ring before, is about 1.8 to 1.
    const QColor before = QColor(0x69, 0x2C, 0x02);
    // The earlier ring colour falls below 3 to 1 on the background, so this test would catch a
    // return to it.
    EXPECT_LT(contrastRatio(before, Theme::background()), 3);
    for (const QColor &surface : {Theme::background(), Theme::surface(), Theme::surfaceRaised(),
                                  Theme::surfaceHighlight(), Theme::surfaceHover(), Theme::border()})
        EXPECT_GE(contrastRatio(focusRingColor(), surface), 3) << surface.name().toStdString();
    // The top of the contrast scale, black against white, must come out as exactly 21.
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::black, Qt::white), 21);
}
