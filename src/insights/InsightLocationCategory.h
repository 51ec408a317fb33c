#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace tamlo {

// The place groups of the insight metrics.
enum class InsightLocationCategory { home, coffeeShop, office, library, coworking, other };

// The six cases in declaration order.
const std::array<InsightLocationCategory, 6> &allInsightLocationCategories();

// "home", "coffee_shop", "office", "library", "coworking", "other".
QString rawValue(InsightLocationCategory category);

// Exact, case-sensitive match of a raw value; nothing otherwise.
std::optional<InsightLocationCategory> insightLocationCategoryFromRawValue(const QString &text);

// The group of a session's place text, by exact words and then keywords; nothing
// for no text, a blank text or "unknown". Any other text falls back to other.
std::optional<InsightLocationCategory> insightLocationCategoryFromPlaceCategory(const std::optional<QString> &text);

// JSON form: the raw value as a string.
inline QJsonValue toJson(InsightLocationCategory category)
{
    return rawValue(category);
}

inline size_t qHash(InsightLocationCategory category, size_t seed = 0) noexcept
{
    return ::qHash(rawValue(category), seed);
}

} // namespace tamlo
