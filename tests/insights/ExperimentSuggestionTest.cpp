/*
 * Tests the choice of one experiment suggestion from recent focus sessions, relative to a fixed
 * evening time and an optional last dismissal. generateExperimentSuggestion needs five recent
 * sessions and an hour since any dismissal, and it tries the place-based experiment first. The
 * single experiments are also tested directly: each suggests something only when its best place or
 * part of the day averages at least 1.2 times the comparison, and the tests probe that limit at
 * exactly 1.2 and just below it. partOfDay's hour boundaries are tested as well.
 */
#include "insights/ExperimentSuggestion.h"

#include "FakeClock.h"
#include "insights/BannerSessions.h"

#include <gtest/gtest.h>

using namespace tamlo;
using test::bannerSession;
using test::localTime;
using Type = ExperimentSuggestion::ExperimentType;

namespace {

// Friday 20 March at 22:00 serves as now. daysAgo places sessions at 10:00 on earlier days, so
// every session is already over.
const QDateTime kEvening = localTime(2026, 3, 20, 22);
const QString kLibraryPlace = QStringLiteral("Library");

// A session on the given day before now, at the given local hour.
FocusSession daysAgo(int days, double seconds, std::optional<QString> place = std::nullopt,
                     std::optional<AppCategory> category = std::nullopt, int hour = 10)
{
    return bannerSession(localTime(2026, 3, 20, hour).addDays(-days), seconds, std::move(place), category);
}

QString messageOf(const std::optional<ExperimentSuggestion> &suggestion)
{
    // A placeholder text lets a missing suggestion show up readably in a failed message
    // comparison.
    return suggestion ? suggestion->message : QStringLiteral("<none>");
}

// Three sessions at the place (two coding, one writing) and two coding sessions elsewhere.
QList<FocusSession> placeHistory(const QString &place, double atPlace, double elsewhere)
{
    // Library's coding average is atPlace seconds against elsewhere seconds at other places. The
    // single writing session is too rare for writing to become the compared category.
    return {daysAgo(1, atPlace, place, AppCategory::coding), daysAgo(2, atPlace, place, AppCategory::coding),
            daysAgo(3, 1000, place, AppCategory::writing),
            daysAgo(4, elsewhere, QStringLiteral("Home"), AppCategory::coding),
            daysAgo(5, elsewhere, QStringLiteral("Café"), AppCategory::coding)};
}

} // namespace

TEST(ExperimentSuggestion, NeedsFiveRecentSessions)
{
    QList<FocusSession> four;
    for (int day = 1; day <= 4; ++day)
        four.append(daysAgo(day, 3600, kLibraryPlace, AppCategory::coding));
    EXPECT_FALSE(generateExperimentSuggestion(four, kEvening, std::nullopt));

    QList<FocusSession> old;
    for (int i = 0; i < 5; ++i)
        old.append(daysAgo(15, 3600 + i, kLibraryPlace, AppCategory::coding));
    // Five sessions are not enough when they all lie 15 days back, so age is checked as well as
    // count.
    EXPECT_FALSE(generateExperimentSuggestion(old, kEvening, std::nullopt));
}

TEST(ExperimentSuggestion, WaitsAnHourAfterADismissal)
{
    QList<FocusSession> history;
    for (int day = 1; day <= 5; ++day)
        history.append(daysAgo(day, 1800));
    // A dismissal 3599 seconds ago still blocks a suggestion; 3600 seconds, a full hour, no longer
    // does. No dismissal at all never blocks.
    EXPECT_FALSE(generateExperimentSuggestion(history, kEvening, addSeconds(kEvening, -3599)));
    EXPECT_TRUE(generateExperimentSuggestion(history, kEvening, addSeconds(kEvening, -3600)));
    EXPECT_TRUE(generateExperimentSuggestion(history, kEvening, std::nullopt));
}

TEST(ExperimentSuggestion, PlaceBasedNeedsTheActivityToRunLongerThere)
{
    const std::optional<ExperimentSuggestion> suggestion =
        locationExperiment(placeHistory(kLibraryPlace, 3600, 3000), kEvening);
    // 3600 / 3000 is exactly 1.2, so the ratio limit is inclusive.
    ASSERT_TRUE(suggestion) << "exactly 1.2 times";
    EXPECT_EQ(suggestion->message, QStringLiteral("Last week, your coding sessions were longer at Library. Try "
                                                  "starting your next coding session there?"));
    EXPECT_EQ(suggestion->suggestionType, Type::locationBased);
    EXPECT_EQ(suggestion->location, kLibraryPlace);
    EXPECT_EQ(suggestion->category, AppCategory::coding);
    EXPECT_EQ(suggestion->timestamp, kEvening);
    // The overall generator picks the place experiment even though the same history could support
    // others.
    EXPECT_FALSE(suggestion->id.isNull());
    EXPECT_EQ(
        generateExperimentSuggestion(placeHistory(kLibraryPlace, 3600, 3000), kEvening, std::nullopt)->suggestionType,
        Type::locationBased)
        << "tried first";

    // 3600 / 3001 falls just below 1.2, so no place suggestion is made.
    EXPECT_FALSE(locationExperiment(placeHistory(kLibraryPlace, 3600, 3001), kEvening));
}

