/*
 * Tests the pure statistics behind the AI insight data: behaviour patterns from sessions,
 * week-over-week trends against a fixed clock, the mapping of free place text to insight place
 * groups, and per-place statistics with their best and worst category. Sessions come from
 * `insightSession`, whose third and fourth arguments set the deepest level reached and the time to
 * deep1. Most tests are tables of cases whose expected numbers are traced in the comments.
 */
#include "insights/ComprehensiveInsightData.h"
#include "insights/InsightLocationCategory.h"
#include "insights/InsightMetrics.h"
#include "location/LocationCategory.h"

#include "FakeClock.h"
#include "insights/InsightSessions.h"

#include <gtest/gtest.h>

using namespace tamlo;
using test::insightSession;
using test::localTime;
using test::withApps;

namespace {

// The clock's "now" for the trend tests; the weekly windows are measured back from it.
const QDateTime kNow = localTime(2026, 3, 31, 12, 0);

FocusSession at(const QDateTime &start, double active, FocusLevel level, std::optional<double> timeToDeep1 = {})
{
    return insightSession(start, active, level, timeToDeep1);
}

// Every placed session starts on 30 March at 9:00. It reaches deep1 only when a time to deep1 is
// given, and otherwise peaks at warm-up.
FocusSession atPlace(const QString &place, double active, std::optional<double> timeToDeep1)
{
    FocusSession s =
        at(localTime(2026, 3, 30, 9, 0), active, timeToDeep1 ? FocusLevel::deep1 : FocusLevel::warmUp, timeToDeep1);
    s.finalCategory = place;
    return s;
}

} // namespace

TEST(BehavioralPatterns, EmptyListGivesTheFixedDefaults)
{
    // With no sessions, the days are "Unknown" and the hours fall back to 9 and 15 rather than
    // being left empty.
    const BehavioralPatterns behaviour = BehavioralPatterns::compute({});
    EXPECT_EQ(behaviour.avgContextSwitchesPerHour, 0);
    EXPECT_EQ(behaviour.longestDeepSession, 0);
    EXPECT_EQ(behaviour.shortestDeepSession, 0);
    EXPECT_EQ(behaviour.mostProductiveDay, QStringLiteral("Unknown"));
    EXPECT_EQ(behaviour.leastProductiveDay, QStringLiteral("Unknown"));
    EXPECT_EQ(behaviour.peakFocusHour, 9);
    EXPECT_EQ(behaviour.worstFocusHour, 15);
}

TEST(BehavioralPatterns, SwitchesPerActiveHour)
{
    const QDateTime nine = localTime(2026, 3, 30, 9, 0);
    const QList<FocusSession> sessions{
        withApps(at(nine, 1800, FocusLevel::warmUp),
                 {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 1}, {QStringLiteral("C"), 1}}),
        withApps(at(nine, 1800, FocusLevel::warmUp), {{QStringLiteral("A"), 1}}),
    };
    // A session with n apps counts n − 1 switches. Here 2 + 0 switches over 1800 + 1800 active
    // seconds gives 2 per hour.
    EXPECT_DOUBLE_EQ(BehavioralPatterns::compute(sessions).avgContextSwitchesPerHour, 2);

    // An empty breakdown adds no switch but its active time still counts.
    QList<FocusSession> withEmpty = sessions;
    withEmpty.append(withApps(at(nine, 3600, FocusLevel::warmUp), {}));
    // The empty breakdown counts 0 switches, not −1, and its 3600 s doubles the hours: 2 switches
    // over 2 hours gives 1.
    EXPECT_DOUBLE_EQ(BehavioralPatterns::compute(withEmpty).avgContextSwitchesPerHour, 1);
}

