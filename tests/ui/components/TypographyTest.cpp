/*
 * Checks the typography setup. The bundled fonts must register, and only the families the desktop
 * lacks are chosen for registration. Their resource files must be stored uncompressed. The
 * 18-style type scale must hold its exact sizes, weights and designs, and systemFont must turn a
 * style into a pixel-sized font drawn by the bundled face. Monospaced characters must share one
 * width, and tracking must add absolute letter spacing.
 */
#include "ui/components/Typography.h"

#include "ViewTest.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QResource>

using namespace tamlo;

namespace {

class Typography : public test::ViewTest
{};

} // namespace

TEST_F(Typography, RegistersEveryBundledFace)
{
    // Registration must succeed, after which the font database lists the Inter, monospaced and
    // symbol families.
    EXPECT_TRUE(registerBundledFonts());
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(interFamily()));
    EXPECT_TRUE(families.contains(monospacedFamily()));
    EXPECT_TRUE(families.contains(symbolFamily()));
}

// A desktop that has a family draws it with its own faces; the bundled ones of that
// family are not registered (fontconfig would only hold them twice).
TEST_F(Typography, OnlyTheFamiliesTheDesktopLacksAreRegistered)
{
    const auto familiesOf = [](const std::vector<BundledFace> &faces) {
        QStringList families;
        for (const BundledFace &face : faces)
            families << face.family;
        return families;
    };
    // There are ten bundled faces in all.
    ASSERT_EQ(bundledFaces().size(), 10u);
    EXPECT_TRUE(
        facesToRegister({interFamily(), monospacedFamily(), roundedFamily(), symbolFamily(), "DejaVu Sans"}).empty());
    // When the desktop has none of them, all ten faces are registered.
    EXPECT_EQ(facesToRegister({}).size(), bundledFaces().size());
    // With the Inter and symbol families present, five faces are left, in bundle order: three
    // monospaced, then two rounded.
    EXPECT_EQ(
        familiesOf(facesToRegister({"inter", symbolFamily()})),
        QStringList({monospacedFamily(), monospacedFamily(), monospacedFamily(), roundedFamily(), roundedFamily()}));
}

// Registered faces are read where the program's file holds them: nothing to unpack
// into memory first.
TEST_F(Typography, TheBundledFacesAreStoredAsTheyAre)
{
    for (const BundledFace &face : bundledFaces()) {
        const QResource resource(face.file);
        EXPECT_TRUE(resource.isValid()) << face.file.toStdString();
        // Each face file must exist as a resource, be stored without compression and be larger
        // than 10000 bytes.
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression) << face.file.toStdString();
        EXPECT_GT(resource.size(), 10000) << face.file.toStdString();
    }
}

TEST_F(Typography, ScaleHoldsTheEighteenSharedFonts)
{
    using W = FontWeight;
    using D = FontDesign;
    const std::array<TypeStyle, 18> expected{{
        {28, W::bold, D::standard},
        {24, W::semibold, D::standard},
        {22, W::semibold, D::standard},
        {20, W::semibold, D::standard},
        {18, W::semibold, D::standard},
        {16, W::regular, D::standard},
        {14, W::regular, D::standard},
        {14, W::medium, D::standard},
        {14, W::semibold, D::standard},
        {12, W::regular, D::standard},
        {12, W::medium, D::standard},
        {12, W::semibold, D::standard},
        {11, W::regular, D::standard},
        {11, W::medium, D::standard},
        {14, W::regular, D::monospaced},
        {12, W::regular, D::monospaced},
        {20, W::medium, D::monospaced},
        {36, W::semibold, D::monospaced},
    }};
    // The whole array is compared, so the order of the styles matters as well as their values.
    EXPECT_EQ(typeScale(), expected);
}

TEST_F(Typography, SizesAreLogicalPixelsInTheBundledFaces)
{
    struct Case
    {
        TypeStyle style;
        QString family;
        QFont::Weight weight;
    };
    // Semibold maps to DemiBold in the standard and monospaced designs, but the rounded design's
    // semibold gives a Bold font.
    const Case cases[] = {
        {{12, FontWeight::medium, FontDesign::standard}, interFamily(), QFont::Medium},
        {{28, FontWeight::bold, FontDesign::standard}, interFamily(), QFont::Bold},
        {{14, FontWeight::semibold, FontDesign::standard}, interFamily(), QFont::DemiBold},
        {{11, FontWeight::regular, FontDesign::standard}, interFamily(), QFont::Normal},
        {{36, FontWeight::semibold, FontDesign::monospaced}, monospacedFamily(), QFont::DemiBold},
        {{24.5, FontWeight::semibold, FontDesign::rounded}, roundedFamily(), QFont::Bold},
    };
    for (const Case &c : cases) {
        const QFont font = systemFont(c.style);
        // Sizes are pixel sizes rounded with qRound, so 24.5 becomes 25.
        EXPECT_EQ(font.pixelSize(), qRound(c.style.size)) << c.style.size;
        EXPECT_EQ(font.weight(), c.weight) << c.style.size;
        // The face that actually draws is the bundled one, not a fallback.
        EXPECT_EQ(QFontInfo(font).family(), c.family) << c.style.size;
    }
}

TEST_F(Typography, MonospacedDigitsShareOneWidth)
{
    const QFontMetricsF metrics(systemFont(12, FontWeight::regular, FontDesign::monospaced));
    // In the monospaced font, digits of different shapes have the same advance.
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("1")), metrics.horizontalAdvance(QStringLiteral("8")));
    // Letters also have that advance, not only digits.
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("1")), metrics.horizontalAdvance(QStringLiteral("m")));
}

TEST_F(Typography, TrackingAddsAbsoluteLetterSpacing)
{
    // Tracking of 0.5 becomes absolute letter spacing of 0.5 pixels on the semibold 12 font.
    const QFont font = tracked(systemFont(12, FontWeight::semibold), 0.5);
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_DOUBLE_EQ(font.letterSpacing(), 0.5);
}
