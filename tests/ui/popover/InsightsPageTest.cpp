// The Insights page drawn from its model: the rows each state shows, the cards that
// open and close (one at a time as asked, the line limits and hints), the progress
// bars, and texts too long or too strange for an ordinary layout.
#include "InsightsFixture.h"
#include "ViewTest.h"

#include "ui/popover/InsightsPage.h"
#include "ui/popover/InsightsProgressSection.h"
#include "ui/shared/InsightCards.h"

#include <QScrollArea>
#include <QTest>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Each test gets a fresh fixture: clock, cache and fake engine, plus a scroll area that holds the
// page.
class InsightsPageTest : public ViewTest, public InsightsFixture
{
protected:
    // The page at the popover's width inside a scroll area like the pager's, shown.
    InsightsPage *showPage()
    {
        // The model is released into the page; its engine, once the factory runs, is still
        // reachable through engine.
        page = new InsightsPage(makeModel().release());
        scroll.setWidgetResizable(true);
        // With both scroll bars off, the page is laid out at exactly the 360-pixel width that the
        // wrapping test checks.
        scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll.setFixedSize(360, 360);
        scroll.setWidget(page);
        scroll.show();
        // Showing the page makes it load, so the engine's requests, if any, are already made when
        // this returns.
        settle();
        return page;
    }

    // The week's run answers with these headlines.
    void answerWeek(const QStringList &headlines)
    {
        QList<StructuredInsight> week;
        for (const QString &headline : headlines)
            week << weeklyInsight(headline);
        ASSERT_TRUE(engine);
        ASSERT_FALSE(engine->weekly.isEmpty());
        // The last run is answered, because a regeneration can add runs after the first.
        engine->weekly.last().completion({week, true});
        settle();
        // Resized after the new cards arrive, so the geometry the assertions read is up to date.
        page->adjustSize();
        settle();
    }

    // A missing widget counts as not shown, so sections that are never built pass the negative
    // checks.
    static bool shown(const QWidget *widget) { return widget && widget->isVisible(); }

    QScrollArea scroll;
    InsightsPage *page = nullptr;
};

TEST_F(InsightsPageTest, FewerThanSevenDaysShowTheEmptyStateAndNoFooter)
{
    workOn(6);
    showPage();
    EXPECT_TRUE(page->model().hasLoadedInsights()) << "coming on screen loads";
    EXPECT_TRUE(shown(page->emptyState()));
    EXPECT_FALSE(shown(page->footer()));
    EXPECT_FALSE(shown(page->lookingAheadSection()));
    EXPECT_FALSE(shown(page->weeklySection()));
    // Below seven days the factory is never called.
    EXPECT_FALSE(engine);
}

