/*
 * Checks TamloCard. cardAppearance gives a look for each style and hover state, only interactive
 * cards track the pointer, and padding depends on the style. The card's shadow is a separate
 * sibling widget painted beneath it that follows the card's geometry, visibility, parent and
 * lifetime, and may live in an ancestor when the parent has no room. interpolate blends two looks,
 * and setContent deletes the content it replaces. Enter and leave events are sent straight to the
 * widget, so no real pointer is needed.
 */
#include "ui/components/TamloCard.h"

#include "ViewTest.h"
#include "ui/components/Painting.h"
#include "ui/components/Theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace tamlo;

namespace {

class Card : public test::ViewTest
{
protected:
    static void enter(QWidget *widget)
    {
        // The local, scene and global positions are all (5, 5), inside any card, so the card
        // handles it as the pointer entering.
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget *widget)
    {
        // A bare Leave event is enough to end hover.
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }
};

} // namespace

TEST_F(Card, EachLookHasItsStrokeShadowAndPadding)
{
    const QColor clear(Qt::transparent);
    struct Case
    {
        TamloCardStyle style;
        bool hovered;
        CardAppearance expected;
    };
    // A standard card and a hero card look the same hovered or not, and only the interactive card
    // changes on hover. The last field is shadowY, which the halfway test blends from 0 to 2.
    const Case cases[] = {
        {TamloCardStyle::standard, false, {16, Theme::borderSubtle(), 1, clear, 2, 0}},
        {TamloCardStyle::standard, true, {16, Theme::borderSubtle(), 1, clear, 2, 0}},
        {TamloCardStyle::interactive, false, {16, Theme::borderSubtle(), 1, clear, 2, 0}},
        {TamloCardStyle::interactive,
         true,
         {16, withOpacity(Theme::accentDeep(), 0.3), 1.5, withOpacity(SystemColors::orange(), 0.06), 8, 2}},
        {TamloCardStyle::hero,
         false,
         {20, withOpacity(Theme::accent(), 0.15), 1.5, withOpacity(SystemColors::orange(), 0.04), 2, 0}},
        {TamloCardStyle::hero,
         true,
         {20, withOpacity(Theme::accent(), 0.15), 1.5, withOpacity(SystemColors::orange(), 0.04), 2, 0}},
    };
    for (const Case &c : cases) {
        const CardAppearance look = cardAppearance(c.style, c.hovered);
        EXPECT_EQ(look, c.expected) << int(c.style) << " hovered " << c.hovered;
    }
    // Only interactive cards track hover, which matches the only style whose look changes on hover
    // above.
    EXPECT_TRUE(cardTracksHover(TamloCardStyle::interactive));
    EXPECT_FALSE(cardTracksHover(TamloCardStyle::standard));
    EXPECT_FALSE(cardTracksHover(TamloCardStyle::hero));
}

TEST_F(Card, PadsItsContentByStyle)
{
    const std::pair<TamloCardStyle, int> cases[] = {
        {TamloCardStyle::standard, 16}, {TamloCardStyle::interactive, 16}, {TamloCardStyle::hero, 20}};
    for (const auto &[style, padding] : cases) {
        // The label has no parent when made; the card takes it as content and lays it out with the
        // same margin on all four sides.
        TamloCard card(style, new QLabel(QStringLiteral("content")));
        EXPECT_EQ(card.contentLayout()->contentsMargins(), QMargins(padding, padding, padding, padding));
    }
}

TEST_F(Card, OnlyInteractiveCardsFollowThePointer)
{
    QWidget window;
    // The card is a child of window, so it is deleted with the window at the end of the test.
    auto *interactive = new TamloCard(TamloCardStyle::interactive, nullptr, &window);
    enter(interactive);
    EXPECT_TRUE(interactive->isHovered());
    EXPECT_EQ(interactive->currentAppearance(), cardAppearance(TamloCardStyle::interactive, true));
    // While hovered, the interactive card's shadow colour is not clear, so a shadow widget exists.
    EXPECT_NE(interactive->shadow(), nullptr);
    leave(interactive);
    EXPECT_FALSE(interactive->isHovered());
    EXPECT_EQ(interactive->currentAppearance(), cardAppearance(TamloCardStyle::interactive, false));
    // A clear shadow costs nothing: its painter goes again.
    EXPECT_EQ(interactive->shadow(), nullptr);

    // Standard and hero cards ignore the enter event: they are never hovered and keep their
    // resting look.
    for (TamloCardStyle style : {TamloCardStyle::standard, TamloCardStyle::hero}) {
        TamloCard card(style);
        enter(&card);
        EXPECT_FALSE(card.isHovered());
        EXPECT_EQ(card.currentAppearance(), cardAppearance(style, false));
    }
}

