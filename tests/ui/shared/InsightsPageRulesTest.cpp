// The Insights page's texts: the looking-ahead split at its key sentence, the
// emphasised figures, the weekly cards' display texts, and which rows show.
#include "ui/shared/InsightsPageRules.h"
#include "CaseName.h"
#include "insights/StructuredInsight.h"

#include <gtest/gtest.h>

using namespace tamlo;

namespace {

using Style = InsightTextStyle;

struct FormattedCase
{
    const char *name;
    QString text;
    StyledText expected;
};

class FormattedText : public ::testing::TestWithParam<FormattedCase>
{};

// The cases show two outcomes. When the text has a sentence break and its last sentence holds a
// phrase the rules recognise, in any letter case and even inside a longer word, the result is
// three runs: context, a blank-line separator, then the key sentence with trailing blanks and tabs
// trimmed. Otherwise the whole text is body with metric runs cut out, and empty text still gives
// one empty body run.
TEST_P(FormattedText, SplitsAtTheKeySentenceOrEmphasisesTheFigures)
{
    const FormattedCase &c = GetParam();
    EXPECT_EQ(formattedInsightText(c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    InsightsPage, FormattedText,
    ::testing::Values(
        FormattedCase{"KeySentenceAfterTheLeadIn",
                      "You had 3 sessions. Your best hour is 10:00.",
                      {{"You had 3 sessions.", Style::context},
                       {"\n\n", Style::context},
                       {"Your best hour is 10:00.", Style::keyPhrase}}},
        FormattedCase{"PhraseInsideAWordAnyCase",
                      "Mornings held. Output DROPPED sharply",
                      {{"Mornings held.", Style::context},
                       {"\n\n", Style::context},
                       {"Output DROPPED sharply", Style::keyPhrase}}},
        FormattedCase{
            "OnlyTheLastSentenceIsKey",
            "First. Second. You keep 45 minutes",
            {{"First. Second.", Style::context}, {"\n\n", Style::context}, {"You keep 45 minutes", Style::keyPhrase}}},
        FormattedCase{"TrailingBlanksTrimmed",
                      "Lead. Context-dependent \t",
                      {{"Lead.", Style::context}, {"\n\n", Style::context}, {"Context-dependent", Style::keyPhrase}}},
        FormattedCase{"NoSentenceBreak",
                      "Your best hour is 10:00.",
                      {{"Your best hour is ", Style::body}, {"10:00", Style::metric}, {".", Style::body}}},
        FormattedCase{"NoPhraseInTheLastSentence",
                      "You had 3 out of 5 days. Mornings win 80%",
                      {{"You had ", Style::body},
                       {"3 out of 5", Style::metric},
                       {" days. Mornings win ", Style::body},
                       {"80%", Style::metric}}},
        FormattedCase{"Empty", "", {{"", Style::body}}}),
    test::CaseName());

// Each expected range is a start and a length in UTF-16 units, in order of position. For example,
// "You focused " is 12 units, so "45 minutes" is {12, 10}, and ", " after it puts "80%" at {24,
// 3}.
struct MetricCase
{
    const char *name;
    QString text;
    QList<TextRange> ranges;
};

class Metrics : public ::testing::TestWithParam<MetricCase>
{};

// The overlapping case merges into a single range running from the start of "5 out of 10" at 3 to
// the end of "minutes", so 19 units.
TEST_P(Metrics, FiguresAreFoundAndOverlapsMerge)
{
    const MetricCase &c = GetParam();
    EXPECT_EQ(metricRanges(c.text), c.ranges);
}

INSTANTIATE_TEST_SUITE_P(
    InsightsPage, Metrics,
    ::testing::Values(MetricCase{"MinutesAndPercent", "You focused 45 minutes, 80% of your goal", {{12, 10}, {24, 3}}},
                      MetricCase{"ClockTime", "Started at 9:30", {{11, 4}}},
                      MetricCase{"OutOf", "3 out of 5 sessions", {{0, 10}}},
                      // "5 out of 10" and "10 minutes" overlap: one emphasis over both.
                      MetricCase{"Overlapping", "In 5 out of 10 minutes", {{3, 19}}},
                      MetricCase{"AnyLetterCase", "2 HRS and 3 Mins", {{0, 5}, {10, 6}}},
                      MetricCase{"NothingToEmphasise", "Steady week", {}},
                      // UTF-16 units: the emoji takes two.
                      MetricCase{"AfterAnEmoji", "\U0001F525 90%", {{3, 3}}}),
    test::CaseName());

// Joining the runs must give back the input exactly, so no character is dropped or doubled. This
// covers a surrogate pair, letters outside Latin-1, a merged overlap and a clock time, both with
// and without a sentence split.
TEST(InsightsPageTexts, HighlightedTextKeepsEveryCharacter)
{
    const QString text = QStringLiteral("\U0001F525 In 5 out of 10 minutes, \u05E9\u05DC\u05D5\u05DD 9:30");
    EXPECT_EQ(plainText(highlightedMetricsText(text)), text);
    EXPECT_EQ(plainText(formattedInsightText(text)), text);
}

// The headline is returned as given. In the other three fields, minute counts of an hour or more
// are rewritten: "90 minutes" becomes "1 hour 30 minutes", "60 minutes" becomes "1 hour" and
// "120m" becomes "2h". "45 minutes" and the upper-case "90M" stay as they are. combinedInsightText
// joins the four raw fields with blank lines and rewrites nothing.
TEST(InsightsPageTexts, WeeklyCardsHumanizeAllButTheHeadline)
{
    StructuredInsight insight;
    insight.headline = QStringLiteral("Focus drops after 90 minutes");
    insight.what = QStringLiteral("Focus drops after 90 minutes");
    insight.how = QStringLiteral("45 minutes stays; 120m reads as hours; 90M stays");
    insight.action = QStringLiteral("Stop at 60 minutes");
    const WeeklyCardTexts texts = weeklyCardTexts(insight);
    EXPECT_EQ(texts.headline, QStringLiteral("Focus drops after 90 minutes"));
    EXPECT_EQ(texts.what, QStringLiteral("Focus drops after 1 hour 30 minutes"));
    EXPECT_EQ(texts.how, QStringLiteral("45 minutes stays; 2h reads as hours; 90M stays"));
    EXPECT_EQ(texts.action, QStringLiteral("Stop at 1 hour"));
    EXPECT_EQ(combinedInsightText(insight),
              QStringLiteral("Focus drops after 90 minutes\n\nFocus drops after 90 minutes\n\n45 minutes stays; 120m "
                             "reads as hours; 90M stays\n\nStop at 60 minutes"));
}

// One row holds the two flags and two counts given to insightsPageSections, and the five booleans
// it must return, compared in declaration order.
struct SectionsCase
{
    const char *name;
    bool lookingAhead;
    bool progress;
    int weekly;
    int patterns;
    InsightsPageSections expected;
};

class Sections : public ::testing::TestWithParam<SectionsCase>
{};

TEST_P(Sections, RowsShowUnderTheirConditions)
{
    const SectionsCase &c = GetParam();
    EXPECT_EQ(insightsPageSections(c.lookingAhead, c.progress, c.weekly, c.patterns), c.expected);
}

// Read position by position, the cases show the following. The first flag follows lookingAhead.
// The second follows progress. The third is set only when there are weekly cards. The fourth is
// set only when there is neither looking-ahead text nor weekly cards. The fifth is set when there
// is looking-ahead text or at least one pattern.
INSTANTIATE_TEST_SUITE_P(
    InsightsPage, Sections,
    ::testing::Values(SectionsCase{"Nothing", false, false, 0, 0, {false, false, false, true, false}},
                      SectionsCase{"OnlyWeeklyCards", false, false, 3, 0, {false, false, true, false, false}},
                      SectionsCase{"PatternsAloneShowTheFooter", false, true, 0, 2, {false, true, false, true, true}},
                      SectionsCase{"Everything", true, true, 3, 1, {true, true, true, false, true}},
                      SectionsCase{"LookingAheadAlone", true, false, 0, 0, {true, false, false, false, true}}),
    test::CaseName());

} // namespace
