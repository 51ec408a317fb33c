// The main window's Insights page over a real insight cache and onboarding manager:
// what coming on screen reads, sets and computes, the parts each cache state
// shows, the weekly grid with one card open at a time, the looking-ahead
// paragraphs and the observed patterns, and texts too long for a card.
#include "ui/mainwindow/insights/InsightsWindowView.h"

#include "insights/InsightCache.h"
#include "platform/Scheduler.h"
#include "ui/mainwindow/MainWindowServices.h"
#include "ui/mainwindow/WindowPages.h"
#include "ui/onboarding/OnboardingManager.h"
#include "ui/shared/InsightCards.h"

#include "MotionClock.h"
#include "ViewTest.h"
#include "ui/popover/InsightsFixture.h"

#include <QTest>

#include <algorithm>
#include <memory>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// The texts of the widget's wrapped texts, in the order they were made.
QStringList textsOf(const QWidget *widget)
{
    QStringList texts;
    for (const InsightTextView *text : widget->findChildren<InsightTextView *>())
        texts << text->text();
    return texts;
}

class InsightsWindowTest : public ViewTest
{
protected:
    InsightsWindowTest() { focus.clock.set(clock.now()); }

    void storeWeek(const QList<StructuredInsight> &insights) { cache.saveWeeklyStructuredInsights({insights, true}); }

    // The page at the detail column's size, shown as the tab shows it.
    InsightsWindowView &showPage()
    {
        page = std::make_unique<InsightsWindowView>(new InsightsWindowModel({clock, &cache, &onboarding}, &focus));
        page->resize(780, 680);
        page->show();
        settle();
        return *page;
    }

    static bool shown(const QWidget *widget) { return widget && widget->isVisible(); }

    FakeClock clock{localTime(2026, 3, 12, 10)};
    TestEnvironment env;
    InsightCache cache{env.defaults(), clock};
    OnboardingManager onboarding{env.defaults()};
    FakeFocusEngine focus;
    std::unique_ptr<InsightsWindowView> page;
};

TEST_F(InsightsWindowTest, ComingOnScreenMarksTheInsightsViewedAndScoresYesterday)
{
    // 45 minutes yesterday, two hours today: the card shows yesterday's.
    focus.setSessionHistory({sessionAt(localTime(2026, 3, 11, 9), 2700), sessionAt(localTime(2026, 3, 12, 8), 7200)});
    ASSERT_FALSE(onboarding.hasViewedInsights());
    InsightsWindowView &view = showPage();

    EXPECT_TRUE(onboarding.hasViewedInsights());
    EXPECT_TRUE(env.defaults().boolValue(OnboardingManager::kHasViewedInsightsKey));
    const FocusScoreData &score = view.model().currentScore();
    EXPECT_EQ(score.date.toLocalTime().date(), QDate(2026, 3, 11));
    EXPECT_GT(score.overallScore, 0);
    EXPECT_EQ(view.scoreCard()->hoursText(), QStringLiteral("0.8h yesterday"));
    EXPECT_EQ(view.scoreCard()->bandText(), scoreLabel(score.overallScore));

    // Nothing cached: the score card alone at its own width, then the locked state.
    EXPECT_TRUE(shown(view.lockedState()));
    EXPECT_FALSE(shown(view.footer()));
    EXPECT_FALSE(shown(view.weeklySection()));
    EXPECT_FALSE(shown(view.patternsSection()));
    EXPECT_FALSE(view.lookingAheadCard());
    EXPECT_LT(view.scoreCard()->width(), 400);
}

TEST_F(InsightsWindowTest, WithoutAnEngineTheScoreStaysAtZero)
{
    page = std::make_unique<InsightsWindowView>(new InsightsWindowModel({clock, nullptr, nullptr}, nullptr));
    page->show();
    settle();
    EXPECT_EQ(page->model().currentScore().overallScore, 0);
    EXPECT_EQ(page->scoreCard()->bandText(), QStringLiteral("Getting Started"));
    EXPECT_EQ(page->scoreCard()->hoursText(), QStringLiteral("0.0h yesterday"));
    EXPECT_TRUE(shown(page->lockedState()));
    // A day without a score reads 0 in the lowest band, as the ring draws it.
    const ScoreRing *ring = page->scoreCard()->findChild<ScoreRing *>();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->accessibleName(), QStringLiteral("Focus score, 0"));
}

