#pragma once

#include "tracking/AppCategory.h"

#include <QHash>
#include <QString>

#include <optional>

// What the category tables of this library share: short names for the categories,
// so that a table reads one row per line, and the lookup of a key in a built table.
namespace tamlo::category_tables {

inline constexpr AppCategory kTamlo = AppCategory::tamlo;
inline constexpr AppCategory kAi = AppCategory::ai;
inline constexpr AppCategory kWriting = AppCategory::writing;
inline constexpr AppCategory kCoding = AppCategory::coding;
inline constexpr AppCategory kCreation = AppCategory::contentCreation;
inline constexpr AppCategory kResearch = AppCategory::research;
inline constexpr AppCategory kCommunication = AppCategory::communication;
inline constexpr AppCategory kAdmin = AppCategory::admin;
inline constexpr AppCategory kOther = AppCategory::other;
inline constexpr AppCategory kLeisure = AppCategory::leisure;

inline std::optional<AppCategory> lookUp(const QHash<QString, AppCategory> &table, const QString &key)
{
    const auto it = table.constFind(key);
    return it == table.constEnd() ? std::nullopt : std::optional<AppCategory>(*it);
}

} // namespace tamlo::category_tables