TEST_F(InsightsPageTest, TheWeeksCardsReplaceTheEmptyStateAndOpenOneAtATime)
{
    workOn(7);
    showPage();
    // The weekly run is pending, but no progress indicator takes the empty state's place.
    EXPECT_TRUE(shown(page->emptyState())) << "no indicator while the run goes";

    answerWeek({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    ASSERT_EQ(page->weeklyCards().size(), 3);
    EXPECT_FALSE(shown(page->emptyState()));
    EXPECT_FALSE(shown(page->footer())) << "weekly cards alone have no footer";

    InsightCard *second = page->weeklyCards()[1];
    // Opening the second card must leave the first and third closed, each keeping its tap hint.
    QTest::mouseClick(second->headerButton(), Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        InsightCard *card = page->weeklyCards()[i];
        EXPECT_EQ(card->isOpen(), i == 1) << i;
        EXPECT_EQ(shown(card->detailBlock()), i == 1) << i;
        EXPECT_EQ(shown(card->tapHint()), i != 1) << i;
    }
    // The open card drops its hint from the accessible description; closed cards keep "Tap for
    // details".
    EXPECT_EQ(second->headerButton()->accessibleDescription(), QString());
    EXPECT_EQ(page->weeklyCards()[0]->headerButton()->accessibleDescription(), QStringLiteral("Tap for details"));

    // A second click on the same card closes it again.
    QTest::mouseClick(second->headerButton(), Qt::LeftButton);
    EXPECT_FALSE(second->isOpen());
    EXPECT_FALSE(shown(second->detailBlock()));
}

TEST_F(InsightsPageTest, TheLookingAheadCardOpensToAllItsLinesWithoutAContextBlock)
{
    workOn(7);
    cache.saveLookingAhead(
        QStringLiteral("You had 3 sessions this week, each one longer than the one before and all of "
                       "them in the morning between nine and eleven. Your best hour is 10:00."));
    cache.saveObservedPatterns({QStringLiteral("Mornings win")});
    showPage();
    InsightCard *card = page->lookingAheadCard();
    ASSERT_TRUE(card);
    EXPECT_TRUE(shown(page->footer()));
    EXPECT_FALSE(shown(page->emptyState()));
    auto *text = card->headerButton()->findChild<InsightTextView *>();
    ASSERT_TRUE(text);
    // Closed, the text is cut at two lines; the open card below shows every line.
    EXPECT_EQ(text->shownLineCount(), 2);
    EXPECT_TRUE(text->isTruncated());
    EXPECT_TRUE(shown(card->tapHint()));
    EXPECT_EQ(card->headerButton()->accessibleDescription(), QStringLiteral("Tap for context"));

    QTest::mouseClick(card->headerButton(), Qt::LeftButton);
    EXPECT_TRUE(card->isOpen());
    EXPECT_FALSE(text->isTruncated());
    EXPECT_GT(text->shownLineCount(), 2);
    EXPECT_FALSE(shown(card->tapHint()));
    // The page's insights carry no context, so the card builds no detail block at all.
    EXPECT_FALSE(card->detailBlock()) << "the page's insights have no context";
}

TEST_F(InsightsPageTest, ARegenerationRemovesTheLookingAheadSection)
{
    workOn(7);
    cache.saveLookingAhead(QStringLiteral("Ahead"));
    showPage();
    ASSERT_TRUE(shown(page->lookingAheadSection()));
    // The looking-ahead text is gone after a regeneration, and with no weekly cards the empty
    // state comes back.
    page->model().regenerateInsights();
    settle();
    EXPECT_FALSE(shown(page->lookingAheadSection()));
    EXPECT_TRUE(shown(page->emptyState()));
}

TEST_F(InsightsPageTest, LongAndStrangeTextsWrapInsideThePage)
{
    workOn(7);
    showPage();
    // Long unbroken runs and repeated non-ASCII sequences, placed in every field of one card.
    StructuredInsight huge = weeklyInsight(QString(2000, QLatin1Char('x')));
    huge.what = QString(2000, QLatin1Char('w'));
    huge.how = QStringLiteral("\U0001F525\U0001F680 ").repeated(300);
    huge.action = QStringLiteral("\u05E2\u05D1\u05D5\u05D3\u05D4 \u05D8\u05D5\u05D1\u05D4 ").repeated(100);
    engine->weekly.last().completion({{huge}, true});
    settle();
    ASSERT_EQ(page->weeklyCards().size(), 1);
    InsightCard *card = page->weeklyCards().first();
    QTest::mouseClick(card->headerButton(), Qt::LeftButton);
    settle();

    EXPECT_LE(page->width(), 360);
    // The card sits 40 pixels narrower than the 360-pixel scroll area.
    EXPECT_LE(card->width(), 360 - 40);
    for (InsightTextView *text : card->findChildren<InsightTextView *>()) {
        EXPECT_LE(text->width(), card->width()) << text->text().left(10).toStdString();
        EXPECT_GT(text->height(), 0);
    }
    auto *headline = card->headerButton()->findChild<InsightTextView *>();
    EXPECT_EQ(headline->shownLineCount(), 2) << "a headline never shows more than two lines";
    // Only the display is limited to two lines; the text keeps all 2000 characters.
    EXPECT_EQ(headline->text().size(), 2000) << "screen readers hear all of it";
}

TEST_F(InsightsPageTest, TheProgressSectionFollowsTheHistory)
{
    showPage();
    // No history gives no progress section at all.
    EXPECT_FALSE(page->progressSection());

    // Last week an hour, this week an hour and a half.
    focus.setSessionHistory({sessionAt(localTime(2026, 3, 3, 9), 3600), sessionAt(localTime(2026, 3, 10, 9), 5400)});
    settle();
    InsightsProgressSection *section = page->progressSection();
    ASSERT_TRUE(section);
    ASSERT_TRUE(section->data().week);
    // Nothing in February, so there is no month to compare.
    EXPECT_FALSE(section->data().month) << "no session in February";
    page->adjustSize();
    settle();
    const QList<ProgressBar *> bars = section->findChildren<ProgressBar *>();
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(bars[0]->accessibleName(), QStringLiteral("Before"));
    EXPECT_EQ(bars[0]->accessibleDescription(), QStringLiteral("1h 0m"));
    // The smaller total fills its share of the larger: 3600 / 5400 gives two thirds of the bar;
    // the larger fills it all.
    EXPECT_NEAR(bars[0]->filledWidth(), bars[0]->width() * 2.0 / 3, 0.5);
    EXPECT_DOUBLE_EQ(bars[1]->filledWidth(), bars[1]->width());

    focus.setSessionHistory({});
    settle();
    // An emptied history removes the section again.
    EXPECT_FALSE(page->progressSection());
}

} // namespace
