/*
 * Checks the weekly insight metrics block end to end. A fixed session history is split into the
 * last week and the full history, each metric group is computed, and the result is encoded with
 * toJson and parsed back before its keys and numbers are compared. The fixture test places a
 * summer-time change and a midnight crossing into hourly and daily buckets. The other tests cover
 * an empty week, optional members that appear only when set, and the InsightEncodingError raised
 * for any non-finite number. Every test fixes the clock at endOfMarch, so the week window does not
 * move.
 */
#include "insights/ComprehensiveInsightData.h"

#include "FakeClock.h"
#include "ScopedTimeZone.h"
#include "insights/InsightSessions.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamlo;
using test::insightSession;
using test::localTime;
using test::withApps;

namespace {

// The metrics block as the weekly generator assembles it: the week's sessions for
// every member but the trends, which pick their two weeks from the whole history.
ComprehensiveInsightData assemble(const QList<FocusSession> &history, const AppPreferences &preferences,
                                  const Clock &clock)
{
    QList<FocusSession> week;
    // The cutoff is 604800 seconds, seven days, before the fake clock. From 31 March 12:00 this
    // leaves the 20 March session outside the week, so it reaches only the trends.
    const QDateTime weekStart = clock.now().addSecs(-604800);
    for (const FocusSession &s : history) {
        if (s.startTime >= weekStart)
            week.append(s);
    }
    // Argument order follows the aggregate's members. The std::nullopt leaves userContext empty,
    // which is why the fixture's wire form has no userContext key.
    return {TimePatterns::compute(week, preferences),
            AppPatterns::compute(week),
            SessionQuality::compute(week),
            BehavioralPatterns::compute(week),
            WeeklyTrends::compute(history, clock),
            std::nullopt,
            LocationPatterns::compute(week)};
}

// Encodes and parses back, so the checks see the wire form.
QJsonObject wireForm(const ComprehensiveInsightData &data)
{
    // The data goes through compact text and back, so a value that only survives in memory, such
    // as a non-finite double, cannot pass the checks unnoticed.
    const QByteArray text = QJsonDocument(data.toJson()).toJson(QJsonDocument::Compact);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    return document.object();
}

// Builds the expected JSON from name and number pairs. Every number is stored as a double, and
// whole values like 91 compare equal to the integral numbers in the wire form.
QJsonObject object(std::initializer_list<std::pair<const char *, double>> members)
{
    QJsonObject result;
    for (const auto &[key, value] : members)
        result.insert(QLatin1String(key), value);
    return result;
}

// A set of member names makes the key checks ignore order while still catching extra or absent
// keys.
QSet<QString> keys(const QJsonObject &o)
{
    const QStringList list = o.keys();
    return {list.cbegin(), list.cend()};
}

// Collects an array's strings into a set, so order and duplicates in the array do not affect the
// comparison.
QSet<QString> strings(const QJsonValue &array)
{
    QSet<QString> result;
    for (const QJsonValue &v : array.toArray())
        result.insert(v.toString());
    return result;
}

// Tuesday 31 March 2026, 12:00 local time; in Berlin summer time began on Sunday the 29th.
QDateTime endOfMarch()
{
    return localTime(2026, 3, 31, 12, 0);
}

QList<FocusSession> fixtureHistory()
{
    // Last week, for the trends only: deep2, 50 of 50 minutes, deep after 10: 30 + 20 + 20 + 5 = 75.
    FocusSession lastWeek = insightSession(localTime(2026, 3, 20, 14, 0), 3000, FocusLevel::deep2, 600);

    // Wednesday 9:00, deep3, 95 of 100 minutes, deep after 4: score 100.
    FocusSession wednesday = withApps(insightSession(localTime(2026, 3, 25, 9, 0), 5700, FocusLevel::deep3, 240, 6000),
                                      {{QStringLiteral("Xcode"), 4200}, {QStringLiteral("Safari"), 1500}});
    wednesday.primaryCategory = AppCategory::coding;
    // Only the final category is set, and the checks count this session under home.
    wednesday.finalCategory = QStringLiteral("home");

    // Sunday 1:30 across the start of summer time: one real hour, ending 3:30.
    // deep2, 60 minutes, deep after 10: 30 + 25 + 20 + 5 = 80.
    FocusSession sunday = withApps(insightSession(localTime(2026, 3, 29, 1, 30), 3600, FocusLevel::deep2, 600),
                                   {{QStringLiteral("Notion"), 3600}});
    // Only a free-text location is set, with no category field. The checks count this session
    // under coffee_shop, so the category is derived from the place text.
    sunday.location = QStringLiteral("Starbucks Reserve");

    // Monday 23:30 across midnight, deep1, 75 minutes, deep after 20: 20 + 25 + 20 + 5 = 70.
    FocusSession monday = insightSession(localTime(2026, 3, 30, 23, 30), 4500, FocusLevel::deep1, 1200);
    monday.primaryApp = QStringLiteral("Terminal");
    // The override is spelled "Home" but is counted under the lower-case home category, together
    // with Wednesday.
    monday.userCategoryOverride = QStringLiteral("Home");

    // Tuesday 8:00, abandoned warm-up of 899 s in 900: 0 + 0 + 20 + 0 = 20.
    FocusSession tuesday =
        withApps(insightSession(localTime(2026, 3, 31, 8, 0), 899, FocusLevel::warmUp, std::nullopt, 900),
                 {{QStringLiteral("YouTube"), 899}});
    // A detected "cafe" joins Sunday under coffee_shop, giving that category two sessions.
    tuesday.detectedCategory = QStringLiteral("cafe");

    return {lastWeek, wednesday, sunday, monday, tuesday};
}

// The keys are lower case while sessions name "Xcode", "Notion" and "YouTube". Hour 9 scoring 35
// of 60 minutes and hour 8 scoring 0 show that the match ignores case.
const AppPreferences kPreferences{{QStringLiteral("xcode"), 1},
                                  {QStringLiteral("notion"), 1},
                                  {QStringLiteral("terminal"), 1},
                                  {QStringLiteral("youtube"), -1}};

} // namespace

