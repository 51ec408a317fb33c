/*
 * Turns the metrics record and each of its parts into JSON objects keyed by field name. Integers,
 * texts and lists are copied as they are. Every decimal, whether standing alone or inside a
 * dictionary, passes through one check that throws InsightEncodingError, naming the field, when
 * the value is not finite. The record's toJson calls each part's toJson, so a single bad decimal
 * anywhere fails the whole record. Optional parts and optional lists are written only when
 * present.
 */
#include "insights/ComprehensiveInsightData.h"

#include "platform/Json.h"

#include <QJsonArray>

#include <cmath>

namespace tamlo {

namespace {

// A decimal as a JSON number; the wire form has no NaN or infinity, so those fail
// the whole record instead of turning into null.
QJsonValue decimal(double value, const QString &field)
{
    if (!std::isfinite(value))
        throw InsightEncodingError(QStringLiteral("\"%1\" is not a finite number").arg(field));
    return value;
}

// Integer values need no check and go in unchanged, one key per dictionary entry.
QJsonObject integers(const IntegerDictionary &dictionary)
{
    QJsonObject object;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QJsonObject decimals(const DecimalDictionary &dictionary, const QString &field)
{
    QJsonObject object;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        object.insert(it.key(), decimal(it.value(), field + QLatin1Char('.') + it.key()));
    return object;
}

// An absent list leaves its key out entirely, while a present but empty list is written as [].
void putOptionalList(QJsonObject &object, const QString &key, const std::optional<QStringList> &list)
{
    if (list)
        object.insert(key, QJsonArray::fromStringList(*list));
}

} // namespace

// runtime_error keeps the text as a UTF-8 std::string, and message() decodes it back the same way.
InsightEncodingError::InsightEncodingError(const QString &message)
    : std::runtime_error(message.toStdString())
{}

QJsonObject TimePatterns::toJson() const
{
    return {
        {QStringLiteral("totalWeekMinutes"), totalWeekMinutes},
        {QStringLiteral("deepWorkByDay"), integers(deepWorkByDay)},
        {QStringLiteral("avgSessionLengthByDay"), integers(avgSessionLengthByDay)},
        {QStringLiteral("timeToDeepByDay"), integers(timeToDeepByDay)},
        {QStringLiteral("hourlyFocusScores"), decimals(hourlyFocusScores, QStringLiteral("hourlyFocusScores"))},
        {QStringLiteral("hourlyActiveMinutes"), integers(hourlyActiveMinutes)},
    };
}

QJsonObject AppPatterns::toJson() const
{
    QJsonObject object{
        {QStringLiteral("usageMinutes"), integers(usageMinutes)},
        {QStringLiteral("contextSwitches"), integers(contextSwitches)},
        {QStringLiteral("appsLeadingToDeepWork"), QJsonArray::fromStringList(appsLeadingToDeepWork)},
        {QStringLiteral("appsEndingDeepSessions"), QJsonArray::fromStringList(appsEndingDeepSessions)},
    };
    // The two preference lists follow the four fixed keys and appear only when set.
    putOptionalList(object, QStringLiteral("userApprovedApps"), userApprovedApps);
    putOptionalList(object, QStringLiteral("userRejectedApps"), userRejectedApps);
    return object;
}

QJsonObject SessionQuality::toJson() const
{
    return {
        {QStringLiteral("focusScoreByDay"), decimals(focusScoreByDay, QStringLiteral("focusScoreByDay"))},
        {QStringLiteral("deepSessionsByTimeRange"), integers(deepSessionsByTimeRange)},
        {QStringLiteral("abandonedSessions"), abandonedSessions},
        {QStringLiteral("totalSessions"), totalSessions},
        {QStringLiteral("abandonmentRate"), decimal(abandonmentRate, QStringLiteral("abandonmentRate"))},
        {QStringLiteral("avgAbandonmentTime"), decimal(avgAbandonmentTime, QStringLiteral("avgAbandonmentTime"))},
    };
}

QJsonObject BehavioralPatterns::toJson() const
{
    // Only the switch rate is a decimal here; the session lengths, day names and hours are written
    // unchecked.
    return {
        {QStringLiteral("avgContextSwitchesPerHour"),
         decimal(avgContextSwitchesPerHour, QStringLiteral("avgContextSwitchesPerHour"))},
        {QStringLiteral("longestDeepSession"), longestDeepSession},
        {QStringLiteral("shortestDeepSession"), shortestDeepSession},
        {QStringLiteral("mostProductiveDay"), mostProductiveDay},
        {QStringLiteral("leastProductiveDay"), leastProductiveDay},
        {QStringLiteral("peakFocusHour"), peakFocusHour},
        {QStringLiteral("worstFocusHour"), worstFocusHour},
    };
}

QJsonObject WeeklyTrends::toJson() const
{
    return {
        {QStringLiteral("weekOverWeekFocusChange"),
         decimal(weekOverWeekFocusChange, QStringLiteral("weekOverWeekFocusChange"))},
        {QStringLiteral("weekOverWeekDeepTimeChange"), weekOverWeekDeepTimeChange},
        {QStringLiteral("patternsDetected"), QJsonArray::fromStringList(patternsDetected)},
    };
}

QJsonObject UserContext::toJson() const
{
    QJsonObject object;
    // Each of the four texts is written only when present, so a context with none of them becomes
    // {}.
    json::putOptional(object, QStringLiteral("workStyle"), workStyle);
    json::putOptional(object, QStringLiteral("focusGoal"), focusGoal);
    json::putOptional(object, QStringLiteral("typicalWorkHours"), typicalWorkHours);
    json::putOptional(object, QStringLiteral("meetingFrequency"), meetingFrequency);
    return object;
}

QJsonObject LocationCategoryStats::toJson() const
{
    return {
        {QStringLiteral("sessionCount"), sessionCount},
        {QStringLiteral("deepSessionCount"), deepSessionCount},
        {QStringLiteral("totalDeepMinutes"), totalDeepMinutes},
        {QStringLiteral("avgDeepMinutes"), avgDeepMinutes},
        {QStringLiteral("successRate"), decimal(successRate, QStringLiteral("successRate"))},
        {QStringLiteral("avgTimeToDeepMinutes"), decimal(avgTimeToDeepMinutes, QStringLiteral("avgTimeToDeepMinutes"))},
        {QStringLiteral("avgActiveMinutes"), avgActiveMinutes},
    };
}

QJsonObject LocationPatterns::toJson() const
{
    QJsonObject categories;
    // Each category's stats are nested under the category's stored text. An empty byCategory still
    // writes "byCategory": {}.
    for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it)
        categories.insert(it.key(), it->toJson());
    QJsonObject object{
        {QStringLiteral("byCategory"), categories},
        {QStringLiteral("categoriesCount"), categoriesCount},
        {QStringLiteral("sessionsWithLocationCount"), sessionsWithLocationCount},
    };
    // Best and worst are left out when absent, for example when no category reached two sessions.
    json::putOptional(object, QStringLiteral("bestCategory"), bestCategory);
    json::putOptional(object, QStringLiteral("worstCategory"), worstCategory);
    return object;
}

QJsonObject ComprehensiveInsightData::toJson() const
{
    QJsonObject object{
        {QStringLiteral("timePatterns"), timePatterns.toJson()},
        {QStringLiteral("appPatterns"), appPatterns.toJson()},
        {QStringLiteral("sessionQuality"), sessionQuality.toJson()},
        {QStringLiteral("behavioralPatterns"), behavioralPatterns.toJson()},
        {QStringLiteral("weeklyTrends"), weeklyTrends.toJson()},
    };
    // The five fixed parts are always written even when all their dictionaries are empty; only
    // these two optional parts can be missing.
    if (userContext)
        object.insert(QStringLiteral("userContext"), userContext->toJson());
    if (locationPatterns)
        object.insert(QStringLiteral("locationPatterns"), locationPatterns->toJson());
    return object;
}

} // namespace tamlo
