/*
 * Maps the four reaction kinds to their wire texts and display emoji, and back again. Parsing
 * walks the kind list and compares each entry against rawValue, so the two directions stay in step
 * by construction.
 */
#include "social/ReactionType.h"

namespace tamlo {

const std::array<ReactionType, 4> &allReactionTypes()
{
    static constexpr std::array<ReactionType, 4> cases = {ReactionType::fire, ReactionType::clap,
                                                          ReactionType::strength, ReactionType::rocket};
    return cases;
}

QString rawValue(ReactionType type)
{
    switch (type) {
    case ReactionType::fire:
        return QStringLiteral("fire");
    case ReactionType::clap:
        return QStringLiteral("clap");
    case ReactionType::strength:
        return QStringLiteral("strength");
    case ReactionType::rocket:
        return QStringLiteral("rocket");
    }
    // Reached only for a value outside the four enumerators, such as one cast from an int; such a
    // value reads as fire.
    return QStringLiteral("fire");
}

std::optional<ReactionType> reactionTypeFromRawValue(const QString &text)
{
    for (const ReactionType type : allReactionTypes()) {
        if (text == rawValue(type))
            return type;
    }
    return std::nullopt;
}

QString emoji(ReactionType type)
{
    switch (type) {
    case ReactionType::fire:
        return QStringLiteral("\U0001F525");
    case ReactionType::clap:
        return QStringLiteral("\U0001F44F");
    case ReactionType::strength:
        return QStringLiteral("\U0001F4AA");
    case ReactionType::rocket:
        return QStringLiteral("\U0001F680");
    }
    // An out-of-range value shows as empty text.
    return {};
}

} // namespace tamlo