TEST(ComprehensiveInsightData, FixtureWeekInItsWireForm)
{
    // The hour and weekday buckets and the missing 2:00 hour depend on the local zone. The guard
    // holds that zone only for this test's lifetime.
    const test::ScopedTimeZone berlin;
    const test::FakeClock clock(endOfMarch());
    const QJsonObject data = wireForm(assemble(fixtureHistory(), kPreferences, clock));

    EXPECT_EQ(keys(data), (QSet<QString>{"timePatterns", "appPatterns", "sessionQuality", "behavioralPatterns",
                                         "weeklyTrends", "locationPatterns"}));

    const QJsonObject time = data["timePatterns"].toObject();
    // 5700 + 3600 + 4500 + 899 = 14699 seconds is 244.98 minutes, truncated to 244. Last week's
    // session is outside the window.
    EXPECT_EQ(time["totalWeekMinutes"], 244); // 14699 s
    // Deep minutes are active time minus time to deep: Wednesday (5700 − 240) / 60 = 91, Sunday
    // (3600 − 600) / 60 = 50, Monday (4500 − 1200) / 60 = 55. Tuesday's warm-up has no deep time,
    // so it has no entry.
    EXPECT_EQ(time["deepWorkByDay"].toObject(), object({{"Wednesday", 91}, {"Sunday", 50}, {"Monday", 55}}));
    EXPECT_EQ(time["avgSessionLengthByDay"].toObject(),
              object({{"Wednesday", 95}, {"Sunday", 60}, {"Monday", 75}, {"Tuesday", 14}}));
    EXPECT_EQ(time["timeToDeepByDay"].toObject(), object({{"Wednesday", 4}, {"Sunday", 10}, {"Monday", 20}}));
    // Safari 9:00-9:25 then Xcode 9:25-10:35; Notion 1:30-2:00 and 3:00-3:30 (2:00 does
    // not exist that night); Terminal until midnight only; YouTube 14 whole minutes.
    EXPECT_EQ(time["hourlyActiveMinutes"].toObject(),
              object({{"1", 30}, {"3", 30}, {"8", 14}, {"9", 60}, {"10", 35}, {"23", 30}}));
    const QJsonObject scores = time["hourlyFocusScores"].toObject();
    EXPECT_EQ(keys(scores), (QSet<QString>{"1", "3", "8", "9", "10", "23"}));
    // Hour 9 holds 25 Safari minutes, which have no preference, and 35 Xcode minutes: 35 of 60
    // gives about 58.3.
    EXPECT_DOUBLE_EQ(scores["9"].toDouble(), 35.0 / 60 * 100);
    EXPECT_EQ(scores["8"], 0);
    EXPECT_EQ(scores["1"], 100);
    EXPECT_EQ(scores["23"], 100);

    const QJsonObject apps = data["appPatterns"].toObject();
    EXPECT_EQ(keys(apps),
              (QSet<QString>{"usageMinutes", "contextSwitches", "appsLeadingToDeepWork", "appsEndingDeepSessions"}));
    EXPECT_EQ(apps["usageMinutes"].toObject(),
              object({{"Safari", 25}, {"Xcode", 70}, {"Notion", 60}, {"YouTube", 14}}));
    // Each app counts one switch, including the session's first app.
    EXPECT_EQ(apps["contextSwitches"].toObject(), object({{"Safari", 1}, {"Xcode", 1}, {"Notion", 1}, {"YouTube", 1}}));
    EXPECT_EQ(strings(apps["appsLeadingToDeepWork"]), (QSet<QString>{"Safari", "Xcode", "Notion"}));
    EXPECT_EQ(strings(apps["appsEndingDeepSessions"]), (QSet<QString>{"YouTube"}));

    const QJsonObject quality = data["sessionQuality"].toObject();
    EXPECT_EQ(quality["focusScoreByDay"].toObject(),
              object({{"Wednesday", 100}, {"Sunday", 80}, {"Monday", 70}, {"Tuesday", 20}}));
    EXPECT_EQ(quality["deepSessionsByTimeRange"].toObject(), object({{"morning", 2}}));
    EXPECT_EQ(quality["abandonedSessions"], 1);
    // Only the four sessions inside the window count, so one abandonment out of four gives the
    // 0.25 rate.
    EXPECT_EQ(quality["totalSessions"], 4);
    EXPECT_EQ(quality["abandonmentRate"], 0.25);
    // The average abandonment time is in minutes: the single abandoned session's 899 seconds
    // divided by 60.
    EXPECT_DOUBLE_EQ(quality["avgAbandonmentTime"].toDouble(), 899.0 / 60);

    const QJsonObject behaviour = data["behavioralPatterns"].toObject();
    // Only Wednesday changes app, from Safari to Xcode. That one switch is spread over 14699
    // active seconds, about 4.08 hours.
    EXPECT_DOUBLE_EQ(behaviour["avgContextSwitchesPerHour"].toDouble(), 1 / (14699.0 / 3600));
    EXPECT_EQ(behaviour["longestDeepSession"], 95);
    // Deep sessions are measured by active minutes: Wednesday 95, Monday 75, Sunday 60. Tuesday's
    // warm-up is not a deep session.
    EXPECT_EQ(behaviour["shortestDeepSession"], 60);
    EXPECT_EQ(behaviour["mostProductiveDay"], QStringLiteral("Wednesday"));
    // Sunday's 50 deep minutes are the fewest. Tuesday, with none, is not picked.
    EXPECT_EQ(behaviour["leastProductiveDay"], QStringLiteral("Sunday"));
    // Hour 9 is the peak although hours 1, 3, 10 and 23 score 100 against its 58; it does have the
    // most active minutes, 60.
    EXPECT_EQ(behaviour["peakFocusHour"], 9);
    EXPECT_EQ(behaviour["worstFocusHour"], 8);

    const QJsonObject trends = data["weeklyTrends"].toObject();
    // 67.5 is the mean of this week's scores 100, 80, 70 and 20. 75 is last week's single score.
    EXPECT_DOUBLE_EQ(trends["weekOverWeekFocusChange"].toDouble(), (67.5 - 75) / 75 * 100);
    // 141 is Wednesday's 91 plus Sunday's 50 deep minutes; Monday's 55 is not among them. 40 is
    // last week's (3000 − 600) / 60.
    EXPECT_EQ(trends["weekOverWeekDeepTimeChange"], 141 - 40);
    EXPECT_EQ(trends["patternsDetected"], QJsonArray());

    const QJsonObject places = data["locationPatterns"].toObject();
    EXPECT_EQ(places["categoriesCount"], 2);
    // All four sessions in the window carry some place information, either a category or a text.
    EXPECT_EQ(places["sessionsWithLocationCount"], 4);
    EXPECT_EQ(places["bestCategory"], QStringLiteral("home"));
    EXPECT_EQ(places["worstCategory"], QStringLiteral("coffee_shop"));
    const QJsonObject byCategory = places["byCategory"].toObject();
    // Home holds Wednesday and Monday: deep 91 + 55 = 146, average 73, time to deep (4 + 20) / 2 =
    // 12, active (95 + 75) / 2 = 85.
    EXPECT_EQ(byCategory["home"].toObject(), object({{"sessionCount", 2},
                                                     {"deepSessionCount", 2},
                                                     {"totalDeepMinutes", 146},
                                                     {"avgDeepMinutes", 73},
                                                     {"successRate", 1},
                                                     {"avgTimeToDeepMinutes", 12},
                                                     {"avgActiveMinutes", 85}}));
    // Coffee_shop holds Sunday and Tuesday. Only Sunday reaches deep work, so success is 0.5 and
    // time to deep is Sunday's 10 alone. Active time is (3600 + 899) / 2 seconds, 37.49 minutes,
    // which becomes 37.
    EXPECT_EQ(byCategory["coffee_shop"].toObject(), object({{"sessionCount", 2},
                                                            {"deepSessionCount", 1},
                                                            {"totalDeepMinutes", 50},
                                                            {"avgDeepMinutes", 25},
                                                            {"successRate", 0.5},
                                                            {"avgTimeToDeepMinutes", 10},
                                                            {"avgActiveMinutes", 37}}));
}

