/*
 * Tests the insight banner. It covers the icon for each notification type and the pure drag rules
 * for offset, start and dismiss thresholds. It also covers two-line message wrapping, then the
 * widget itself, driven by synthetic mouse events sent straight to its card. The Banner fixture's
 * dismiss callback and any notification action append to events, so tests check both what ran and
 * in what order.
 */
#include "ui/popover/InsightNotificationView.h"

#include "ViewTest.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QTest>

using namespace tamlo;

namespace {

// The action defaults to an empty std::function, which the banner treats as having no action.
InsightNotification notification(std::function<void()> action = {})
{
    return {QUuid::createUuid(),
            NotificationType::sessionInsight,
            QStringLiteral("Entry speed"),
            QStringLiteral("You got into it quicker than you typically do."),
            QDateTime::currentDateTimeUtc(),
            std::move(action)};
}

class Banner : public test::ViewTest
{
protected:
    // Every Banner test starts with an action-less banner; a test can call show() again to swap in
    // another.
    void SetUp() override { show(notification()); }

    // How far the drag has moved the card from its resting place.
    int cardOffset() const { return view->card()->y() - InsightNotificationView::kShadowTop; }

    void show(InsightNotification shown)
    {
        // Assigning a new unique_ptr destroys the previous view. The dismiss lambda captures this,
        // which stays valid because the view is a member of the fixture.
        view = std::make_unique<InsightNotificationView>(std::move(shown), [this] { events.append("dismiss"); });
        // The height comes from heightForWidth, so the wrapped message fits at 360 wide.
        view->resize(360, view->heightForWidth(360));
        view->show();
    }

    // A press on the card's centre, moves by the given offsets from there, and the
    // release at the last one; positions are on the screen, as a finger's are.
    void drag(const QList<QPointF> &moves)
    {
        QWidget *card = view->card();
        const QPointF start = card->mapToGlobal(QPointF(card->rect().center()));
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        for (const QPointF &move : moves)
            send(QEvent::MouseMove, start + move, Qt::NoButton, Qt::LeftButton);
        // With no moves, the release lands on the press point, which makes the gesture a plain
        // tap.
        send(QEvent::MouseButtonRelease, start + (moves.isEmpty() ? QPointF() : moves.last()), Qt::LeftButton,
             Qt::NoButton);
    }