TEST_F(InsightsWindowTest, SixWeeklyCardsFillThreeRowsAndOneOpensAtATime)
{
    QList<StructuredInsight> week;
    for (int i = 1; i <= 6; ++i)
        week << weeklyInsight(QStringLiteral("Insight %1").arg(i));
    week[2].how.clear();
    week[2].action.clear();
    week[2].what = QStringLiteral("A long observation that goes on. ").repeated(20);
    storeWeek(week);
    InsightsWindowView &view = showPage();
    ASSERT_EQ(view.weeklyCards().size(), 6);
    EXPECT_TRUE(shown(view.weeklySection()));
    EXPECT_TRUE(shown(view.footer()));
    EXPECT_FALSE(shown(view.lockedState()));

    // Two columns of equal width, in list order.
    const QList<WeeklyInsightCard *> &cards = view.weeklyCards();
    EXPECT_EQ(cards[0]->y(), cards[1]->y());
    EXPECT_LT(cards[0]->x(), cards[1]->x());
    EXPECT_EQ(cards[0]->width(), cards[1]->width());
    EXPECT_GT(cards[2]->y(), cards[0]->y());
    EXPECT_EQ(cards[4]->x(), cards[0]->x());
    EXPECT_EQ(cards[5]->x(), cards[1]->x());
    EXPECT_GT(cards[5]->y(), cards[3]->y());

    WeeklyInsightCard *a = cards[0];
    WeeklyInsightCard *b = cards[1];
    EXPECT_FALSE(shown(a->howBox()));
    // A press anywhere on the card, also on its text, opens it.
    QTest::mouseClick(a, Qt::LeftButton, {}, a->whatText()->geometry().center());
    settle();
    EXPECT_EQ(view.model().expandedInsightId(), a->insightId());
    EXPECT_TRUE(a->isExpanded());
    EXPECT_TRUE(shown(a->howBox()));
    EXPECT_TRUE(shown(a->actionBox()));

    QTest::mouseClick(b, Qt::LeftButton);
    settle();
    EXPECT_TRUE(b->isExpanded());
    EXPECT_FALSE(a->isExpanded());
    EXPECT_FALSE(shown(a->howBox()));

    QTest::mouseClick(b, Qt::LeftButton);
    settle();
    EXPECT_FALSE(b->isExpanded());
    EXPECT_EQ(view.model().expandedInsightId(), std::nullopt);

    // Without how and action, the open card shows all of what and no boxes.
    WeeklyInsightCard *bare = cards[2];
    EXPECT_TRUE(bare->whatText()->isTruncated());
    EXPECT_EQ(bare->whatText()->shownLineCount(), 2);
    const int closedHeight = bare->height();
    QTest::mouseClick(bare, Qt::LeftButton);
    settle();
    EXPECT_TRUE(bare->isExpanded());
    EXPECT_FALSE(bare->whatText()->isTruncated());
    EXPECT_GT(bare->height(), closedHeight);
    EXPECT_EQ(bare->howBox(), nullptr);
    EXPECT_EQ(bare->actionBox(), nullptr);
}