TEST(ComprehensiveInsightData, EmptyWeekWritesEveryRequiredKey)
{
    const test::FakeClock clock(endOfMarch());
    const QJsonObject data = wireForm(assemble({}, {}, clock));

    // No place record at all: the key is left out, not written as null.
    EXPECT_EQ(keys(data),
              (QSet<QString>{"timePatterns", "appPatterns", "sessionQuality", "behavioralPatterns", "weeklyTrends"}));
    const QJsonObject time = data["timePatterns"].toObject();
    EXPECT_EQ(keys(time), (QSet<QString>{"totalWeekMinutes", "deepWorkByDay", "avgSessionLengthByDay",
                                         "timeToDeepByDay", "hourlyFocusScores", "hourlyActiveMinutes"}));
    for (const char *key :
         {"deepWorkByDay", "avgSessionLengthByDay", "timeToDeepByDay", "hourlyFocusScores", "hourlyActiveMinutes"})
        EXPECT_EQ(time[QLatin1String(key)], QJsonObject()) << key;

    const QJsonObject apps = data["appPatterns"].toObject();
    EXPECT_EQ(apps["usageMinutes"], QJsonObject());
    EXPECT_EQ(apps["contextSwitches"], QJsonObject());
    EXPECT_EQ(apps["appsLeadingToDeepWork"], QJsonArray());
    EXPECT_EQ(apps["appsEndingDeepSessions"], QJsonArray());
    EXPECT_FALSE(apps.contains("userApprovedApps") || apps.contains("userRejectedApps"));

    const QJsonObject quality = data["sessionQuality"].toObject();
    EXPECT_EQ(keys(quality), (QSet<QString>{"focusScoreByDay", "deepSessionsByTimeRange", "abandonedSessions",
                                            "totalSessions", "abandonmentRate", "avgAbandonmentTime"}));
    EXPECT_EQ(quality["focusScoreByDay"], QJsonObject());
    EXPECT_EQ(quality["abandonmentRate"], 0);

    const QJsonObject behaviour = data["behavioralPatterns"].toObject();
    EXPECT_EQ(keys(behaviour).size(), 7);
    // With no days to rank, the day fields fall back to the text "Unknown".
    EXPECT_EQ(behaviour["mostProductiveDay"], QStringLiteral("Unknown"));
    EXPECT_EQ(behaviour["peakFocusHour"], 9);
    // With no hours at all, peak and worst fall back to 9 and 15.
    EXPECT_EQ(behaviour["worstFocusHour"], 15);

    EXPECT_EQ(data["weeklyTrends"].toObject(), (QJsonObject{{"weekOverWeekFocusChange", 0},
                                                            {"weekOverWeekDeepTimeChange", 0},
                                                            {"patternsDetected", QJsonArray()}}));
}