    void send(QEvent::Type type, const QPointF &global, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QWidget *card = view->card();
        // The local position is mapped from the global point for each event, after the card may
        // already have moved. Offsets therefore stay measured on the screen rather than relative
        // to the moving card.
        QMouseEvent event(type, card->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        // sendEvent delivers to the card directly and synchronously, so the effects are visible on
        // the next line.
        QApplication::sendEvent(card, &event);
    }

    // Leaves the button held and stores pressStart, so the test can send its own further moves and
    // release.
    void pressAndMove(const QPointF &move)
    {
        QWidget *card = view->card();
        pressStart = card->mapToGlobal(QPointF(card->rect().center()));
        send(QEvent::MouseButtonPress, pressStart, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, pressStart + move, Qt::NoButton, Qt::LeftButton);
    }

    QStringList events;
    QPointF pressStart;
    // Members are destroyed in reverse order, so the view goes before events and pressStart.
    std::unique_ptr<InsightNotificationView> view;
};

} // namespace

TEST(BannerIcon, EachKindHasItsSymbolAndTint)
{
    struct Case
    {
        NotificationType type;
        BannerIcon icon;
    };
    // The three insight and summary kinds share the accent tint, reminders use the secondary text
    // colour, and update notices use the system green.
    const Case cases[] = {
        {NotificationType::sessionInsight, {QStringLiteral("sparkles"), Theme::accent()}},
        {NotificationType::dailySummary, {QStringLiteral("calendar"), Theme::accent()}},
        {NotificationType::weeklySummary, {QStringLiteral("chart.line.uptrend.xyaxis"), Theme::accent()}},
        {NotificationType::gentleReminder, {QStringLiteral("moon.stars.fill"), Theme::textSecondary()}},
        {NotificationType::updateAvailable, {QStringLiteral("arrow.down.circle.fill"), SystemColors::green()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bannerIcon(c.type), c.icon) << c.icon.symbol.toStdString();
}

TEST(BannerDrag, FollowsUpwardsAndDismissesAboveMinusFifty)
{
    // Dismissal needs the release strictly more than 50 points upward: -50 springs back and -50.5
    // dismisses. Downward ends never dismiss.
    EXPECT_EQ(bannerDragEnd(-50), BannerDragEnd::springBack);
    EXPECT_EQ(bannerDragEnd(-50.5), BannerDragEnd::dismiss);
    EXPECT_EQ(bannerDragEnd(0), BannerDragEnd::springBack);
    EXPECT_EQ(bannerDragEnd(80), BannerDragEnd::springBack);

    struct Move
    {
        double current;
        double translation;
        double offset;
    };
    // A negative translation becomes the offset. Zero or positive leaves the current offset as it
    // is, so {0, 35} stays 0.
    const Move moves[] = {
        {0, -12, -12},                    // follows upwards
        {-12, -40, -40}, {-40, -20, -20}, // and back down while still above the start
        {-20, 0, -20},                    // at or below the start the card stays
        {-20, 35, -20},  {0, 35, 0},      // never below its place
    };
    for (const Move &m : moves)
        EXPECT_EQ(bannerDragOffset(m.current, m.translation), m.offset) << m.current << " " << m.translation;

    // A drag starts once the translation's length reaches 10: (6, 8) has length exactly 10, while
    // 9.9 straight up does not.
    EXPECT_FALSE(bannerDragStarts({0, -9.9}));
    EXPECT_TRUE(bannerDragStarts({0, -10}));
    EXPECT_TRUE(bannerDragStarts({6, 8})) << "any direction counts";
}

TEST(BannerMessage, KeepsTwoLinesAndEndsACutTextWithAnEllipsis)
{
    const QFont font = systemFont(11);
    const QString longText = QStringLiteral("You don't usually go this long \u2014 something here worked. Your coding "
                                            "sessions at the library have run longer than anywhere else this month.");
    // Arguments are the text, font, maximum width and maximum line count. Cut text gets U+2026 on
    // its last line, and every line, ellipsis included, must fit in 200.
    const QStringList lines = wrapToLines(longText, font, 200, 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    for (const QString &line : lines)
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), 200.0) << line.toStdString();

    EXPECT_EQ(wrapToLines(QStringLiteral("Long stretch."), font, 200, 2), QStringList{QStringLiteral("Long stretch.")});
    EXPECT_EQ(wrapToLines(QStringLiteral("Two words"), font, 2000, 2).size(), 1);
    // Empty text yields no lines rather than one empty line.
    EXPECT_TRUE(wrapToLines(QString(), font, 200, 2).isEmpty());
}

TEST_F(Banner, SitsTwentyPointsInFromEachSide)
{
    // The shadow has room above and below the card.
    EXPECT_EQ(view->card()->geometry(),
              QRect(20, InsightNotificationView::kShadowTop, 320,
                    view->height() - InsightNotificationView::kShadowTop - InsightNotificationView::kShadowBottom));
    EXPECT_EQ(view->closeButton()->size(), QSize(18, 18));
}

TEST_F(Banner, CloseButtonDismisses)
{
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    EXPECT_EQ(events, QStringList{"dismiss"});
}

TEST_F(Banner, ATapWithoutAnActionDoesNothing)
{
    drag({});
    // The move has length under 10, so it stays a tap, and with no action the tap does nothing.
    drag({{3, -9}}); // under 10 points: still a tap
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(view->dragOffset(), 0);
}

TEST_F(Banner, ATapRunsTheActionThenDismisses)
{
    // The action must run before the dismiss callback.
    show(notification([this] { events.append("action"); }));
    drag({});
    EXPECT_EQ(events, (QStringList{"action", "dismiss"}));
}

TEST_F(Banner, AnUpwardFlickDismissesAndLeavesTheCardWhereItWas)
{
    drag({{0, -20}, {0, -80}});
    EXPECT_EQ(events, QStringList{"dismiss"});
    // After dismissing, the offset stays at -80 rather than springing back.
    EXPECT_EQ(view->dragOffset(), -80);
}

TEST_F(Banner, AShortDragSpringsBack)
{
    pressAndMove({0, -30});
    EXPECT_EQ(view->dragOffset(), -30);
    EXPECT_EQ(cardOffset(), -30);
    // +12 is below the press point, so the card holds at -30.
    send(QEvent::MouseMove, pressStart + QPointF(0, 12), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(view->dragOffset(), -30) << "below its start the card stays";
    // This release is 50 points up, exactly at the threshold, so the banner springs back and the
    // card returns to its resting place.
    send(QEvent::MouseButtonRelease, pressStart + QPointF(0, -50), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(events.isEmpty()) << "-50 exactly springs back";
    EXPECT_EQ(view->dragOffset(), 0);
    EXPECT_EQ(cardOffset(), 0);
}

TEST_F(Banner, ADownwardDragLeavesItInPlace)
{
    // 40 points down passes the start threshold, yet the card never moves below its place.
    pressAndMove({0, 40});
    EXPECT_EQ(cardOffset(), 0);
    send(QEvent::MouseButtonRelease, pressStart + QPointF(0, 60), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(view->dragOffset(), 0);
}

TEST_F(Banner, AMoveUnderTenPointsStartsNoDrag)
{
    // At -9 no drag has started, so neither the offset nor the card moves.
    pressAndMove({0, -9});
    EXPECT_EQ(view->dragOffset(), 0);
    EXPECT_EQ(cardOffset(), 0);
}
