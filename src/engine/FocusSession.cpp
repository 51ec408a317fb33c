/*
 * Converts a focus session to and from JSON and derives its summaries. These are a quality label,
 * a dominant category, the top application per category and the three largest usage shares.
 * Decoding throws json::DecodeError where a present value is invalid. Missing breakTime and
 * breakCount become 0. The per-key category comes from usageKeyCategory. It joins a key's own
 * category with the primary category when the key is the primary application. topApp leaves out
 * keys that look like system processes.
 */
#include "engine/FocusSession.h"

#include "platform/Json.h"
#include "platform/Uuid.h"
#include "tracking/DomainCategories.h"

#include <QJsonValue>

#include <algorithm>
#include <array>
#include <limits>

namespace tamlo {

namespace {

namespace key {
// These names are both written by toJson and read by fromJson, so data stored under an old name is
// not found after a rename.
const QString id = QStringLiteral("id");
const QString startTime = QStringLiteral("startTime");
const QString endTime = QStringLiteral("endTime");
const QString activeDuration = QStringLiteral("activeDuration");
const QString timeToDeep1 = QStringLiteral("timeToDeep1");
const QString maxLevel = QStringLiteral("maxLevel");
const QString primaryCategory = QStringLiteral("primaryCategory");
const QString primaryApp = QStringLiteral("primaryApp");
const QString appUsageBreakdown = QStringLiteral("appUsageBreakdown");
const QString location = QStringLiteral("location");
const QString wasFragmented = QStringLiteral("wasFragmented");
const QString breakTime = QStringLiteral("breakTime");
const QString breakCount = QStringLiteral("breakCount");
const QString detectedPlaceId = QStringLiteral("detectedPlaceId");
const QString detectedPlaceName = QStringLiteral("detectedPlaceName");
const QString detectedAddress = QStringLiteral("detectedAddress");
const QString detectedLat = QStringLiteral("detectedLat");
const QString detectedLng = QStringLiteral("detectedLng");
const QString detectedCategory = QStringLiteral("detectedCategory");
const QString userPlaceIdOverride = QStringLiteral("userPlaceIdOverride");
const QString userPlaceNameOverride = QStringLiteral("userPlaceNameOverride");
const QString userCategoryOverride = QStringLiteral("userCategoryOverride");
const QString finalPlaceId = QStringLiteral("finalPlaceId");
const QString finalPlaceName = QStringLiteral("finalPlaceName");
const QString finalCategory = QStringLiteral("finalCategory");
const QString finalLat = QStringLiteral("finalLat");
const QString finalLng = QStringLiteral("finalLng");
const QString finalAddress = QStringLiteral("finalAddress");
const QString lastSyncedAt = QStringLiteral("lastSyncedAt");
} // namespace key

FocusLevel decodeLevel(const QJsonObject &o)
{
    // An integer outside 0 to 4 is rejected instead of being cast to a level the enum does not
    // name.
    const auto level = focusLevelFromRawValue(json::requiredInteger(o, key::maxLevel));
    if (!level)
        throw json::DecodeError(QStringLiteral("\"maxLevel\": not a focus level"));
    return *level;
}

std::optional<AppCategory> decodeCategory(const QJsonObject &o)
{
    // A missing category is allowed and stays empty; text that is present but names no category
    // throws.
    const auto text = json::optionalString(o, key::primaryCategory);
    if (!text)
        return std::nullopt;
    const auto category = appCategoryFromRawValue(*text);
    if (!category)
        throw json::DecodeError(QStringLiteral("\"primaryCategory\": not a category"));
    return category;
}

std::optional<QMap<QString, double>> decodeBreakdown(const QJsonObject &o)
{
    const auto object = json::optionalObject(o, key::appUsageBreakdown);
    if (!object)
        return std::nullopt;
    QMap<QString, double> breakdown;
    for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
        // Every value must be a JSON number; one bad entry rejects the whole session. An empty
        // object decodes to an empty map, not to nothing.
        if (!it.value().isDouble())
            throw json::DecodeError(QStringLiteral("\"appUsageBreakdown\": seconds are not a number"));
        breakdown.insert(it.key(), it.value().toDouble());
    }
    return breakdown;
}

int decodeBreakCount(const QJsonObject &o)
{
    // A missing count is 0. The 64-bit value is range-checked before it is narrowed to int, so it
    // cannot wrap.
    const qint64 count = json::optionalInteger(o, key::breakCount).value_or(0);
    if (count < std::numeric_limits<int>::min() || count > std::numeric_limits<int>::max())
        throw json::DecodeError(QStringLiteral("\"breakCount\": out of range"));
    return int(count);
}

void putDate(QJsonObject &o, const QString &name, const std::optional<QDateTime> &moment)
{
    // An empty moment leaves the key out rather than writing null.
    if (moment)
        o.insert(name, json::date1970(*moment));
}

} // namespace

