/*
 * Checks StatStrip and StatCell by building strips from lists made with the item helper. The tests
 * cover how many cells and dividers a list gives, how cells and dividers share the width, and how
 * a cell's trend colour and screen-reader texts are derived. They also check that values show as
 * plain text and that setStats refreshes existing cells or rebuilds the strip. Each test makes its
 * own widgets, so no state is shared between tests.
 */
#include "ui/components/StatStrip.h"

#include "ViewTest.h"
#include "ui/components/Theme.h"

#include <QLabel>

using namespace tamlo;

namespace {

class Strip : public test::ViewTest
{
protected:
    // Every item has the same symbol, accent colour and caption "Focus Time", so a test varies
    // only the value, the trend and the positive flag. The trend defaults to absent and the flag
    // to true.
    static StatStripItem item(const QString &value, std::optional<QString> trend = std::nullopt, bool positive = true)
    {
        return StatStripItem(QStringLiteral("clock.fill"), Theme::accent(), value, QStringLiteral("Focus Time"),
                             std::move(trend), positive);
    }
};

} // namespace

TEST_F(Strip, DividesNeighboursOnly)
{
    struct Case
    {
        int items;
        int dividers;
    };
    // Dividers sit only between neighbours: n items give n-1 dividers, and zero items give zero,
    // not -1.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{4, 3}}) {
        QList<StatStripItem> items;
        for (int i = 0; i < c.items; ++i)
            items.append(item(QString::number(i)));
        StatStrip strip(items);
        EXPECT_EQ(strip.cells().size(), c.items);
        const QList<QWidget *> dividers = strip.dividers();
        ASSERT_EQ(dividers.size(), c.dividers);
        // Every divider has the fixed kDividerHeight, whatever the number of items.
        for (QWidget *divider : dividers)
            EXPECT_EQ(divider->height(), StatStrip::kDividerHeight);
    }
}

TEST_F(Strip, EmptyStripIsJustThePaddedCard)
{
    StatStrip strip(QList<StatStripItem>{});
    // The strip is sized to its own hint and shown so its layout runs before the hint is read
    // again.
    strip.resize(400, strip.sizeHint().height());
    strip.show();
    // With no cells the hint holds only the card's own vertical padding, 32 in all.
    EXPECT_EQ(strip.sizeHint().height(), 32);
}

TEST_F(Strip, CellsShareTheWidthEqually)
{
    StatStrip strip({item(QStringLiteral("12h 40m"), QStringLiteral("+12%")), item(QStringLiteral("18")),
                     item(QStringLiteral("7h 5m")), item(QStringLiteral("42m"))});
    // With 640 pixels for four cells, a split that does not divide evenly may differ by one pixel,
    // hence the tolerance below.
    strip.resize(640, strip.sizeHint().height());
    strip.show();
    const QList<StatCell *> cells = strip.cells();
    ASSERT_EQ(cells.size(), 4);
    for (StatCell *cell : cells)
        EXPECT_NEAR(cell->width(), cells.first()->width(), 1);
    // Twelve on each side of every divider.
    const QList<QWidget *> dividers = strip.dividers();
    // This is the gap from the right edge of the first cell to the divider's left edge.
    EXPECT_EQ(dividers[0]->x() - (cells[0]->x() + cells[0]->width()), StatStrip::kDividerPadding);
    // This is the gap from the divider's right edge to the start of the second cell.
    EXPECT_EQ(cells[1]->x() - (dividers[0]->x() + dividers[0]->width()), StatStrip::kDividerPadding);
}

TEST_F(Strip, TrendColourFollowsTheFlagNotTheText)
{
    // The text says "+4%" but the flag is false, so the cell takes the negative colour: the sign
    // in the text is never read.
    StatCell falling(item(QStringLiteral("7h"), QStringLiteral("+4%"), false));
    EXPECT_EQ(falling.trend(), QStringLiteral("+4%"));
    EXPECT_EQ(falling.trendTextColor(), Theme::negative());
    StatCell rising(item(QStringLiteral("7h"), QStringLiteral("-4%"), true));
    EXPECT_EQ(rising.trendTextColor(), Theme::positive());
    StatCell plain(item(QStringLiteral("7h")));
    EXPECT_FALSE(plain.trend().has_value());
    // Screen readers hear the caption with its figure (and trend).
    EXPECT_EQ(falling.accessibleDescription(), "7h +4%");
    EXPECT_EQ(plain.accessibleDescription(), "7h");
    // The accessible name is the caption, not the value.
    EXPECT_EQ(plain.accessibleName(), "Focus Time");
}

TEST_F(Strip, EveryItemGetsItsOwnId)
{
    const StatStripItem a = item(QStringLiteral("1"));
    const StatStripItem b = item(QStringLiteral("1"));
    EXPECT_FALSE(a.id.isNull());
    // The two items have identical arguments, yet their ids differ, so an id does not come from an
    // item's contents.
    EXPECT_NE(a.id, b.id);
}

TEST_F(Strip, ValuesShowAsPlainText)
{
    // The markup must come back unchanged as the value, and every label in the cell must use
    // Qt::PlainText, so the tags show as text.
    StatCell cell(item(QStringLiteral("<b>18</b>")));
    EXPECT_EQ(cell.value(), QStringLiteral("<b>18</b>"));
    for (QLabel *label : cell.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// A figure that ticks (Total Focus each minute) changes its cell's text in place: the
// cells stay the same widgets, screen readers hear the figure in words, and only a
// strip of other statistics is made again.
TEST_F(Strip, NewFiguresChangeTheCellsInPlace)
{
    StatStrip strip({item(QStringLiteral("1h 17m")), item(QStringLiteral("3"), QStringLiteral("+5%"))});
    const QList<StatCell *> before = strip.cells();
    ASSERT_EQ(before.size(), 2);
    // A value written as "1h 17m" is spoken in words in the description.
    EXPECT_EQ(before[0]->accessibleDescription(), "1 hour 17 minutes");

    strip.setStats({item(QStringLiteral("1h 18m")), item(QStringLiteral("3"), QStringLiteral("+6%"), false)});
    // Comparing the pointer lists shows the cells are the same widget objects, not new ones with
    // equal contents.
    EXPECT_EQ(strip.cells(), before);
    EXPECT_EQ(before[0]->value(), "1h 18m");
    EXPECT_EQ(before[0]->accessibleDescription(), "1 hour 18 minutes");
    EXPECT_EQ(before[1]->trend(), std::optional<QString>(QStringLiteral("+6%")));
    // The flag changes from true to false on a cell that is kept, so its trend colour must be
    // refreshed along with the text.
    EXPECT_EQ(before[1]->trendTextColor(), trendColor(false));
    EXPECT_EQ(before[1]->accessibleDescription(), "3 +6%");

    // Another kind of strip: made anew.
    strip.setStats({item(QStringLiteral("2"))});
    // Going from two items to one gives a strip with a single cell holding the new value.
    ASSERT_EQ(strip.cells().size(), 1);
    EXPECT_EQ(strip.cells().first()->value(), "2");
}