// On screen a weekly card springs open from its closed height, and its grid row
// grows with it (the neighbour stays centred in the row); closing, it keeps its open
// texts until it has closed. Off screen the card takes its state at once.
TEST_F(InsightsWindowTest, AWeeklyCardSpringsOpenWithItsGridRowOnlyOnScreen)
{
    MotionClock motion;
    storeWeek({weeklyInsight(QStringLiteral("Insight 1")), weeklyInsight(QStringLiteral("Insight 2"))});
    InsightsWindowView &view = showPage();
    WeeklyInsightCard *a = view.weeklyCards()[0];
    WeeklyInsightCard *b = view.weeklyCards()[1];
    const int closed = a->height();
    const int neighbourTop = b->y();

    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_TRUE(a->isResizing());
    settle();
    EXPECT_EQ(a->height(), closed);
    motion.advance(0.06);
    settle();
    EXPECT_GT(a->height(), closed);
    motion.advance(2);
    settle();
    EXPECT_FALSE(a->isResizing());
    EXPECT_EQ(a->maximumHeight(), QWIDGETSIZE_MAX);
    const int open = a->height();
    EXPECT_GT(open, closed);
    EXPECT_GT(b->y(), neighbourTop);
    EXPECT_EQ(motion.pendingFrames(), 0);

    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_FALSE(a->isExpanded());
    EXPECT_TRUE(a->isResizing());
    EXPECT_TRUE(shown(a->howBox()));
    motion.advance(0.06);
    settle();
    EXPECT_LT(a->height(), open);
    EXPECT_TRUE(shown(a->howBox()));
    // The page leaves the screen mid-way: the card is closed at once.
    page->hide();
    EXPECT_FALSE(a->isResizing());
    EXPECT_FALSE(a->howBox()->isVisibleTo(a));
    EXPECT_EQ(a->maximumHeight(), QWIDGETSIZE_MAX);
    a->click();
    EXPECT_TRUE(a->isExpanded());
    EXPECT_FALSE(a->isResizing());
    EXPECT_EQ(motion.pendingFrames(), 0);
}

TEST_F(InsightsWindowTest, ComingBackReadsTheCacheAgainAndEveryCardIsClosed)
{
    storeWeek({weeklyInsight(QStringLiteral("First")), weeklyInsight(QStringLiteral("Second"))});
    InsightsWindowView &view = showPage();
    QTest::mouseClick(view.weeklyCards()[0], Qt::LeftButton);
    settle();
    ASSERT_TRUE(view.model().expandedInsightId());
    const QUuid before = view.weeklyCards()[0]->insightId();

    // The popover wrote the looking-ahead text meanwhile; the page shows it only
    // when it comes on screen again.
    cache.saveLookingAhead(QStringLiteral("Plan the morning."));
    settle();
    EXPECT_FALSE(view.lookingAheadCard());
    view.hide();
    view.show();
    settle();
    ASSERT_TRUE(view.lookingAheadCard());
    ASSERT_EQ(view.weeklyCards().size(), 2);
    EXPECT_NE(view.weeklyCards()[0]->insightId(), before);
    EXPECT_EQ(view.model().expandedInsightId(), std::nullopt);
    EXPECT_FALSE(view.weeklyCards()[0]->isExpanded());
}

TEST_F(InsightsWindowTest, TheLookingAheadCardShowsOneRowPerParagraphBesideANarrowScoreCard)
{
    cache.saveLookingAhead(QStringLiteral("Lead.\n\nTwo\nlines.\n\nThree.\n\nFour.\n\nFive."));
    InsightsWindowView &view = showPage();
    ASSERT_TRUE(view.lookingAheadCard());
    EXPECT_EQ(textsOf(view.lookingAheadCard()), (QStringList{"Lead.", "Two\nlines.", "Three.", "Four.", "Five."}));
    EXPECT_EQ(view.scoreCard()->width(), 260);
    EXPECT_EQ(view.scoreCard()->y(), view.lookingAheadCard()->y());
    EXPECT_GT(view.lookingAheadCard()->width(), 260);
    EXPECT_TRUE(shown(view.footer()));
    EXPECT_FALSE(shown(view.lockedState()));
}

