#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <optional>

namespace tamlo {

// A person's live state as friends see it, stored and sent as its text.
enum class ActivityStatus {
    focusing,
    idle,
    offline,
};

// "focusing", "idle", "offline".
QString rawValue(ActivityStatus status);
// Exact match of the three texts; nothing otherwise.
std::optional<ActivityStatus> activityStatusFromRawValue(const QString &text);

inline size_t qHash(ActivityStatus status, size_t seed = 0) noexcept
{
    return ::qHash(int(status), seed);
}

} // namespace tamlo