TEST(ComprehensiveInsightData, OptionalMembersAppearOnlyWithAValue)
{
    const test::FakeClock clock(endOfMarch());
    ComprehensiveInsightData data = assemble({}, {}, clock);
    // The location value has one category and counts, but both trailing members are empty. The
    // wire form then lacks bestCategory and worstCategory.
    data.locationPatterns = LocationPatterns{{{QStringLiteral("home"), LocationCategoryStats{}}}, 1, 1, {}, {}};
    data.appPatterns.userApprovedApps = QStringList{QStringLiteral("Xcode")};
    // Only workStyle is given, and the three absent members produce no keys at all.
    data.userContext = UserContext{QStringLiteral("deep"), std::nullopt, std::nullopt, std::nullopt};

    const QJsonObject wire = wireForm(data);
    EXPECT_EQ(keys(wire["locationPatterns"].toObject()),
              (QSet<QString>{"byCategory", "categoriesCount", "sessionsWithLocationCount"}));
    EXPECT_EQ(wire["appPatterns"]["userApprovedApps"], QJsonArray{QStringLiteral("Xcode")});
    EXPECT_FALSE(wire["appPatterns"].toObject().contains("userRejectedApps"));
    EXPECT_EQ(wire["userContext"].toObject(), (QJsonObject{{"workStyle", "deep"}}));
}