bool isSystemProcess(const QString &name)
{
    // Matches by substring on the lowercased name, so "Dock" and "mdworker_shared" both count as
    // system processes.
    static const QStringList systemProcesses = {
        QStringLiteral("loginwindow"),  QStringLiteral("systemuiserver"), QStringLiteral("notificationcenter"),
        QStringLiteral("windowserver"), QStringLiteral("dock"),           QStringLiteral("spotlight"),
        QStringLiteral("mds"),          QStringLiteral("mdworker"),
    };
    const QString lower = name.toLower();
    return std::any_of(systemProcesses.cbegin(), systemProcesses.cend(),
                       [&](const QString &process) { return lower.contains(process); });
}

QJsonObject FocusSession::toJson() const
{
    QJsonObject o;
    // Dates go out through json::date1970 and come back through the Date1970 readers, so both
    // directions share one form.
    o.insert(key::id, uuidString(id));
    o.insert(key::startTime, json::date1970(startTime));
    o.insert(key::endTime, json::date1970(endTime));
    o.insert(key::activeDuration, activeDuration);
    json::putOptional(o, key::timeToDeep1, timeToDeep1);
    // Stored as the raw integer that decodeLevel reads back.
    o.insert(key::maxLevel, rawValue(maxLevel));
    // An empty primary category writes no key, which decodeCategory reads back as empty.
    if (primaryCategory)
        o.insert(key::primaryCategory, tamlo::toJson(*primaryCategory));
    json::putOptional(o, key::primaryApp, primaryApp);
    // A present but empty map is still written as an empty object, which keeps it apart from no
    // breakdown on reading.
    if (appUsageBreakdown) {
        QJsonObject breakdown;
        for (auto it = appUsageBreakdown->constBegin(); it != appUsageBreakdown->constEnd(); ++it)
            breakdown.insert(it.key(), it.value());
        o.insert(key::appUsageBreakdown, breakdown);
    }
    json::putOptional(o, key::location, location);
    // wasFragmented, breakTime and breakCount are always written, but on reading only
    // wasFragmented is required.
    o.insert(key::wasFragmented, wasFragmented);
    o.insert(key::breakTime, breakTime);
    o.insert(key::breakCount, breakCount);
    json::putOptional(o, key::detectedPlaceId, detectedPlaceId);
    json::putOptional(o, key::detectedPlaceName, detectedPlaceName);
    json::putOptional(o, key::detectedAddress, detectedAddress);
    json::putOptional(o, key::detectedLat, detectedLat);
    json::putOptional(o, key::detectedLng, detectedLng);
    json::putOptional(o, key::detectedCategory, detectedCategory);
    json::putOptional(o, key::userPlaceIdOverride, userPlaceIdOverride);
    json::putOptional(o, key::userPlaceNameOverride, userPlaceNameOverride);
    json::putOptional(o, key::userCategoryOverride, userCategoryOverride);
    json::putOptional(o, key::finalPlaceId, finalPlaceId);
    json::putOptional(o, key::finalPlaceName, finalPlaceName);
    json::putOptional(o, key::finalCategory, finalCategory);
    json::putOptional(o, key::finalLat, finalLat);
    json::putOptional(o, key::finalLng, finalLng);
    json::putOptional(o, key::finalAddress, finalAddress);
    putDate(o, key::lastSyncedAt, lastSyncedAt);
    return o;
}

FocusSession FocusSession::fromJson(const QJsonObject &o)
{
    // The braces fill members in declaration order, so a field added to FocusSession needs its
    // decoder at the same position here. decodeLevel, decodeCategory, decodeBreakdown and
    // decodeBreakCount throw on bad values, which ends the whole decode.
    return FocusSession{
        json::requiredUuid(o, key::id),
        json::requiredDate1970(o, key::startTime),
        json::requiredDate1970(o, key::endTime),
        json::requiredDouble(o, key::activeDuration),
        json::optionalDouble(o, key::timeToDeep1),
        decodeLevel(o),
        decodeCategory(o),
        json::optionalString(o, key::primaryApp),
        decodeBreakdown(o),
        json::optionalString(o, key::location),
        json::requiredBool(o, key::wasFragmented),
        json::optionalDouble(o, key::breakTime).value_or(0),
        decodeBreakCount(o),
        json::optionalString(o, key::detectedPlaceId),
        json::optionalString(o, key::detectedPlaceName),
        json::optionalString(o, key::detectedAddress),
        json::optionalDouble(o, key::detectedLat),
        json::optionalDouble(o, key::detectedLng),
        json::optionalString(o, key::detectedCategory),
        json::optionalString(o, key::userPlaceIdOverride),
        json::optionalString(o, key::userPlaceNameOverride),
        json::optionalString(o, key::userCategoryOverride),
        json::optionalString(o, key::finalPlaceId),
        json::optionalString(o, key::finalPlaceName),
        json::optionalString(o, key::finalCategory),
        json::optionalDouble(o, key::finalLat),
        json::optionalDouble(o, key::finalLng),
        json::optionalString(o, key::finalAddress),
        json::optionalDate1970(o, key::lastSyncedAt),
    };
}

