#include "ui/components/Painting.h"

#include <gtest/gtest.h>

#include <QPainterPath>

using namespace tamlo;

TEST(Painting, BlurredDiscFadesAcrossItsEdge)
{
    // A disc of 70 blurred by 30: nearly full in the middle, half at the edge, gone
    // three deviations out.
    EXPECT_NEAR(blurredDiscOpacity(70, 30, 0), 0.99, 0.01);
    EXPECT_NEAR(blurredDiscOpacity(70, 30, 70), 0.5, 1e-9);
    EXPECT_LT(blurredDiscOpacity(70, 30, 160), 0.002);
    EXPECT_DOUBLE_EQ(blurredDiscExtent(70, 30), 160);
    // Without blur the edge is hard.
    EXPECT_EQ(blurredDiscOpacity(10, 0, 9.9), 1.0);
    EXPECT_EQ(blurredDiscOpacity(10, 0, 10.1), 0.0);
}

TEST(Painting, GlowGradientCarriesTheColourAlpha)
{
    const QRadialGradient gradient = blurredDiscGradient({0, 0}, 70, 30, QColor::fromRgbF(1, 0.5, 0, 0.4f));
    ASSERT_FALSE(gradient.stops().isEmpty());
    EXPECT_NEAR(gradient.stops().first().second.alphaF(), 0.4 * blurredDiscOpacity(70, 30, 0), 0.01);
    EXPECT_NEAR(gradient.stops().last().second.alphaF(), 0.0, 0.01);
    EXPECT_DOUBLE_EQ(gradient.radius(), 160);
}

TEST(Painting, BlurredShapeKeepsItsMiddleAndSoftensItsEdge)
{
    QPainterPath square;
    square.addRect(0, 0, 100, 100);
    QPointF origin;
    const QImage image = blurredShapeImage(square, QColor(255, 0, 0, 200), 4, 1.0, &origin);
    EXPECT_LT(origin.x(), -11);
    EXPECT_LT(origin.y(), -11);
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
    EXPECT_EQ(blend(QColor(0, 0, 0), QColor(255, 255, 255), 2).red(), 255);
    EXPECT_NEAR(withOpacity(QColor::fromRgbF(1, 1, 1, 0.5f), 0.3).alphaF(), 0.15, 0.005);
}
