// The main window's Insights page rules: which parts show for what the cache holds,
// the score bands and hours line, the paragraph rule, the badge symbol's
// precedence and the colours that repeat.
#include "ui/mainwindow/insights/InsightsWindowRules.h"
#include "CaseName.h"
#include "ui/components/Theme.h"
#include "ui/shared/CompactFocusScore.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamlo;

namespace {

struct SectionsCase
{
    const char *name;
    bool lookingAhead;
    qsizetype weekly;
    qsizetype patterns;
    InsightsWindowSections expected; // lookingAhead, weekly, observedPatterns, locked, footer
};

class InsightsWindowSectionsTable : public testing::TestWithParam<SectionsCase>
{};

TEST_P(InsightsWindowSectionsTable, ShowsWhatTheCacheHolds)
{
    const SectionsCase &c = GetParam();
    EXPECT_EQ(insightsWindowSections(c.lookingAhead, c.weekly, c.patterns), c.expected);
}

// Every combination of the three cache values.
INSTANTIATE_TEST_SUITE_P(
    InsightsWindowRules, InsightsWindowSectionsTable,
    testing::Values(SectionsCase{"Nothing", false, 0, 0, {false, false, false, true, false}},
                    SectionsCase{"PatternsOnly", false, 0, 2, {false, false, true, false, false}},
                    SectionsCase{"WeeklyOnly", false, 3, 0, {false, true, false, false, true}},
                    SectionsCase{"WeeklyAndPatterns", false, 1, 1, {false, true, true, false, true}},
                    SectionsCase{"LookingAheadOnly", true, 0, 0, {true, false, false, false, true}},
                    SectionsCase{"LookingAheadAndPatterns", true, 0, 4, {true, false, true, false, true}},
                    SectionsCase{"LookingAheadAndWeekly", true, 6, 0, {true, true, false, false, true}},
                    SectionsCase{"Everything", true, 5, 3, {true, true, true, false, true}}),
    test::CaseName());

TEST(InsightsWindowRules, ScoreBandsIncludeTheirBoundsAndAnythingOutsideReadsGettingStarted)
{
    const std::vector<std::pair<int, const char *>> table{
        {100, "Deep Focus"},     {80, "Deep Focus"},     {79, "Focused"},          {60, "Focused"},
        {59, "Building"},        {40, "Building"},       {39, "Warming Up"},       {20, "Warming Up"},
        {19, "Getting Started"}, {0, "Getting Started"}, {101, "Getting Started"}, {-1, "Getting Started"},
    };
    for (const auto &[score, band] : table)
        EXPECT_EQ(scoreLabel(score), QString::fromUtf8(band)) << score;
}

TEST(InsightsWindowRules, TheRingDrawsTheScoreOutOfAHundredAndNeverMore)
{
    EXPECT_DOUBLE_EQ(scoreRingFraction(0), 0);
    EXPECT_DOUBLE_EQ(scoreRingFraction(45), 0.45);
    EXPECT_DOUBLE_EQ(scoreRingFraction(100), 1);
    EXPECT_DOUBLE_EQ(scoreRingFraction(250), 1);
    EXPECT_DOUBLE_EQ(scoreRingFraction(-5), 0);
}

// The score service rates the day before today: its hours are named as yesterday's.
TEST(InsightsWindowRules, TheHoursLineNamesTheScoredDay)
{
    EXPECT_EQ(scoreHoursText(2.54), QStringLiteral("2.5h yesterday"));
    EXPECT_EQ(scoreHoursText(0.75), QStringLiteral("0.8h yesterday"));
    // An exact half goes to the even neighbour, as every figure of the program.
    EXPECT_EQ(scoreHoursText(0.25), QStringLiteral("0.2h yesterday"));
    EXPECT_EQ(scoreHoursText(0), QStringLiteral("0.0h yesterday"));
    // A damaged history gives no negative or absurd figure.
    EXPECT_EQ(scoreHoursText(-3), QStringLiteral("0.0h yesterday"));
    EXPECT_EQ(scoreHoursText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0.0h yesterday"));
    EXPECT_EQ(scoreHoursText(std::numeric_limits<double>::infinity()), QStringLiteral("0.0h yesterday"));
}

// Yesterday without sessions has no score: the ring shows the dash the dashboard's
// and the popover's gauges show, in the secondary colour; a scored day its number in
// its band's colour.
TEST(InsightsWindowRules, ADayWithoutAScoreReadsZeroInItsBandWhileTheCompactGaugeShowsNone)
{
    struct Case
    {
        const char *name;
        FocusScoreData score;
        QString text;
        QColor color;
    };
    FocusScoreData zeroButTracked;
    zeroButTracked.hoursTracked = 0.5;
    FocusScoreData good;
    good.overallScore = 85;
    good.hoursTracked = 3;
    const Case cases[] = {
        {"nothing yesterday", FocusScoreData{}, QStringLiteral("0"), toQColor(FocusScoreData{}.color())},
        {"tracked but scored 0", zeroButTracked, QStringLiteral("0"), toQColor(zeroButTracked.color())},
        {"a good day", good, QStringLiteral("85"), toQColor(good.color())},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(scoreRingText(c.score), c.text) << c.name;
        EXPECT_EQ(scoreRingColor(c.score), c.color) << c.name;
        EXPECT_EQ(compactScoreState(c.score, false) == CompactScoreState::gauge, c.score.hasScore()) << c.name;
    }
}

TEST(InsightsWindowRules, ParagraphsSplitOnlyAtBlankLines)
{
    const std::vector<std::pair<QString, QStringList>> table{
        {"First.\n\nSecond.", {"First.", "Second."}},
        // A single line break stays inside its paragraph.
        {"One line\nand the next", {"One line\nand the next"}},
        {"  padded \n\n\tand tabbed\t", {"padded", "and tabbed"}},
        // Three or four breaks leave pieces that are empty or start with a break.
        {"a\n\n\nb\n\n\n\nc", {"a", "b", "c"}},
        {"\n\n  \n\n", {}},
        {"", {}},
        {"1\n\n2\n\n3\n\n4\n\n5", {"1", "2", "3", "4", "5"}},
    };
    for (const auto &[text, paragraphs] : table)
        EXPECT_EQ(insightParagraphs(text), paragraphs) << text.toStdString();
}

StructuredInsight insight(const QString &headline, const QString &what)
{
    StructuredInsight made;
    made.headline = headline;
    made.what = what;
    return made;
}

TEST(InsightsWindowRules, TheFirstGroupWithAMatchChoosesTheBadge)
{
    const std::vector<std::tuple<QString, QString, const char *>> table{
        // "morning" and "app" both match: times come first.
        {"Morning momentum", "Your app switches cost you", "clock.fill"},
        {"Slack", "You switch often", "app.fill"},
        // A word inside a longer one counts: app in happy, day in today.
        {"A happy streak", "", "app.fill"},
        {"Today", "went well", "calendar"},
        {"Short SESSIONS", "", "arrow.uturn.backward"},
        {"Sunday", "", "calendar"},
        {"Deep work", "is up", "eye.fill"},
        // Headline and what are joined by a space, so words meet across them.
        {"Deep", "work grows", "eye.fill"},
        {"Distracted", "", "eye.fill"},
        {"Steady", "progress", "sparkle"},
        {"", "", "sparkle"},
    };
    for (const auto &[headline, what, symbol] : table)
        EXPECT_EQ(patternIcon(insight(headline, what)), QString::fromUtf8(symbol)) << headline.toStdString();
}

TEST(InsightsWindowRules, ColoursRepeatFromTheSixthCardAndTheFifthParagraph)
{
    EXPECT_EQ(insightAccent(0), Theme::accent());
    EXPECT_EQ(insightAccent(1), Theme::teal());
    EXPECT_EQ(insightAccent(4), Theme::positive());
    EXPECT_EQ(insightAccent(5), Theme::accent());
    EXPECT_EQ(lookingAheadSymbol(0), QStringLiteral("target"));
    EXPECT_EQ(lookingAheadSymbol(3), QStringLiteral("lightbulb.fill"));
    EXPECT_EQ(lookingAheadSymbol(4), QStringLiteral("target"));
    EXPECT_EQ(lookingAheadColor(4), Theme::accent());
    EXPECT_EQ(lookingAheadColor(1), Theme::amber());
}

} // namespace
