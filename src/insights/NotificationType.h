#pragma once

#include <QHashFunctions>

#include <cstddef>

namespace tamlo {

// The kinds of in-app banner. The kind chooses the banner's icon and tint and how
// long it stays on screen.
enum class NotificationType {
    sessionInsight,
    dailySummary,
    weeklySummary,
    gentleReminder,
    updateAvailable,
};

// Seconds a banner stays before it dismisses itself: 10 for an update, else 6.
double notificationDisplaySeconds(NotificationType type);

inline size_t qHash(NotificationType type, size_t seed = 0) noexcept
{
    return ::qHash(int(type), seed);
}

} // namespace tamlo