QString FocusSession::qualityLabel() const
{
    // Checked from the deepest level down. deep3 is Peak even when fragmented, and deep2 splits on
    // fragmentation. Below that, fragmentation wins over having reached deep1; an unfragmented
    // session with timeToDeep1 is Good.
    if (maxLevel == FocusLevel::deep3)
        return QStringLiteral("Peak");
    if (maxLevel == FocusLevel::deep2)
        return wasFragmented ? QStringLiteral("Fragmented") : QStringLiteral("Focused");
    if (wasFragmented)
        return QStringLiteral("Fragmented");
    if (timeToDeep1)
        return QStringLiteral("Good");
    return QStringLiteral("Warm Up");
}

std::optional<AppCategory> FocusSession::categoryInFront(const QString &key) const
{
    // Only the primary application's key gets the session's primary category. With no primaryApp
    // the comparison is false and nothing is returned.
    return primaryApp == key ? primaryCategory : std::nullopt;
}

AppCategory FocusSession::usageKeyCategory(const QString &key) const
{
    // The per-key category for dominantCategory and topApp both comes from here, so the two group
    // keys the same way.
    return categoryOrInFront(categorizeUsageKey(key), categoryInFront(key));
}

std::optional<AppCategory> FocusSession::dominantCategory() const
{
    // With no breakdown or an empty one, the stored primary category is the answer.
    if (!appUsageBreakdown || appUsageBreakdown->isEmpty())
        return primaryCategory;

    // Ten slots indexed by the category's numeric value. An empty slot means no key fell in that
    // category, which differs from a total of 0.
    std::array<std::optional<double>, 10> totals;
    double sum = 0;
    for (auto it = appUsageBreakdown->constBegin(); it != appUsageBreakdown->constEnd(); ++it) {
        auto &total = totals[std::size_t(usageKeyCategory(it.key()))];
        total = total.value_or(0) + it.value();
        sum += it.value();
    }
    // A zero, negative or NaN sum falls back to the primary category.
    if (!(sum > 0))
        return primaryCategory;

    // The largest total among the categories that pass the filter; ties go to the
    // earlier category.
    const auto largest = [&](auto keep) {
        std::optional<AppCategory> best;
        // Walking the categories in order and replacing only on a strictly larger total gives ties
        // to the earlier category.
        for (const AppCategory category : allAppCategories()) {
            const auto &total = totals[std::size_t(category)];
            if (!total || !keep(category, *total))
                continue;
            if (!best || *total > *totals[std::size_t(*best)])
                best = category;
        }
        return best;
    };
    // The first pass skips "other" and any category under 5% of all seconds. With 100 s as "other"
    // 70, one category 26 and another 4, the 4 is dropped and the 26 wins over "other".
    if (const auto kept = largest(
            [&](AppCategory category, double total) { return category != AppCategory::other && total >= 0.05 * sum; }))
        return kept;
    // When no category passes the filter, the largest total of all wins, "other" included.
    return largest([](AppCategory, double) { return true; });
}

std::optional<QString> FocusSession::topApp(AppCategory category) const
{
    if (!appUsageBreakdown)
        return std::nullopt;
    // Keeps the key with the most seconds among the category's non-system keys. QMap iterates in
    // key order and only a strictly larger value replaces the best, so ties go to the
    // alphabetically first key.
    std::optional<QString> best;
    double bestSeconds = 0;
    for (auto it = appUsageBreakdown->constBegin(); it != appUsageBreakdown->constEnd(); ++it) {
        if (isSystemProcess(it.key()) || usageKeyCategory(it.key()) != category)
            continue;
        // !best admits the first matching key whatever its seconds, 0 or negative included.
        if (!best || it.value() > bestSeconds) {
            best = it.key();
            bestSeconds = it.value();
        }
    }
    return best;
}

std::vector<AppShare> FocusSession::topApps() const
{
    if (!appUsageBreakdown || appUsageBreakdown->isEmpty())
        return {};
    // Shares are taken of the sum of all entries, system processes included.
    double sum = 0;
    for (const double seconds : *appUsageBreakdown)
        sum += seconds;
    // A zero, negative or NaN sum returns nothing instead of being divided by.
    if (!(sum > 0))
        return {};

    std::vector<std::pair<QString, double>> entries;
    entries.reserve(std::size_t(appUsageBreakdown->size()));
    for (auto it = appUsageBreakdown->constBegin(); it != appUsageBreakdown->constEnd(); ++it)
        entries.emplace_back(it.key(), it.value());
    // Sorting stably on seconds keeps QMap's key order among equal values.
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.second > b.second; });

    std::vector<AppShare> result;
    // At most three entries; with 600, 300 and 100 seconds the shares are 60, 30 and 10 percent.
    for (std::size_t i = 0; i < entries.size() && i < 3; ++i)
        result.push_back(AppShare{entries[i].first, entries[i].second / sum * 100});
    return result;
}

} // namespace tamlo
