#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace tamlo {

// The reactions friends give on a feed event, stored and sent as their text.
enum class ReactionType {
    fire,
    clap,
    strength,
    rocket,
};

// The four kinds in this order.
const std::array<ReactionType, 4> &allReactionTypes();
// "fire", "clap", "strength", "rocket".
QString rawValue(ReactionType type);
// Exact match of the four texts; nothing otherwise.
std::optional<ReactionType> reactionTypeFromRawValue(const QString &text);
// What the views show: "🔥", "👏", "💪", "🚀".
QString emoji(ReactionType type);

inline size_t qHash(ReactionType type, size_t seed = 0) noexcept
{
    return ::qHash(int(type), seed);
}

} // namespace tamlo