TEST(BehavioralPatterns, DeepLengthsDaysAndHours)
{
    const QList<FocusSession> sessions{
        at(localTime(2026, 3, 30, 9, 0), 3599, FocusLevel::deep2, 599),   // Monday, 59 long, 50 deep
        at(localTime(2026, 3, 31, 14, 0), 7200, FocusLevel::deep3, 1200), // Tuesday, 120 long, 100 deep
        at(localTime(2026, 3, 31, 8, 0), 600, FocusLevel::deep1, 60),     // not deep
        at(localTime(2026, 4, 1, 9, 0), 1000, FocusLevel::deep2, 2000),   // Wednesday, 0 deep minutes
    };
    const BehavioralPatterns behaviour = BehavioralPatterns::compute(sessions);
    // Only deep2 and deeper sessions count, by their length in whole minutes: Tuesday's 7200 s
    // gives 120.
    EXPECT_EQ(behaviour.longestDeepSession, 120);
    // Wednesday's 1000 s is 16.67 minutes, truncated to 16. It still counts as deep although it
    // has 0 deep minutes, since its time to deep1 exceeds its length.
    EXPECT_EQ(behaviour.shortestDeepSession, 16);
    // Days are ranked by deep minutes: Tuesday has 100 and Wednesday has 0.
    EXPECT_EQ(behaviour.mostProductiveDay, QStringLiteral("Tuesday"));
    EXPECT_EQ(behaviour.leastProductiveDay, QStringLiteral("Wednesday"));
    // The deep1 session at 8:00 ranks the hours even though it counts for no deep length or day.
    EXPECT_EQ(behaviour.peakFocusHour, 14);
    EXPECT_EQ(behaviour.worstFocusHour, 8);

    // Sessions that never went deeper than deep1 still rank the hours.
    const BehavioralPatterns shallow =
        BehavioralPatterns::compute({at(localTime(2026, 3, 30, 10, 0), 5400, FocusLevel::deep1, 60),
                                     at(localTime(2026, 3, 30, 22, 0), 300, FocusLevel::warmUp)});
    // Without a deep2 session, both days stay "Unknown", yet the deep1 and warm-up sessions still
    // give the peak and worst hours.
    EXPECT_EQ(shallow.longestDeepSession, 0);
    EXPECT_EQ(shallow.mostProductiveDay, QStringLiteral("Unknown"));
    EXPECT_EQ(shallow.leastProductiveDay, QStringLiteral("Unknown"));
    EXPECT_EQ(shallow.peakFocusHour, 10);
    EXPECT_EQ(shallow.worstFocusHour, 22);
}

TEST(WeeklyTrends, WeekBoundariesAreInclusiveAtTheStart)
{
    const test::FakeClock clock(kNow);
    // 604800 s is one week and 1209600 s is two.
    const QDateTime weekAgo = kNow.addSecs(-604800);
    const QDateTime twoWeeksAgo = kNow.addSecs(-1209600);
    // A deep3 session of 95 minutes scores 40 + 30 + 20 + 10 = 100 and has 91 deep minutes.
    const auto scored = [](const QDateTime &start) { return at(start, 5700, FocusLevel::deep3, 240); };

    struct Case
    {
        const char *what;
        QList<FocusSession> sessions;
        double focusChange;
        qint64 deepChange;
    };
    // A start exactly one week back counts as this week and one exactly two weeks back as last
    // week. Anything older counts for neither, and a future start counts as this week. With only
    // last week, the score change is −100 %; with no last week, it is 0.
    const Case cases[] = {
        {"exactly a week ago is this week", {scored(weekAgo)}, 0, 91},
        {"exactly two weeks ago is last week", {scored(twoWeeksAgo)}, -100, -91},
        {"a second earlier is neither", {scored(twoWeeksAgo.addSecs(-1))}, 0, 0},
        {"a session in the future is this week", {scored(kNow.addSecs(3600))}, 0, 91},
    };
    for (const Case &c : cases) {
        const WeeklyTrends trends = WeeklyTrends::compute(c.sessions, clock);
        EXPECT_DOUBLE_EQ(trends.weekOverWeekFocusChange, c.focusChange) << c.what;
        EXPECT_EQ(trends.weekOverWeekDeepTimeChange, c.deepChange) << c.what;
        EXPECT_TRUE(trends.patternsDetected.isEmpty()) << c.what;
    }
}

TEST(WeeklyTrends, ChangesOfScoreAndDeepTime)
{
    const test::FakeClock clock(kNow);
    const QDateTime thisWeek = kNow.addDays(-2);
    const QDateTime lastWeek = kNow.addDays(-10);
    // deep1 without time to deep, all of the wall time active: 20 + length + 20.
    const auto score60 = [](const QDateTime &start) { return at(start, 1800, FocusLevel::deep1); };
    const auto score50 = [](const QDateTime &start) { return at(start, 900, FocusLevel::deep1); };
    // deep2 with the given deep minutes after 100 s.
    const auto deep = [](const QDateTime &start, double deepMinutes) {
        return at(start, deepMinutes * 60 + 100, FocusLevel::deep2, 100);
    };

    struct Case
    {
        const char *what;
        QList<FocusSession> sessions;
        double focusChange;
        qint64 deepChange;
    };
    // The score change is (this mean − last mean) / last mean × 100: 60 against 50 gives 20. The
    // deep change is the difference in whole deep minutes.
    const Case cases[] = {
        {"mean 60 against 50", {score60(thisWeek), score50(lastWeek)}, 20, 0},
        {"no sessions last week", {score60(thisWeek), deep(thisWeek, 10)}, 0, 10},
        {"no sessions this week", {score50(lastWeek), score60(lastWeek)}, -100, 0},
        // Scores 90 against 90 and 85.
        {"125 deep minutes against 200",
         {deep(thisWeek, 125), deep(lastWeek, 120), deep(lastWeek, 80)},
         (90 - 87.5) / 87.5 * 100,
         -75},
        // 1.5 + 1.5 deep minutes: the sum is truncated once.
        {"whole minutes of the week's sum", {deep(thisWeek, 1.5), deep(thisWeek, 1.5)}, 0, 3},
        {"deep1 time is not deep time", {at(thisWeek, 3600, FocusLevel::deep1, 60)}, 0, 0},
    };
    // No case here finds a detected pattern, so only the two changes are checked.
    for (const Case &c : cases) {
        const WeeklyTrends trends = WeeklyTrends::compute(c.sessions, clock);
        EXPECT_DOUBLE_EQ(trends.weekOverWeekFocusChange, c.focusChange) << c.what;
        EXPECT_EQ(trends.weekOverWeekDeepTimeChange, c.deepChange) << c.what;
    }
}

