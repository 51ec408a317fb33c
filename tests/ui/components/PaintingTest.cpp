/*
 * Tests the painting helpers: the opacity curve and extent of a blurred disc, and the
 * premultiplied image made from them. It also covers dithering of faint alpha, the kept glow
 * pictures and their release, the blurred image of any path, and colour blending.
 */
#include "ui/components/Painting.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSet>

using namespace tamlo;

TEST(Painting, BlurredDiscFadesAcrossItsEdge)
{
    // A disc of 70 blurred by 30: nearly full in the middle, half at the edge, gone
    // three deviations out.
    EXPECT_NEAR(blurredDiscOpacity(70, 30, 0), 0.99, 0.01);
    EXPECT_NEAR(blurredDiscOpacity(70, 30, 70), 0.5, 1e-9);
    EXPECT_LT(blurredDiscOpacity(70, 30, 160), 0.002);
    // 160 is the radius of 70 plus three deviations of 30.
    EXPECT_DOUBLE_EQ(blurredDiscExtent(70, 30), 160);
    // Without blur the edge is hard.
    EXPECT_EQ(blurredDiscOpacity(10, 0, 9.9), 1.0);
    EXPECT_EQ(blurredDiscOpacity(10, 0, 10.1), 0.0);
}

TEST(Painting, GlowImageFollowsTheBlurredDisc)
{
    const QImage image = blurredDiscImage(70, 30, QColor::fromRgbF(1, 0.5, 0, 0.4f), 1.0);
    // Twice the extent of 160, at a scale of 1.0.
    EXPECT_EQ(image.width(), 320);
    EXPECT_EQ(image.height(), 320);
    const auto alphaAt = [&](int x, int y) { return qAlpha(image.pixel(x, y)) / 255.0; };
    // The pixel at (160,160) has its centre half a pixel off on each axis, about 0.7 from the
    // middle.
    EXPECT_NEAR(alphaAt(160, 160), 0.4 * blurredDiscOpacity(70, 30, 0.7), 0.01);
    // 70 to the right of the middle is the disc's edge, where opacity is half.
    EXPECT_NEAR(alphaAt(230, 160), 0.4 * 0.5, 0.01);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // Premultiplied: red carries the full alpha, green half of it.
    const QRgb middle = image.pixel(160, 160);
    EXPECT_EQ(qRed(middle), qAlpha(middle));
    EXPECT_NEAR(qGreen(middle), qAlpha(middle) / 2.0, 1);
}

TEST(Painting, FaintGlowIsDitheredRatherThanBanded)
{
    // An alpha between two steps shows as a mix of both, averaging out right.
    const QImage image = blurredDiscImage(200, 0, QColor::fromRgbF(1, 1, 1, float(2.5 / 255.0)), 1.0);
    double sum = 0;
    QSet<int> levels;
    for (int y = 196; y < 204; ++y) {
        for (int x = 196; x < 204; ++x) {
            sum += qAlpha(image.pixel(x, y));
            levels.insert(qAlpha(image.pixel(x, y)));
        }
    }
    EXPECT_NEAR(sum / 64, 2.5, 0.1);
    // An average of 2.5 over 64 pixels must come from exactly two levels, not one flat value.
    EXPECT_EQ(levels.size(), 2);
}

TEST(Painting, KeptPicturesGoWhenReleased)
{
    QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        paintBlurredDisc(painter, QPointF(100, 100), 40, 20, QColor(255, 120, 0, 160));
    }
    // An unrelated pixmap is put in QPixmapCache to show that releaseKeptPictures empties that
    // cache too.
    QPixmapCache::insert(QStringLiteral("painting-test"), QPixmap(32, 32));
    EXPECT_GT(keptGlowBytes(), 0);

    releaseKeptPictures();

    EXPECT_EQ(keptGlowBytes(), 0);
    QPixmap found;
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("painting-test"), &found));
    // The next paint draws the glow again.
    QPainter painter(&canvas);
    paintBlurredDisc(painter, QPointF(100, 100), 40, 20, QColor(255, 120, 0, 160));
    EXPECT_GT(keptGlowBytes(), 0);
}

TEST(Painting, BlurredShapeKeepsItsMiddleAndSoftensItsEdge)
{
    QPainterPath square;
    square.addRect(0, 0, 100, 100);
    QPointF origin;
    const QImage image = blurredShapeImage(square, QColor(255, 0, 0, 200), 4, 1.0, &origin);
    EXPECT_LT(origin.x(), -11);
    EXPECT_LT(origin.y(), -11);
    // Shape coordinates become image pixels by subtracting the origin.
    const QPoint middle = (QPointF(50, 50) - origin).toPoint();
    EXPECT_NEAR(qAlpha(image.pixel(middle)), 200, 2);
    EXPECT_EQ(qRed(image.pixel(middle)), qAlpha(image.pixel(middle))); // premultiplied red
    const QPoint edge = (QPointF(0, 50) - origin).toPoint();
    EXPECT_NEAR(qAlpha(image.pixel(edge)), 100, 15);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST(Painting, BlendsAndFadesColours)
{
    EXPECT_EQ(blend(QColor(0, 0, 0), QColor(255, 255, 255), 0.5).red(), 128);
    // A weight above 1 goes no further than the second colour.
    EXPECT_EQ(blend(QColor(0, 0, 0), QColor(255, 255, 255), 2).red(), 255);
    // The alpha of 0.5 is scaled, not replaced: 0.5 times 0.3 is 0.15.
    EXPECT_NEAR(withOpacity(QColor::fromRgbF(1, 1, 1, 0.5f), 0.3).alphaF(), 0.15, 0.005);
}
