// The mock screens: their sample geometry, their frames and what screen readers hear.
#include "ui/onboarding/FeaturePreviewMocks.h"

#include "ViewTest.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Typography.h"

#include <cmath>

using namespace tamlo;

namespace {

class FeaturePreviewMocks : public test::ViewTest
{};

} // namespace

TEST_F(FeaturePreviewMocks, BarsShareTheWidthAndStandOnTheBottom)
{
    // Bars must span x 10 to 110 and stand on y 40.
    const QRectF box(10, 0, 100, 40);
    // Ordinary, zero, taller than the box, negative and NaN: each clamp is reached once.
    const double heights[] = {12, 0, 55, -3, std::nan("")};
    const QList<QRectF> bars = mockBarRects(box, heights, 5);
    ASSERT_EQ(bars.size(), 5);
    // (100 - 4 gaps of 5) / 5 = 16 each.
    EXPECT_DOUBLE_EQ(bars[0].width(), 16);
    // One bar and one gap in: 10 + 16 + 5 = 31.
    EXPECT_DOUBLE_EQ(bars[1].left(), 10 + 21);
    // Last bar: 10 + 4 × 21 = 94 to 94 + 16 = 110, the box's right edge.
    EXPECT_DOUBLE_EQ(bars[4].right(), 110);
    EXPECT_DOUBLE_EQ(bars[0].bottom(), 40);
    EXPECT_DOUBLE_EQ(bars[0].height(), 12);
    EXPECT_DOUBLE_EQ(bars[2].height(), 40); // never taller than the box
    // Negative and NaN heights both become flat bars.
    EXPECT_DOUBLE_EQ(bars[3].height(), 0);
    EXPECT_DOUBLE_EQ(bars[4].height(), 0);
    // Without heights the count alone gives no bars.
    EXPECT_TRUE(mockBarRects(box, {}, 5).isEmpty());
    EXPECT_EQ(mockDashboardBarHeights().size(), 12u);
    EXPECT_EQ(mockAnalyticsBarHeights().size(), 7u);
    EXPECT_EQ(mockAnalyticsDayLabels().size(), 7);
}

TEST_F(FeaturePreviewMocks, ShareFillsFromTheLeadingEdge)
{
    const QRectF track(45, 2, 200, 6);
    // 0.6 × 200 = 120, measured from the track's left edge at 45.
    EXPECT_EQ(mockShareFill(track, 0.6), QRectF(45, 2, 120, 6));
    // Shares clamp to 0..1 of the width.
    EXPECT_EQ(mockShareFill(track, 1.5).width(), 200);
    EXPECT_EQ(mockShareFill(track, -1).width(), 0);
}

TEST_F(FeaturePreviewMocks, AWindowIsCentredInItsFrameAtMostAsLarge)
{
    // Equal widths give x 0; (240 - 220) / 2 = 10 rows above.
    EXPECT_EQ(mockWindowRect(QSizeF(340, 240), QSizeF(340, 220)), QRectF(0, 10, 340, 220));
    // Width 300 is cut to the frame's 260; y = (260 - 200) / 2 = 30.
    EXPECT_EQ(mockWindowRect(QSizeF(260, 260), QSizeF(300, 200)), QRectF(0, 30, 260, 200));
}

TEST_F(FeaturePreviewMocks, TextBeyondTwoLinesEndsTheSecondWithAnEllipsis)
{
    const QFont font = systemFont(8);
    const QString shortText = QStringLiteral("Your best focus happens between 9-11am");
    EXPECT_EQ(limitedLines(shortText, font, 400, 2), QStringList{shortText});
    const QString longText = QStringLiteral("One two three four five six seven eight nine ten eleven twelve");
    // Twelve words need more than two lines of 60, so the second is cut.
    const QStringList lines = limitedLines(longText, font, 60, 2);
    ASSERT_EQ(lines.size(), 2);
    // U+2026 is the single ellipsis character; the line prints on failure.
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(lines[1]), 60);
}

TEST_F(FeaturePreviewMocks, FramesHaveTheirFixedSizes)
{
    MockDashboardPreview dashboard;
    MockAnalyticsPreview analytics;
    MockInsightsPreview insights;
    MockMenuBarPreview menuBar;
    EXPECT_EQ(dashboard.sizeHint(), QSize(380, 280));
    EXPECT_EQ(analytics.sizeHint(), QSize(340, 240));
    EXPECT_EQ(insights.sizeHint(), QSize(260, 260));
    EXPECT_EQ(menuBar.sizeHint().width(), 220);
    EXPECT_GT(menuBar.sizeHint().height(), 150);

    // The dashboard fills its frame; the analytics window spans the width; the
    // windows never leave their frames.
    EXPECT_EQ(dashboard.windowRect(), QRectF(0, 0, 380, 280));
    EXPECT_DOUBLE_EQ(analytics.windowRect().width(), 340);
    // Through the MockWindow base, each window must lie within its size hint and have a
    // screen-reader name and description.
    for (const MockWindow *mock :
         std::initializer_list<const MockWindow *>{&dashboard, &analytics, &insights, &menuBar}) {
        EXPECT_TRUE(QRectF(QPointF(), mock->sizeHint()).contains(mock->windowRect()))
            << mock->accessibleName().toStdString();
        EXPECT_FALSE(mock->accessibleName().isEmpty());
        EXPECT_FALSE(mock->accessibleDescription().isEmpty());
    }
}

TEST_F(FeaturePreviewMocks, MenuBarMockChangesOnlyTheLevelName)
{
    MockMenuBarPreview preview(FocusLevel::idle);
    // Texts in child order; the ordered comparison below relies on that order staying put.
    const auto texts = [&] {
        QStringList shown;
        for (const TextLabel *label : preview.findChildren<TextLabel *>())
            shown << label->text();
        return shown;
    };
    const QStringList idle = texts();
    EXPECT_TRUE(idle.contains(QStringLiteral("Idle")));
    preview.setFocusLevel(FocusLevel::deep3);
    QStringList deep = texts();
    EXPECT_TRUE(deep.contains(QStringLiteral("Extended deep focus")));
    // Idle put back must rebuild the idle list exactly: no other label changed, appeared or
    // vanished.
    deep.replaceInStrings(QStringLiteral("Extended deep focus"), QStringLiteral("Idle"));
    EXPECT_EQ(deep, idle);
    EXPECT_TRUE(preview.accessibleDescription().contains(QStringLiteral("Extended deep focus")));
}

TEST_F(FeaturePreviewMocks, TheWindowHasRoundCornersAndASharpPicture)
{
    QWidget backdrop;
    backdrop.resize(400, 400);
    auto *preview = new MockMenuBarPreview(FocusLevel::idle, &backdrop);
    preview->move(50, 50);
    backdrop.show();
    // Double size at a pixel ratio of 2: logical point p lands on pixel 2p.
    QImage image(backdrop.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    backdrop.render(&image);
    // From preview coordinates to the backdrop's, matching the move by 50, 50.
    const QRectF window = preview->windowRect().translated(50, 50);
    // Just inside the corner: outside the rounded shape, so the backdrop shows.
    const QPoint corner = (window.topLeft() + QPointF(1, 1)).toPoint() * 2;
    // Below 12 on the 0 to 255 grey scale passes; the measured value prints on failure.
    EXPECT_LT(qGray(image.pixel(corner)), 12) << qGray(image.pixel(corner));
    // The strip itself, away from the corner, is its grey.
    const QPoint strip = (window.topLeft() + QPointF(40, 6)).toPoint() * 2;
    EXPECT_NEAR(qGray(image.pixel(strip)), 38, 4);
}
