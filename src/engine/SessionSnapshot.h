#pragma once

#include "engine/FocusLevel.h"
#include "tracking/AppCategory.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// A snapshot of the running session, taken every 30 seconds so that a session the
// program could not end (crash, forced quit, power loss) can be rebuilt at the
// next launch. The engine fills it; the store keeps it as the session checkpoint
// (the same fields under the same names).
struct SessionSnapshot
{
    QUuid sessionId;          // new for every snapshot; not used by the recovery
    QDateTime startTime;      // start of the running session
    double activeSeconds = 0; // weighted active seconds so far
    FocusLevel maxLevelReached = FocusLevel::idle;
    std::optional<AppCategory> primaryCategory;
    std::optional<QString> primaryApp;
    std::optional<QMap<QString, double>> appUsageBreakdown; // usage key -> seconds
    std::optional<QString> location;
    std::optional<QDateTime> deep1ReachedTime;
    QDateTime checkpointTime;
    std::optional<bool> isPaused;
    std::optional<QDateTime> pauseStartedAt;
    std::optional<QDateTime> continuationWindowStart; // not used by the recovery
    std::optional<double> totalBreakTime;
    std::optional<int> breakCount;

    friend bool operator==(const SessionSnapshot &, const SessionSnapshot &) = default;
};

} // namespace tamlo
