#pragma once

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <optional>

namespace tamlo {

// How deep a session has gone. Levels compare by raw value only: a higher level
// always has a larger raw value. Stored and transmitted as the raw value.
enum class FocusLevel : int {
    idle = 0,
    warmUp = 1,
    deep1 = 2,
    deep2 = 3,
    deep3 = 4,
};

constexpr int rawValue(FocusLevel level)
{
    return int(level);
}

// 0 to 4; nothing for any other value.
constexpr std::optional<FocusLevel> focusLevelFromRawValue(qint64 raw)
{
    if (raw < rawValue(FocusLevel::idle) || raw > rawValue(FocusLevel::deep3))
        return std::nullopt;
    return FocusLevel(int(raw));
}

// The case name, as log lines write a level: "idle", "warmUp", "deep1", "deep2", "deep3".
QString caseName(FocusLevel level);

// The caption the views show: "Idle", "Warming up", "Deep focus", …
QString displayName(FocusLevel level);

inline size_t qHash(FocusLevel level, size_t seed = 0) noexcept
{
    return ::qHash(rawValue(level), seed);
}

} // namespace tamlo