TEST_F(InsightsWindowTest, AnEmptyLookingAheadTextStillUnlocksThePage)
{
    cache.saveLookingAhead(QStringLiteral("  \n\n  "));
    InsightsWindowView &view = showPage();
    ASSERT_TRUE(view.lookingAheadCard());
    EXPECT_TRUE(textsOf(view.lookingAheadCard()).isEmpty()) << "only the title row";
    EXPECT_EQ(view.scoreCard()->width(), 260);
    EXPECT_TRUE(shown(view.footer()));
    EXPECT_FALSE(shown(view.lockedState()));
}

TEST_F(InsightsWindowTest, ObservedPatternsAloneShowTheirSectionWithoutFooter)
{
    cache.saveObservedPatterns(
        {QStringLiteral("Mornings win\n\nThree of five deep sessions began before ten."), QStringLiteral("   ")});
    InsightsWindowView &view = showPage();
    EXPECT_TRUE(shown(view.patternsSection()));
    EXPECT_FALSE(shown(view.footer()));
    EXPECT_FALSE(shown(view.lockedState()));
    EXPECT_FALSE(shown(view.weeklySection()));
    // A pattern of white space only stands as it is.
    EXPECT_EQ(textsOf(view.patternsSection()),
              (QStringList{"Mornings win", "Three of five deep sessions began before ten.", "   "}));
}

TEST_F(InsightsWindowTest, LongAndStrangeTextsStayInsideTheirColumns)
{
    const QString hebrew = QStringLiteral("\u05D4\u05E8\u05D0\u05E9 \u05E9\u05DC\u05DA \u05E2\u05D5\u05D1\u05D3 ");
    StructuredInsight strange = weeklyInsight(QString(2000, QLatin1Char('H')));
    strange.what = QStringLiteral("\U0001F525").repeated(300);
    strange.how = hebrew.repeated(40);
    strange.action = QString(2000, QLatin1Char('a'));
    storeWeek({strange, weeklyInsight(QStringLiteral("Short"))});
    cache.saveLookingAhead(QString(2000, QLatin1Char('w')));
    cache.saveObservedPatterns({hebrew.repeated(50)});
    InsightsWindowView &view = showPage();
    QTest::mouseClick(view.weeklyCards()[0], Qt::LeftButton);
    settle();
    const int contentWidth = view.viewport()->width();
    for (QWidget *card : {static_cast<QWidget *>(view.weeklyCards()[0]), view.lookingAheadCard()}) {
        ASSERT_TRUE(card);
        EXPECT_LE(card->mapTo(view.widget(), QPoint(card->width(), 0)).x(), contentWidth);
        for (const InsightTextView *text : card->findChildren<InsightTextView *>())
            EXPECT_LE(text->mapTo(card, QPoint(text->width(), 0)).x(), card->width())
                << text->text().left(20).toStdString();
    }
    // The headline keeps to two lines, the open card's what shows whole.
    const QList<InsightTextView *> texts = view.weeklyCards()[0]->findChildren<InsightTextView *>();
    const auto headline = std::find_if(texts.begin(), texts.end(),
                                       [](const InsightTextView *text) { return text->text().startsWith(u'H'); });
    ASSERT_NE(headline, texts.end());
    EXPECT_EQ((*headline)->shownLineCount(), 2);
    EXPECT_FALSE(view.weeklyCards()[0]->whatText()->isTruncated());
}

TEST_F(InsightsWindowTest, TheInsightsTabShowsThisPage)
{
    QtScheduler scheduler;
    MainWindowServices services{clock, scheduler, env.defaults()};
    services.insightCache = &cache;
    services.onboardingManager = &onboarding;
    services.focusViewModel = &focus;
    cache.saveObservedPatterns({QStringLiteral("Mornings win")});
    std::unique_ptr<QWidget> tab(makeWindowPage(WindowTab::insights, services, nullptr));
    auto *insights = qobject_cast<InsightsWindowView *>(tab.get());
    ASSERT_TRUE(insights);
    tab->show();
    settle();
    EXPECT_TRUE(onboarding.hasViewedInsights());
    EXPECT_EQ(insights->model().observedPatterns(), QStringList{QStringLiteral("Mornings win")});
}

} // namespace
