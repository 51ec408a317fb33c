/*
 * Groups sessions by insight location category and summarises each group. A session's place text
 * is the first present one of four optional fields, mapped through
 * insightLocationCategoryFromPlaceCategory; sessions with no category are left out. Each
 * category's stats come from statsOf. The best and worst categories are chosen by success rate
 * among categories with at least two sessions.
 */
#include "insights/ComprehensiveInsightData.h"
#include "insights/InsightLocationCategory.h"
#include "insights/InsightMetrics.h"

namespace tamlo {

namespace {

constexpr qint64 kSessionsToRank = 2;

// The first of finalCategory, userCategoryOverride, detectedCategory and location
// that is present; an empty text counts as present.
std::optional<QString> placeText(const FocusSession &session)
{
    // The order sets precedence: the final category wins over the user override, which wins over
    // the detected category and then the raw location. A present but empty text still stops the
    // search.
    for (const auto *text :
         {&session.finalCategory, &session.userCategoryOverride, &session.detectedCategory, &session.location}) {
        if (*text)
            return *text;
    }
    return std::nullopt;
}

LocationCategoryStats statsOf(const QList<const FocusSession *> &group)
{
    const qint64 n = group.size();
    LocationCategoryStats stats;
    stats.sessionCount = n;
    double deepSum = 0;
    double activeSum = 0;
    double timeToDeepSum = 0;
    for (const FocusSession *session : group) {
        deepSum += deepSeconds(*session);
        activeSum += session->activeDuration;
        if (session->timeToDeep1) {
            stats.deepSessionCount += 1;
            timeToDeepSum += *session->timeToDeep1;
        }
    }
    stats.totalDeepMinutes = wholeMinutes(deepSum);
    // Integer division of an already truncated total; for example, 125 minutes over 2 sessions
    // gives 62. n is at least 1, because groups only hold sessions that were appended.
    stats.avgDeepMinutes = stats.totalDeepMinutes / n;
    // A session counts as a success when it reached deep1 at all, whatever its maximum level.
    stats.successRate = double(stats.deepSessionCount) / double(n);
    stats.avgTimeToDeepMinutes =
        stats.deepSessionCount == 0 ? 0 : timeToDeepSum / double(stats.deepSessionCount) / 60.0;
    stats.avgActiveMinutes = wholeMinutes(activeSum) / n;
    return stats;
}

} // namespace

std::optional<LocationPatterns> LocationPatterns::compute(const QList<FocusSession> &sessions)
{
    QMap<QString, QList<const FocusSession *>> groups;
    for (const FocusSession &session : sessions) {
        if (const auto category = insightLocationCategoryFromPlaceCategory(placeText(session)))
            groups[rawValue(*category)].append(&session);
    }
    if (groups.isEmpty())
        return std::nullopt;

    LocationPatterns result;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        result.byCategory.insert(it.key(), statsOf(it.value()));
        result.sessionsWithLocationCount += it.value().size();
    }
    result.categoriesCount = groups.size();

    std::optional<double> bestRate;
    std::optional<double> worstRate;
    for (auto it = result.byCategory.cbegin(); it != result.byCategory.cend(); ++it) {
        if (it->sessionCount < kSessionsToRank)
            continue;
        // The strict comparisons keep the earlier iterated category on ties. When only one
        // category qualifies, it is both best and worst; when none does, both stay unset.
        if (!bestRate || it->successRate > *bestRate) {
            bestRate = it->successRate;
            result.bestCategory = it.key();
        }
        if (!worstRate || it->successRate < *worstRate) {
            worstRate = it->successRate;
            result.worstCategory = it.key();
        }
    }
    return result;
}

} // namespace tamlo