TEST(InsightLocationCategory, PlaceTextsToCategories)
{
    using C = InsightLocationCategory;
    struct Case
    {
        std::optional<QString> text;
        std::optional<C> category;
    };
    const auto text = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
    // Matching ignores case and surrounding spaces and tabs, and treats "Café" like "cafe". Some
    // brand names map to their group. For texts that name two groups, the table fixes the winner:
    // "WeWork office" is office and "my homeoffice" is home. Empty, blank and "unknown" texts give
    // no group, and any other text gives other.
    const Case cases[] = {
        {text("Home"), C::home},
        {text("  \tHome \t"), C::home},
        {text("home"), C::home},
        {text("Caf\u00e9"), C::coffeeShop},
        {text("cafe"), C::coffeeShop},
        {text("coffee_shop"), C::coffeeShop},
        {text("Starbucks Reserve Roastery"), C::coffeeShop},
        {text("Peet's"), C::coffeeShop},
        {text("Cowork"), C::coworking},
        {text("coworking"), C::coworking},
        {text("WeWork Potsdamer Platz"), C::coworking},
        {text("Regus Mitte"), C::coworking},
        {text("Company HQ"), C::office},
        {text("Work"), C::office},
        {text("WeWork office"), C::office},
        {text("Office"), C::office},
        {text("City Library"), C::library},
        {text("my homeoffice"), C::home},
        {text("Hotel"), C::other},
        {text("school"), C::other},
        {text("other"), C::other},
        {text("Tiergarten"), C::other},
        {text(""), std::nullopt},
        {text("   "), std::nullopt},
        {text("Unknown"), std::nullopt},
        {text(" unknown\t"), std::nullopt},
        {std::nullopt, std::nullopt},
        // Line breaks are not trimmed, so the text is no longer a bare "unknown".
        {text("unknown\n"), C::other},
    };
    for (const Case &c : cases) {
        const std::string label = c.text ? c.text->toStdString() : "(absent)";
        EXPECT_EQ(insightLocationCategoryFromPlaceCategory(c.text), c.category) << label;
    }
}

TEST(InsightLocationCategory, EveryPlaceCategoryHasItsGroup)
{
    using C = InsightLocationCategory;
    const std::pair<LocationCategory, C> groups[] = {
        {LocationCategory::home, C::home},        {LocationCategory::cafe, C::coffeeShop},
        {LocationCategory::cowork, C::coworking}, {LocationCategory::office, C::office},
        {LocationCategory::library, C::library},  {LocationCategory::hotel, C::other},
        {LocationCategory::school, C::other},     {LocationCategory::other, C::other},
    };
    // Fails as soon as a place category is added without a row here, so every category keeps a
    // checked group.
    ASSERT_EQ(std::size(groups), kAllLocationCategories.size());
    for (const auto &[place, group] : groups) {
        // Both the stored raw value and the display name of each category must map to the same
        // group.
        EXPECT_EQ(insightLocationCategoryFromPlaceCategory(rawValue(place)), group) << rawValue(place).toStdString();
        EXPECT_EQ(insightLocationCategoryFromPlaceCategory(displayName(place)), group)
            << displayName(place).toStdString();
    }
}

TEST(LocationPatterns, NoRecognisedPlaceGivesNone)
{
    FocusSession blank = atPlace(QStringLiteral(""), 600, std::nullopt);
    blank.detectedCategory = QStringLiteral("home"); // finalCategory comes first, even when empty
    // A finalCategory of "unknown" also wins over the session's location, leaving the session
    // unplaced.
    FocusSession unknown = atPlace(QStringLiteral("unknown"), 600, std::nullopt);
    unknown.location = QStringLiteral("Home");
    EXPECT_FALSE(LocationPatterns::compute({}));
    // The idle session has no place field at all. With no session placed, the result is absent,
    // not an empty map.
    EXPECT_FALSE(LocationPatterns::compute({blank, unknown, at(kNow, 600, FocusLevel::idle)}));
}