TEST(ComprehensiveInsightData, NumberThatIsNotFiniteFailsTheEncoding)
{
    const test::FakeClock clock(endOfMarch());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Each entry puts one NaN or infinity into a different group, nested maps included. This shows
    // the encoder checks every numeric member, not just the top-level fields.
    const std::function<void(ComprehensiveInsightData &)> spoilers[] = {
        [&](ComprehensiveInsightData &d) { d.timePatterns.hourlyFocusScores.insert(QStringLiteral("9"), nan); },
        [&](ComprehensiveInsightData &d) {
            d.sessionQuality.focusScoreByDay.insert(QStringLiteral("Monday"), infinity);
        },
        [&](ComprehensiveInsightData &d) { d.sessionQuality.avgAbandonmentTime = nan; },
        [&](ComprehensiveInsightData &d) { d.behavioralPatterns.avgContextSwitchesPerHour = -infinity; },
        [&](ComprehensiveInsightData &d) { d.weeklyTrends.weekOverWeekFocusChange = nan; },
        [&](ComprehensiveInsightData &d) {
            LocationCategoryStats stats;
            stats.avgTimeToDeepMinutes = nan;
            d.locationPatterns = LocationPatterns{{{QStringLiteral("home"), stats}}, 1, 1, {}, {}};
        },
    };
    for (const auto &spoil : spoilers) {
        // A fresh block for each spoiler keeps exactly one bad number in play, so each throw is
        // caused by that value alone.
        ComprehensiveInsightData data = assemble({}, {}, clock);
        spoil(data);
        EXPECT_THROW(data.toJson(), InsightEncodingError);
    }
}
