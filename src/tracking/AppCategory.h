#pragma once

#include "platform/Color.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace tamlo {

// The activity categories everything the person does is sorted into. The raw value
// is the display name, and it is also every stored and transmitted form (session
// files, checkpoints, backend rows).
enum class AppCategory {
    writing,
    coding,
    contentCreation,
    research,
    ai,
    tamlo,
    communication,
    admin,
    other,
    leisure,
};

// The ten cases in declaration order.
const std::array<AppCategory, 10> &allAppCategories();

// The display name: "Writing", "Content Creation", "AI", …
QString rawValue(AppCategory category);

// Exact match against the ten display names (case-sensitive); nothing otherwise.
std::optional<AppCategory> appCategoryFromRawValue(const QString &text);

// The category's view colour.
Color color(AppCategory category);

// Writing, coding, content creation, research and AI: the work that deep focus is
// made of (the productive side of a person's applications).
bool isDeepWorkCategory(AppCategory category);

// JSON form: the raw value string. Decoding a value that is not one of the ten
// strings gives nothing.
QJsonValue toJson(AppCategory category);
std::optional<AppCategory> appCategoryFromJson(const QJsonValue &value);

inline size_t qHash(AppCategory category, size_t seed = 0) noexcept
{
    return ::qHash(int(category), seed);
}

} // namespace tamlo