TEST(LocationPatterns, PlaceTextComesFromTheFirstPresentField)
{
    FocusSession byOverride = at(kNow, 600, FocusLevel::idle);
    byOverride.userCategoryOverride = QStringLiteral("library");
    byOverride.detectedCategory = QStringLiteral("home");
    FocusSession byDetection = at(kNow, 600, FocusLevel::idle);
    byDetection.detectedCategory = QStringLiteral("cowork");
    byDetection.location = QStringLiteral("Home");
    FocusSession byLocation = at(kNow, 600, FocusLevel::idle);
    byLocation.location = QStringLiteral("Home Sweet Home");

    // Fields are read in the order user override, then detected category, then location. So the
    // first session is library, the second coworking, and the third's "Home Sweet Home" is home.
    const auto places = LocationPatterns::compute({byOverride, byDetection, byLocation});
    ASSERT_TRUE(places);
    EXPECT_EQ(places->byCategory.keys(),
              (QStringList{QStringLiteral("coworking"), QStringLiteral("home"), QStringLiteral("library")}));
}

TEST(LocationPatterns, ThreeSessionsAtHome)
{
    const QList<FocusSession> sessions{
        atPlace(QStringLiteral("home"), 3000, 1200), // 1800 deep seconds
        atPlace(QStringLiteral("Home"), 3600, 900),  // 2700 deep seconds
        atPlace(QStringLiteral("home"), 600, std::nullopt),
    };
    const auto places = LocationPatterns::compute(sessions);
    ASSERT_TRUE(places);
    ASSERT_EQ(places->byCategory.keys(), QStringList{QStringLiteral("home")});
    // "Home" and "home" fall into one group.
    const LocationCategoryStats home = places->byCategory.value(QStringLiteral("home"));
    EXPECT_EQ(home.sessionCount, 3);
    EXPECT_EQ(home.deepSessionCount, 2);
    // Deep minutes are active time minus time to deep1, for sessions that reached deep1: (1800 +
    // 2700) s = 75 min.
    EXPECT_EQ(home.totalDeepMinutes, 75);
    // The average deep time is taken over all three sessions, including the one that never reached
    // deep1: 75 / 3 = 25.
    EXPECT_EQ(home.avgDeepMinutes, 25);
    EXPECT_DOUBLE_EQ(home.successRate, 2.0 / 3);
    // The time to deep1 is averaged only over the two sessions that reached it: (1200 + 900) / 2 =
    // 1050 s = 17.5 min.
    EXPECT_DOUBLE_EQ(home.avgTimeToDeepMinutes, 17.5);
    // (3000 + 3600 + 600) / 3 = 2400 s = 40 min.
    EXPECT_EQ(home.avgActiveMinutes, 40);
    EXPECT_EQ(places->categoriesCount, 1);
    EXPECT_EQ(places->sessionsWithLocationCount, 3);
    // A lone category with at least two sessions is both the best and the worst.
    EXPECT_EQ(places->bestCategory, QStringLiteral("home"));
    EXPECT_EQ(places->worstCategory, QStringLiteral("home"));
}

TEST(LocationPatterns, BestAndWorstAmongCategoriesWithTwoSessions)
{
    QList<FocusSession> sessions;
    const auto add = [&](const char *place, int reached, int total) {
        for (int i = 0; i < total; ++i)
            sessions.append(
                atPlace(QLatin1String(place), 1800, i < reached ? std::optional<double>(60) : std::nullopt));
    };
    // Office reaches deep1 in 1 of 2 sessions, library in 4 of 5, and cafe in its only session.
    add("office", 1, 2);
    add("library", 4, 5);
    add("cafe", 1, 1);
    const auto places = LocationPatterns::compute(sessions);
    ASSERT_TRUE(places);
    EXPECT_EQ(places->categoriesCount, 3);
    EXPECT_EQ(places->sessionsWithLocationCount, 8);
    // The cafe, with one session, is left out of the ranking even though every one of its sessions
    // reached deep.
    EXPECT_EQ(places->bestCategory, QStringLiteral("library"));
    EXPECT_EQ(places->worstCategory, QStringLiteral("office"));

    // A single session gives a result with counts but no best or worst category.
    const auto single = LocationPatterns::compute({atPlace(QStringLiteral("cafe"), 600, 60)});
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->bestCategory);
    EXPECT_FALSE(single->worstCategory);
}
