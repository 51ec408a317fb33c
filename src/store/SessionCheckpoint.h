#pragma once

#include "engine/FocusLevel.h"
#include "engine/FocusSession.h"
#include "tracking/AppCategory.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// A snapshot of the running session, kept sealed in the owner's folder so that a
// session the program could not end (crash, forced quit, power loss) is recovered
// at the next launch.
struct SessionCheckpoint
{
    QUuid sessionId; // new for every snapshot; the recovery does not use it
    QDateTime startTime;
    double activeSeconds = 0; // weighted active seconds so far
    FocusLevel maxLevelReached = FocusLevel::idle;
    std::optional<AppCategory> primaryCategory;
    std::optional<QString> primaryApp;
    std::optional<QMap<QString, double>> appUsageBreakdown;
    std::optional<QString> location;
    std::optional<QDateTime> deep1ReachedTime;
    QDateTime checkpointTime;
    std::optional<bool> isPaused;
    std::optional<QDateTime> pauseStartedAt;
    std::optional<QDateTime> continuationWindowStart; // the recovery does not use it
    std::optional<double> totalBreakTime;
    std::optional<qint64> breakCount;

    friend bool operator==(const SessionCheckpoint &, const SessionCheckpoint &) = default;

    // Keys are the field names, dates seconds since 1970, the level its raw value,
    // the category its raw text; absent optionals are left out. fromJson throws
    // json::DecodeError when a required key is missing or a value has the wrong type.
    QJsonObject toJson() const;
    static SessionCheckpoint fromJson(const QJsonObject &object);
};

// The recovery's rules, without the file and the prints.
struct CheckpointRecovery
{
    static constexpr double kMaxAgeSeconds = 86400; // older checkpoints are discarded
    static constexpr double kMinActiveSeconds = 60; // at most this long: discarded
    static constexpr double kFragmentationRatio = 0.7;

    // The paused moment when the session was paused with a known start, else checkpointTime.
    static QDateTime endTime(const SessionCheckpoint &checkpoint);
    // The finished session a checkpoint becomes, with the given new identifier.
    static FocusSession session(const SessionCheckpoint &checkpoint, const QUuid &id);
};

} // namespace tamlo