TEST_F(Card, TheShadowIsPaintedBeneathTheCardAndFollowsIt)
{
    QWidget window;
    window.resize(400, 300);
    auto *standard = new TamloCard(TamloCardStyle::standard, nullptr, &window);
    auto *hero = new TamloCard(TamloCardStyle::hero, nullptr, &window);
    hero->setGeometry(40, 30, 200, 100);
    window.show();
    // A standard card's shadow colour is clear, so it never gets a shadow widget.
    EXPECT_EQ(standard->shadow(), nullptr);
    // No graphics effect: an animated child repaints only itself, not the whole card.
    EXPECT_EQ(hero->graphicsEffect(), nullptr);
    QWidget *shadow = hero->shadow();
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    // The shadow covers the card and reaches past its edges.
    EXPECT_TRUE(shadow->geometry().contains(hero->geometry()));
    EXPECT_GT(shadow->width(), hero->width());
    // Qt stacks sibling widgets in the order of children(), later ones on top, so an earlier index
    // means the shadow is painted under the card.
    EXPECT_LT(window.children().indexOf(shadow), window.children().indexOf(hero)) << "beneath the card";

    hero->setGeometry(60, 50, 120, 80);
    EXPECT_EQ(shadow->geometry().center(), hero->geometry().center());
    // After a move and a resize the shadow is centred on the card again, and it reaches past the
    // card by the same amount in both directions.
    EXPECT_EQ(shadow->width() - hero->width(), shadow->height() - hero->height());
    hero->hide();
    // Hiding the card hides its shadow, and showing it again brings the shadow back.
    EXPECT_FALSE(shadow->isVisible());
    hero->show();
    EXPECT_TRUE(shadow->isVisible());

    // Moved into another parent, the shadow goes with it; it goes with the card.
    QWidget other;
    hero->setParent(&other);
    ASSERT_NE(hero->shadow(), nullptr);
    // Reparenting the card moves the shadow to the new parent as well.
    EXPECT_EQ(hero->shadow()->parentWidget(), &other);
    QPointer<QWidget> gone = hero->shadow();
    delete hero;
    // The QPointer clears when the shadow is deleted, which shows the shadow dies with its card.
    EXPECT_TRUE(gone.isNull());
}

// A card in a parent that fits it tightly casts its shadow in the nearest ancestor
// with room for it, beneath the parent; the shadow follows what shows of the card.
TEST_F(Card, AShadowFindsRoomAboveATightParentAndFollowsWhatShows)
{
    QWidget window;
    window.resize(400, 300);
    auto *tight = new QWidget(&window);
    tight->setGeometry(50, 40, 200, 120);
    // The card fills tight exactly, so tight has no room for a shadow and the shadow widget goes
    // to window.
    auto *card = new TamloCard(TamloCardStyle::hero, nullptr, tight);
    card->setGeometry(0, 0, 200, 120);
    window.show();
    QWidget *painter = card->shadow();
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->parentWidget(), &window);
    EXPECT_TRUE(window.rect().contains(painter->geometry()));
    EXPECT_TRUE(painter->geometry().contains(tight->geometry()));
    EXPECT_TRUE(painter->isVisible());
    EXPECT_LT(window.children().indexOf(painter), window.children().indexOf(tight)) << "beneath the card's branch";

    // A fold leaves 50 of the card showing, then moves: the shadow is of those 50.
    const int reach = painter->width() - 200;
    tight->resize(200, 50);
    // In window coordinates the visible part of the card is (50, 40, 200, 50). The shadow is that
    // rectangle grown by reach/2 on every side, not the card's full 120-pixel height.
    EXPECT_EQ(painter->geometry(), QRect(50, 40, 200, 50).adjusted(-reach / 2, -reach / 2, reach / 2, reach / 2));
    tight->move(80, 60);
    // After tight moves to (80, 60), the shadow's centre follows the visible rectangle.
    EXPECT_EQ(painter->geometry().center(), QRect(80, 60, 200, 50).center());
    card->hide();
    EXPECT_FALSE(painter->isVisible());
    card->show();
    EXPECT_TRUE(painter->isVisible());
}

TEST_F(Card, HalfwayLooksBlendBothEnds)
{
    const CardAppearance from = cardAppearance(TamloCardStyle::interactive, false);
    const CardAppearance to = cardAppearance(TamloCardStyle::interactive, true);
    // At t equal to 0 and 1, interpolate returns the exact end looks.
    EXPECT_EQ(interpolate(from, to, 0), from);
    EXPECT_EQ(interpolate(from, to, 1), to);
    const CardAppearance half = interpolate(from, to, 0.5);
    EXPECT_DOUBLE_EQ(half.strokeWidth, 1.25);
    // Halfway, the stroke width is (1 + 1.5) / 2 = 1.25 and shadowY is (0 + 2) / 2 = 1.
    EXPECT_DOUBLE_EQ(half.shadowY, 1);
    // A clear shadow fades in from the target's colour, not from black.
    EXPECT_EQ(half.shadowColor.red(), to.shadowColor.red());
}

TEST_F(Card, ReplacingTheContentDeletesTheOldOne)
{
    TamloCard card;
    // The QPointer becomes null if the first label is deleted.
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"));
    card.setContent(first);
    EXPECT_EQ(first->parentWidget(), &card);
    card.setContent(new QLabel(QStringLiteral("second")));
    // Setting new content deletes the old label, and the layout then holds only the new one.
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(card.contentLayout()->count(), 1);
}
