/*
 * Maps each ActivityStatus to its stored text and back.
 */
#include "social/ActivityStatus.h"

namespace tamlo {

QString rawValue(ActivityStatus status)
{
    switch (status) {
    case ActivityStatus::focusing:
        return QStringLiteral("focusing");
    case ActivityStatus::idle:
        return QStringLiteral("idle");
    case ActivityStatus::offline:
        return QStringLiteral("offline");
    }
    // Reached only for a value outside the three enumerators, such as one cast from an int, which
    // is written as "offline".
    return QStringLiteral("offline");
}

std::optional<ActivityStatus> activityStatusFromRawValue(const QString &text)
{
    // Matching reuses rawValue, so both directions share one spelling. The comparison is
    // case-sensitive, so "Idle" gives nothing.
    for (const ActivityStatus status : {ActivityStatus::focusing, ActivityStatus::idle, ActivityStatus::offline}) {
        if (text == rawValue(status))
            return status;
    }
    return std::nullopt;
}

} // namespace tamlo
