/*
 * Tests the pill selector, a row of pills that each carry a value. The free functions
 * selectedPillIndex and pillGeometry give the chosen pill and the layout. The tests click the
 * widget at the centres pillGeometry reports, so the widget must place its pills where that
 * function does. A value changed by a click or by a pill button's press is reported through
 * selectionChanged, while setSelection changes it silently.
 */
#include "ui/components/PillSelector.h"

#include "ViewTest.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

using namespace tamlo;

namespace {

class Pills : public test::ViewTest
{
protected:
    // Three plain options with the int values 7, 14 and 30 and no icons.
    const QList<PillOption> days{
        {7, QStringLiteral("7 Days"), {}}, {14, QStringLiteral("14 Days"), {}}, {30, QStringLiteral("30 Days"), {}}};

    // Works only after the selector has been sized, since the click goes to a point computed from
    // the options alone.
    static void click(PillSelector &selector, qsizetype index)
    {
        const QRectF pill = pillGeometry(selector.options()).pills[index];
        QTest::mouseClick(&selector, Qt::LeftButton, {}, pill.center().toPoint());
    }
};

} // namespace

TEST_F(Pills, SelectionFindsThePillCarryingItsValue)
{
    struct Case
    {
        QVariant selection;
        std::optional<qsizetype> index;
    };
    // A match is by value: 21 and a null QVariant belong to no option, and the string "7" matches
    // nothing even though the int 7 does.
    const Case cases[] = {
        {7, 0}, {30, 2}, {21, std::nullopt}, {QVariant(), std::nullopt}, {QStringLiteral("7"), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(selectedPillIndex(days, c.selection), c.index) << c.selection.toString().toStdString();
}

TEST_F(Pills, OptionsAreEqualByValueAlone)
{
    // Label and icon take no part in equality.
    EXPECT_EQ((PillOption{7, QStringLiteral("Week"), QStringLiteral("calendar")}),
              (PillOption{7, QStringLiteral("7 Days"), {}}));
    EXPECT_NE((PillOption{7, QStringLiteral("7 Days"), {}}), (PillOption{14, QStringLiteral("7 Days"), {}}));
}

TEST_F(Pills, PillsSitOnThePaddedTrackFourApart)
{
    const PillGeometry geometry = pillGeometry(days);
    ASSERT_EQ(geometry.pills.size(), 3);
    // Each pill sits 2 inside the track on every side, with 4 between pills, so the track is the
    // pills' height plus 4.
    EXPECT_DOUBLE_EQ(geometry.pills[0].x(), 2);
    EXPECT_DOUBLE_EQ(geometry.pills[0].y(), 2);
    EXPECT_DOUBLE_EQ(geometry.pills[1].left() - geometry.pills[0].right(), 4);
    EXPECT_DOUBLE_EQ(geometry.pills[2].left() - geometry.pills[1].right(), 4);
    EXPECT_DOUBLE_EQ(geometry.size.width(), geometry.pills[2].right() + 2);
    EXPECT_DOUBLE_EQ(geometry.size.height(), geometry.pills[0].height() + 4);

    // An icon widens its pill by the symbol and its gap.
    QList<PillOption> withIcon = days;
    withIcon[0].icon = QStringLiteral("calendar");
    // More than 4 wider, since both the symbol and its gap are added.
    EXPECT_GT(pillGeometry(withIcon).pills[0].width(), geometry.pills[0].width() + 4);
}

TEST_F(Pills, ClickReportsTheClickedValue)
{
    PillSelector selector(days, 14);
    selector.resize(selector.sizeHint());
    QSignalSpy spy(&selector, &PillSelector::selectionChanged);
    click(selector, 2);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 30);
    EXPECT_EQ(selector.selection().toInt(), 30);
    // The selected pill again sets the same value once more.
    click(selector, 2);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 30);
}

TEST_F(Pills, AValueNoOptionCarriesHighlightsNothingUntilAClick)
{
    PillSelector selector(days, 21);
    selector.resize(selector.sizeHint());
    // 21 matches no option, so no pill is highlighted, yet a click still selects as usual.
    EXPECT_FALSE(selectedPillIndex(selector.options(), selector.selection()).has_value());
    QSignalSpy spy(&selector, &PillSelector::selectionChanged);
    click(selector, 0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(selector.selection().toInt(), 7);
}

TEST_F(Pills, SettingTheSelectionFromOutsideReportsNothing)
{
    PillSelector selector(days, 7);
    QSignalSpy spy(&selector, &PillSelector::selectionChanged);
    selector.setSelection(30);
    EXPECT_EQ(selector.selection().toInt(), 30);
    // Only presses are reported; a change made in code emits nothing.
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(Pills, ClicksBetweenPillsSelectNothing)
{
    PillSelector selector(days, 7);
    selector.resize(selector.sizeHint());
    QSignalSpy spy(&selector, &PillSelector::selectionChanged);
    const PillGeometry geometry = pillGeometry(days);
    // Midway between the first two pills, 2 from each, at the pills' middle height.
    const QPointF gap((geometry.pills[0].right() + geometry.pills[1].left()) / 2, geometry.pills[0].center().y());
    QTest::mouseClick(&selector, Qt::LeftButton, {}, gap.toPoint());
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(Pills, EachPillIsAButtonNamedByItsLabelAndCheckedWhileSelected)
{
    PillSelector selector(days, 14);
    selector.resize(selector.sizeHint());
    QSignalSpy spy(&selector, &PillSelector::selectionChanged);
    const QList<QAbstractButton *> buttons = selector.pillButtons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->accessibleName(), "7 Days");
    // Each button covers its pill's rect, rounded out to whole pixels.
    EXPECT_EQ(buttons[1]->geometry(), pillGeometry(days).pills[1].toAlignedRect());
    EXPECT_TRUE(buttons[1]->isChecked());

    // Pressed (Space, Enter or a screen reader's action): the value is reported and
    // the check moves; pressing the checked pill keeps it checked.
    buttons[2]->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 30);
    EXPECT_TRUE(buttons[2]->isChecked());
    EXPECT_FALSE(buttons[1]->isChecked());
    buttons[2]->click();
    EXPECT_TRUE(buttons[2]->isChecked());
    selector.setSelection(7);
    // setSelection moves the check as well.
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_FALSE(buttons[2]->isChecked());
}
