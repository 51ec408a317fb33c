/*
 * Sums each application's whole minutes and the number of sessions that list it, using only
 * sessions that have a usage breakdown. It then sorts applications by how often they appear in
 * deep sessions versus other sessions. The approved and rejected lists stay absent.
 */
#include "insights/ComprehensiveInsightData.h"
#include "insights/InsightMetrics.h"

namespace tamlo {

AppPatterns AppPatterns::compute(const QList<FocusSession> &sessions)
{
    IntegerDictionary usage;
    IntegerDictionary appearances;
    IntegerDictionary deepCounts;
    IntegerDictionary otherCounts;

    for (const FocusSession &session : sessions) {
        if (!session.appUsageBreakdown)
            continue;
        const bool deep = isDeepSession(session);
        for (auto it = session.appUsageBreakdown->cbegin(); it != session.appUsageBreakdown->cend(); ++it) {
            usage[it.key()] += wholeMinutes(it.value());
            appearances[it.key()] += 1;
            (deep ? deepCounts : otherCounts)[it.key()] += 1;
        }
    }

    AppPatterns result{usage, appearances, {}, {}, std::nullopt, std::nullopt};
    for (auto it = deepCounts.cbegin(); it != deepCounts.cend(); ++it) {
        // An app counts as leading to deep work only when its deep appearances exceed twice its
        // other ones. For example, 5 deep against 2 other qualifies, 4 against 2 does not, and an
        // app seen only in deep sessions always qualifies.
        if (it.value() > 2 * otherCounts.value(it.key(), 0))
            result.appsLeadingToDeepWork.append(it.key());
    }
    for (auto it = otherCounts.cbegin(); it != otherCounts.cend(); ++it) {
        // An app needs strictly more other appearances than deep ones, so an app seen equally
        // often on both sides lands in neither list.
        if (it.value() > deepCounts.value(it.key(), 0))
            result.appsEndingDeepSessions.append(it.key());
    }
    return result;
}

} // namespace tamlo
