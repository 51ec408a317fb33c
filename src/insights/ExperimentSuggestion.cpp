/*
 * Picks at most one experiment to suggest from the sessions that started within the last fourteen
 * days. It tries three comparisons in a fixed order and returns the first that holds: a place
 * where its most frequent category runs longer than elsewhere, a category that runs longer at its
 * most frequent place, and a part of the day whose sessions run longer than the rest. Each
 * comparison needs five recent sessions, three for the place, category or part under test, and a
 * mean active duration at least 1.2 times the other side's. The two place comparisons also need
 * two sessions on each side. A dismissal less than an hour old suppresses all three.
 */
#include "insights/ExperimentSuggestion.h"

#include "insights/BannerTerms.h"
#include "insights/InsightMetrics.h"
#include "platform/Clock.h"
#include "platform/Uuid.h"

#include <utility>
#include <vector>

namespace tamlo {

namespace {

// Applies to the sessions inside the window. generateExperimentSuggestion also checks the whole
// history against it before any window is formed.
constexpr int kMinimumRecentSessions = 5;
constexpr int kMinimumSessionsPerKey = 3;
constexpr int kMinimumSessionsPerSide = 2;
// A side counts as longer when its mean is at least 20% above the other's. For example, 60 minutes
// against 50 qualifies because 60 ≥ 60, while 59 against 50 does not.
constexpr double kLongerRatio = 1.2;
constexpr double kDismissPauseSeconds = 3600;

// Counts per key in the order the keys were first met.
template <typename Key> class Tally
{
public:
    // A linear search keeps the keys in first-seen order, which mostFrequent relies on to break
    // ties.
    void add(const Key &key)
    {
        for (auto &[known, count] : m_counts) {
            if (known == key) {
                ++count;
                return;
            }
        }
        m_counts.emplace_back(key, 1);
    }

    // The key with the highest count; a later key wins only with a strictly higher one.
    std::optional<Key> mostFrequent() const
    {
        // Starting from a count of 0 makes an empty tally give nothing. With counts {A: 2, B: 2},
        // the result is A, because B is not strictly higher.
        std::optional<Key> best;
        int bestCount = 0;
        for (const auto &[key, count] : m_counts) {
            if (count > bestCount) {
                best = key;
                bestCount = count;
            }
        }
        return best;
    }

private:
    std::vector<std::pair<Key, int>> m_counts;
};

// A place or category with its sessions' count and their tally by the other key.
template <typename Key, typename Other> struct Stat
{
    Key key;
    int count = 0;
    Tally<Other> others;
};

template <typename Key, typename Other> Stat<Key, Other> &statFor(std::vector<Stat<Key, Other>> &stats, const Key &key)
{
    for (auto &stat : stats) {
        if (stat.key == key)
            return stat;
    }
    // The returned reference points into the vector, and a later push_back may move the elements.
    // Callers therefore finish with one stat before asking for the next key.
    stats.push_back(Stat<Key, Other>{key, 0, {}});
    return stats.back();
}

QList<FocusSession> recentSessions(const QList<FocusSession> &history, const QDateTime &now)
{
    const QDateTime windowStart = fourteenDaysBefore(now);
    QList<FocusSession> recent;
    for (const FocusSession &session : history) {
        // The start is inclusive and there is no upper bound, so sessions stamped after now are
        // kept as well.
        if (session.startTime >= windowStart)
            recent.append(session);
    }
    return recent;
}

ExperimentSuggestion makeSuggestion(QString message, ExperimentSuggestion::ExperimentType type,
                                    std::optional<QString> location, std::optional<AppCategory> category,
                                    const QDateTime &now)
{
    // Each suggestion gets a fresh identifier and is stamped with the now passed in, not with a
    // clock reading.
    return {newUuid(), std::move(message), type, std::move(location), category, now};
}

enum class PartOfDay { morning, afternoon, evening };

PartOfDay partOfDayOf(int hour)
{
    // Hours 6 to 11 are morning and 12 to 16 afternoon. Every other hour, including 0 to 5 and 17
    // to 23, is evening.
    if (hour >= 6 && hour <= 11)
        return PartOfDay::morning;
    if (hour >= 12 && hour <= 16)
        return PartOfDay::afternoon;
    return PartOfDay::evening;
}

QString partName(PartOfDay part)
{
    switch (part) {
    case PartOfDay::morning:
        return QStringLiteral("morning");
    case PartOfDay::afternoon:
        return QStringLiteral("afternoon");
    case PartOfDay::evening:
        // Evening leaves the switch and reaches the shared return below, which also covers any
        // value outside the enum.
        break;
    }
    return QStringLiteral("evening");
}

} // namespace

QString partOfDay(int hour)
{
    return partName(partOfDayOf(hour));
}

std::optional<ExperimentSuggestion> locationExperiment(const QList<FocusSession> &history, const QDateTime &now)
{
    QList<FocusSession> placed;
    for (const FocusSession &session : recentSessions(history, now)) {
        if (session.location) // an empty place text is a place of its own
            placed.append(session);
    }
    // The five-session floor counts only recent sessions that have a place.
    if (placed.size() < kMinimumRecentSessions)
        return std::nullopt;

    std::vector<Stat<QString, AppCategory>> places;
    for (const FocusSession &session : placed) {
        // Places are kept in first-seen order. The loop below returns the first place that
        // qualifies in that order, not the one with the largest gap.
        auto &stat = statFor(places, *session.location);
        ++stat.count;
        if (session.primaryCategory)
            stat.others.add(*session.primaryCategory);
    }

    for (const auto &place : places) {
        if (place.count < kMinimumSessionsPerKey)
            continue;
        // A place whose sessions all lack a category has an empty tally and is skipped, even with
        // three or more sessions.
        const std::optional<AppCategory> category = place.others.mostFrequent();
        if (!category)
            continue;
        std::vector<double> atPlace;
        std::vector<double> elsewhere;
        for (const FocusSession &session : placed) {
            // Only sessions of the place's most frequent category are compared, split between this
            // place and all other places. For example, 3 sessions at A averaging 40 minutes
            // against 2 elsewhere averaging 30 minutes qualifies, because 40 ≥ 36.
            if (session.primaryCategory != category)
                continue;
            (*session.location == place.key ? atPlace : elsewhere).push_back(session.activeDuration);
        }
        if (atPlace.size() < kMinimumSessionsPerSide || elsewhere.size() < kMinimumSessionsPerSide)
            continue;
        if (meanOf(atPlace) >= kLongerRatio * meanOf(elsewhere)) {
            const QString text = categoryText(*category);
            return makeSuggestion(
                QStringLiteral("Last week, your ") + text + QStringLiteral(" sessions were longer at ") + place.key +
                    QStringLiteral(". Try starting your next ") + text + QStringLiteral(" session there?"),
                ExperimentSuggestion::ExperimentType::locationBased, place.key, category, now);
        }
    }
    return std::nullopt;
}

std::optional<ExperimentSuggestion> categoryAtLocationExperiment(const QList<FocusSession> &history,
                                                                 const QDateTime &now)
{
    const QList<FocusSession> recent = recentSessions(history, now);
    // Sessions with no category or no place still count towards this floor, although they are
    // dropped from the tallies below.
    if (recent.size() < kMinimumRecentSessions)
        return std::nullopt;

    std::vector<Stat<AppCategory, QString>> categories;
    for (const FocusSession &session : recent) {
        if (!session.primaryCategory)
            continue;
        // Category stats are kept in first-seen order, and the first category that passes wins.
        auto &stat = statFor(categories, *session.primaryCategory);
        ++stat.count;
        if (session.location)
            stat.others.add(*session.location);
    }

    for (const auto &category : categories) {
        if (category.count < kMinimumSessionsPerKey)
            continue;
        const std::optional<QString> place = category.others.mostFrequent();
        if (!place)
            continue;
        std::vector<double> atPlace;
        std::vector<double> elsewhere;
        for (const FocusSession &session : recent) {
            // Only sessions of this category that have a place enter the comparison. The three
            // sessions counted above may therefore shrink here and fail the two-per-side check.
            if (session.primaryCategory != category.key || !session.location)
                continue;
            (*session.location == *place ? atPlace : elsewhere).push_back(session.activeDuration);
        }
        if (atPlace.size() < kMinimumSessionsPerSide || elsewhere.size() < kMinimumSessionsPerSide)
            continue;
        if (meanOf(atPlace) >= kLongerRatio * meanOf(elsewhere)) {
            return makeSuggestion(QStringLiteral("Your ") + categoryText(category.key) +
                                      QStringLiteral(" sessions tend to last longer at ") + *place +
                                      QStringLiteral(" than at other places."),
                                  ExperimentSuggestion::ExperimentType::activityBased, place, category.key, now);
        }
    }
    return std::nullopt;
}

std::optional<ExperimentSuggestion> timeOfDayExperiment(const QList<FocusSession> &history, const QDateTime &now)
{
    const QList<FocusSession> recent = recentSessions(history, now);
    if (recent.size() < kMinimumRecentSessions)
        return std::nullopt;

    struct TimeStat
    {
        int count = 0;
        double totalDuration = 0;
        Tally<AppCategory> categories;
    };
    constexpr PartOfDay kParts[] = {PartOfDay::morning, PartOfDay::afternoon, PartOfDay::evening};
    // The array is indexed by the enum's underlying value, which runs 0, 1, 2 in the same order as
    // kParts.
    TimeStat stats[std::size(kParts)];
    for (const FocusSession &session : recent) {
        TimeStat &stat = stats[int(partOfDayOf(localHour(session.startTime)))];
        ++stat.count;
        stat.totalDuration += session.activeDuration;
        if (session.primaryCategory)
            stat.categories.add(*session.primaryCategory);
    }

    std::optional<PartOfDay> best;
    double bestMean = 0;
    for (const PartOfDay part : kParts) {
        const TimeStat &stat = stats[int(part)];
        if (stat.count < kMinimumSessionsPerKey)
            continue;
        const double mean = stat.totalDuration / double(stat.count);
        // A strictly greater mean is needed, so on a tie the earlier part wins, in morning,
        // afternoon, evening order. Because bestMean starts at 0, a part whose sessions all last
        // zero seconds is never chosen.
        if (mean > bestMean) {
            best = part;
            bestMean = mean;
        }
    }
    if (!best)
        return std::nullopt;

    // The other side pools both remaining parts regardless of their counts, so a part with fewer
    // than three sessions still enters the comparison. For example, 3 morning sessions averaging
    // 50 minutes against 2 afternoon sessions totalling 80 minutes (mean 40) holds, because 50 ≥
    // 48.
    int otherCount = 0;
    double otherDuration = 0;
    for (const PartOfDay part : kParts) {
        if (part == *best)
            continue;
        otherCount += stats[int(part)].count;
        otherDuration += stats[int(part)].totalDuration;
    }
    // With nothing to compare against, the best part stands on its own.
    if (otherCount > 0 && bestMean < kLongerRatio * otherDuration / double(otherCount))
        return std::nullopt;

    const std::optional<AppCategory> category = stats[int(*best)].categories.mostFrequent();
    // When no session in the best part has a category, the message falls back to "focus" and the
    // suggestion carries no category.
    const QString text = category ? categoryText(*category) : QStringLiteral("focus");
    return makeSuggestion(QStringLiteral("Your longest ") + text + QStringLiteral(" sessions happen in the ") +
                              partName(*best) + QStringLiteral(". Try scheduling more ") + text +
                              QStringLiteral(" work during this time?"),
                          ExperimentSuggestion::ExperimentType::timeBased, std::nullopt, category, now);
}

std::optional<ExperimentSuggestion> generateExperimentSuggestion(const QList<FocusSession> &history,
                                                                 const QDateTime &now,
                                                                 const std::optional<QDateTime> &lastDismissTime)
{
    // A dismissal less than 3600 seconds before now blocks every suggestion; one an hour old or
    // older lets them through.
    if (lastDismissTime && secondsBetween(*lastDismissTime, now) < kDismissPauseSeconds)
        return std::nullopt;
    if (history.size() < kMinimumRecentSessions)
        return std::nullopt;
    // The checks run in priority order: the place comparison, then the category-at-place
    // comparison, then time of day as the last resort.
    if (auto suggestion = locationExperiment(history, now))
        return suggestion;
    if (auto suggestion = categoryAtLocationExperiment(history, now))
        return suggestion;
    return timeOfDayExperiment(history, now);
}

} // namespace tamlo