TEST(ExperimentSuggestion, AnEmptyPlaceTextIsAPlaceOfItsOwn)
{
    const std::optional<ExperimentSuggestion> suggestion =
        locationExperiment(placeHistory(QString(), 3600, 3000), kEvening);
    ASSERT_TRUE(suggestion);
    // The empty text comes back as the suggestion's location, so it is treated as a present place
    // rather than as no place.
    EXPECT_EQ(suggestion->location, QString());
}

TEST(ExperimentSuggestion, ActivityBasedComparesItsMostFrequentPlace)
{
    const auto history = [](double elsewhere) {
        // Library holds two of the four research sessions, making it research's most frequent
        // place. The uncategorised 600-second session without a place stays out of the research
        // comparison.
        return QList<FocusSession>{daysAgo(1, 3600, kLibraryPlace, AppCategory::research),
                                   daysAgo(2, 3600, kLibraryPlace, AppCategory::research),
                                   daysAgo(3, elsewhere, QStringLiteral("Home"), AppCategory::research),
                                   daysAgo(4, elsewhere, QStringLiteral("Café"), AppCategory::research),
                                   daysAgo(5, 600)};
    };
    const std::optional<ExperimentSuggestion> suggestion = categoryAtLocationExperiment(history(3000), kEvening);
    ASSERT_TRUE(suggestion);
    EXPECT_EQ(suggestion->message,
              QStringLiteral("Your research sessions tend to last longer at Library than at other places."));
    EXPECT_EQ(suggestion->suggestionType, Type::activityBased);
    EXPECT_EQ(suggestion->location, kLibraryPlace);
    EXPECT_EQ(suggestion->category, AppCategory::research);

    EXPECT_FALSE(categoryAtLocationExperiment(history(3001), kEvening));
}

TEST(ExperimentSuggestion, PartsOfTheDay)
{
    // The table's edges show the ranges: hours 6–11 are morning, 12–16 afternoon, and 17 through
    // 5, including 0, evening.
    const std::pair<int, const char *> hours[] = {
        {5, "evening"},    {6, "morning"},  {11, "morning"}, {12, "afternoon"},
        {16, "afternoon"}, {17, "evening"}, {23, "evening"}, {0, "evening"},
    };
    for (const auto &[hour, part] : hours) {
        EXPECT_EQ(partOfDay(hour), QString::fromUtf8(part)) << hour;
        // All sessions in one part: nothing to compare with, so it is suggested.
        QList<FocusSession> history;
        for (int day = 1; day <= 5; ++day)
            history.append(daysAgo(day, 1800, std::nullopt, std::nullopt, hour));
        EXPECT_EQ(messageOf(timeOfDayExperiment(history, kEvening)),
                  QStringLiteral("Your longest focus sessions happen in the %1. Try scheduling more focus work during "
                                 "this time?")
                      .arg(QString::fromUtf8(part)))
            << hour;
    }
}

TEST(ExperimentSuggestion, TimeBasedNeedsTheBestPartToRunLonger)
{
    const auto history = [](double evening) {
        // The morning has three sessions, two of them writing, so writing is named although coding
        // also appears there. 3600 against 3000 evening seconds is exactly 1.2, and 3001 falls
        // short.
        return QList<FocusSession>{daysAgo(1, 3600, std::nullopt, AppCategory::writing, 9),
                                   daysAgo(2, 3600, std::nullopt, AppCategory::writing, 9),
                                   daysAgo(3, 3600, std::nullopt, AppCategory::coding, 9),
                                   daysAgo(1, evening, std::nullopt, AppCategory::coding, 20),
                                   daysAgo(2, evening, std::nullopt, AppCategory::coding, 20)};
    };
    const std::optional<ExperimentSuggestion> suggestion = timeOfDayExperiment(history(3000), kEvening);
    ASSERT_TRUE(suggestion);
    EXPECT_EQ(suggestion->message, QStringLiteral("Your longest writing sessions happen in the morning. Try "
                                                  "scheduling more writing work during this time?"));
    EXPECT_EQ(suggestion->suggestionType, Type::timeBased);
    EXPECT_FALSE(suggestion->location);
    EXPECT_EQ(suggestion->category, AppCategory::writing);

    EXPECT_FALSE(timeOfDayExperiment(history(3001), kEvening));
}

TEST(ExperimentSuggestion, APartWhoseSessionsLastedNothingIsNeverBest)
{
    QList<FocusSession> history;
    for (int day = 1; day <= 5; ++day)
        history.append(daysAgo(day, 0));
    // With every session lasting 0 seconds, no part can be best, and the overall generator finds
    // nothing to suggest either.
    EXPECT_FALSE(timeOfDayExperiment(history, kEvening));
    EXPECT_FALSE(generateExperimentSuggestion(history, kEvening, std::nullopt));
}
