#include "ui/components/TamloCard.h"

#include "ViewTest.h"
#include "ui/components/Painting.h"
#include "ui/components/Theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QVBoxLayout>

using namespace tamlo;

namespace {

class Card : public test::ViewTest
{
protected:
    static void enter(QWidget *widget)
    {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget *widget)
    {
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
    EXPECT_TRUE(cardTracksHover(TamloCardStyle::interactive));
    EXPECT_FALSE(cardTracksHover(TamloCardStyle::standard));
    EXPECT_FALSE(cardTracksHover(TamloCardStyle::hero));
}

TEST_F(Card, PadsItsContentByStyle)
{
    const std::pair<TamloCardStyle, int> cases[] = {
        {TamloCardStyle::standard, 16}, {TamloCardStyle::interactive, 16}, {TamloCardStyle::hero, 20}};
    for (const auto &[style, padding] : cases) {
        TamloCard card(style, new QLabel(QStringLiteral("content")));
        EXPECT_EQ(card.contentLayout()->contentsMargins(), QMargins(padding, padding, padding, padding));
    }
}

TEST_F(Card, OnlyInteractiveCardsFollowThePointer)
{
    TamloCard interactive(TamloCardStyle::interactive);
    enter(&interactive);
    EXPECT_TRUE(interactive.isHovered());
    EXPECT_EQ(interactive.currentAppearance(), cardAppearance(TamloCardStyle::interactive, true));
    ASSERT_NE(interactive.graphicsEffect(), nullptr);
    leave(&interactive);
    EXPECT_FALSE(interactive.isHovered());
    EXPECT_EQ(interactive.currentAppearance(), cardAppearance(TamloCardStyle::interactive, false));
    // A clear shadow costs nothing: the effect goes again.
    EXPECT_EQ(interactive.graphicsEffect(), nullptr);

    for (TamloCardStyle style : {TamloCardStyle::standard, TamloCardStyle::hero}) {
        TamloCard card(style);
        enter(&card);
        EXPECT_FALSE(card.isHovered());
        EXPECT_EQ(card.currentAppearance(), cardAppearance(style, false));
    }
}

TEST_F(Card, ShadowEffectOnlyWhereTheShadowShows)
{
    TamloCard standard(TamloCardStyle::standard);
    EXPECT_EQ(standard.graphicsEffect(), nullptr);
    TamloCard hero(TamloCardStyle::hero);
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(hero.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->offset(), QPointF(0, 0));
    EXPECT_EQ(shadow->color(), withOpacity(SystemColors::orange(), 0.04));
}

TEST_F(Card, HalfwayLooksBlendBothEnds)
{
    const CardAppearance from = cardAppearance(TamloCardStyle::interactive, false);
    const CardAppearance to = cardAppearance(TamloCardStyle::interactive, true);
    EXPECT_EQ(interpolate(from, to, 0), from);
    EXPECT_EQ(interpolate(from, to, 1), to);
    const CardAppearance half = interpolate(from, to, 0.5);
    EXPECT_DOUBLE_EQ(half.strokeWidth, 1.25);
    EXPECT_DOUBLE_EQ(half.shadowY, 1);
    // A clear shadow fades in from the target's colour, not from black.
    EXPECT_EQ(half.shadowColor.red(), to.shadowColor.red());
}

TEST_F(Card, ReplacingTheContentDeletesTheOldOne)
{
    TamloCard card;
    QPointer<QLabel> first = new QLabel(QStringLiteral("first"));
    card.setContent(first);
    EXPECT_EQ(first->parentWidget(), &card);
    card.setContent(new QLabel(QStringLiteral("second")));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(card.contentLayout()->count(), 1);
}
