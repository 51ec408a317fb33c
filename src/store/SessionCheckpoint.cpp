/*
 * Converts a running-session snapshot to and from JSON and turns a loaded snapshot into a finished
 * FocusSession. toJson writes only the optionals that are set. fromJson reads required keys
 * through the json helpers, which throw on missing or mistyped values, and it also rejects a level
 * or category that maps to no enum value.
 */
#include "store/SessionCheckpoint.h"

#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/Uuid.h"

#include <QJsonValue>

#include <algorithm>
#include <limits>

namespace tamlo {

QJsonObject SessionCheckpoint::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("sessionId"), uuidString(sessionId));
    o.insert(QStringLiteral("startTime"), json::date1970(startTime));
    o.insert(QStringLiteral("activeSeconds"), activeSeconds);
    o.insert(QStringLiteral("maxLevelReached"), rawValue(maxLevelReached));
    if (primaryCategory)
        o.insert(QStringLiteral("primaryCategory"), tamlo::toJson(*primaryCategory));
    json::putOptional(o, QStringLiteral("primaryApp"), primaryApp);
    if (appUsageBreakdown) {
        QJsonObject usage;
        for (auto it = appUsageBreakdown->cbegin(); it != appUsageBreakdown->cend(); ++it)
            usage.insert(it.key(), it.value());
        o.insert(QStringLiteral("appUsageBreakdown"), usage);
    }
    json::putOptional(o, QStringLiteral("location"), location);
    if (deep1ReachedTime)
        o.insert(QStringLiteral("deep1ReachedTime"), json::date1970(*deep1ReachedTime));
    o.insert(QStringLiteral("checkpointTime"), json::date1970(checkpointTime));
    json::putOptional(o, QStringLiteral("isPaused"), isPaused);
    if (pauseStartedAt)
        o.insert(QStringLiteral("pauseStartedAt"), json::date1970(*pauseStartedAt));
    if (continuationWindowStart)
        o.insert(QStringLiteral("continuationWindowStart"), json::date1970(*continuationWindowStart));
    json::putOptional(o, QStringLiteral("totalBreakTime"), totalBreakTime);
    if (breakCount)
        o.insert(QStringLiteral("breakCount"), double(*breakCount));
    return o;
}

SessionCheckpoint SessionCheckpoint::fromJson(const QJsonObject &o)
{
    SessionCheckpoint c;
    c.sessionId = json::requiredUuid(o, QStringLiteral("sessionId"));
    c.startTime = json::requiredDate1970(o, QStringLiteral("startTime"));
    c.activeSeconds = json::requiredDouble(o, QStringLiteral("activeSeconds"));
    // An integer that maps to no FocusLevel makes the whole checkpoint undecodable instead of
    // falling back to idle.
    const auto level = focusLevelFromRawValue(json::requiredInteger(o, QStringLiteral("maxLevelReached")));
    if (!level)
        throw json::DecodeError(QStringLiteral("\"maxLevelReached\": not a focus level"));
    c.maxLevelReached = *level;
    // A category that is present but unknown throws; an absent key leaves primaryCategory empty.
    if (const auto category = json::optionalString(o, QStringLiteral("primaryCategory"))) {
        c.primaryCategory = appCategoryFromRawValue(*category);
        if (!c.primaryCategory)
            throw json::DecodeError(QStringLiteral("\"primaryCategory\": not a category"));
    }
    c.primaryApp = json::optionalString(o, QStringLiteral("primaryApp"));
    if (const auto usage = json::optionalObject(o, QStringLiteral("appUsageBreakdown"))) {
        QMap<QString, double> seconds;
        for (auto it = usage->constBegin(); it != usage->constEnd(); ++it) {
            // One non-numeric value rejects the whole map, so a half-read breakdown never reaches
            // the session.
            if (!it.value().isDouble())
                throw json::DecodeError(QStringLiteral("\"appUsageBreakdown\": seconds are not a number"));
            seconds.insert(it.key(), it.value().toDouble());
        }
        c.appUsageBreakdown = seconds;
    }
    c.location = json::optionalString(o, QStringLiteral("location"));
    c.deep1ReachedTime = json::optionalDate1970(o, QStringLiteral("deep1ReachedTime"));
    c.checkpointTime = json::requiredDate1970(o, QStringLiteral("checkpointTime"));
    c.isPaused = json::optionalBool(o, QStringLiteral("isPaused"));
    c.pauseStartedAt = json::optionalDate1970(o, QStringLiteral("pauseStartedAt"));
    c.continuationWindowStart = json::optionalDate1970(o, QStringLiteral("continuationWindowStart"));
    c.totalBreakTime = json::optionalDouble(o, QStringLiteral("totalBreakTime"));
    c.breakCount = json::optionalInteger(o, QStringLiteral("breakCount"));
    return c;
}

QDateTime CheckpointRecovery::endTime(const SessionCheckpoint &checkpoint)
{
    // A pause flag without its start time, or a start time whose isPaused is false or absent, ends
    // the session at checkpointTime.
    if (checkpoint.isPaused.value_or(false) && checkpoint.pauseStartedAt)
        return *checkpoint.pauseStartedAt;
    return checkpoint.checkpointTime;
}

FocusSession CheckpointRecovery::session(const SessionCheckpoint &checkpoint, const QUuid &id)
{
    // A wall clock set back during the session must not end it before it began.
    const QDateTime end = std::max(endTime(checkpoint), checkpoint.startTime);
    const double span = secondsBetween(checkpoint.startTime, end);
    const qint64 breaks = checkpoint.breakCount.value_or(0);

    FocusSession session;
    session.id = id;
    session.startTime = checkpoint.startTime;
    session.endTime = end;
    session.activeDuration = checkpoint.activeSeconds;
    // Measured from the start, pauses included; left empty when deep1 was never reached.
    if (checkpoint.deep1ReachedTime)
        session.timeToDeep1 = secondsBetween(checkpoint.startTime, *checkpoint.deep1ReachedTime);
    session.maxLevel = checkpoint.maxLevelReached;
    session.primaryCategory = checkpoint.primaryCategory;
    session.primaryApp = checkpoint.primaryApp;
    session.appUsageBreakdown = checkpoint.appUsageBreakdown;
    session.location = checkpoint.location;
    // Example: start 10:00 and end 10:30 give a span of 1800 s. With 1000 active seconds the ratio
    // is 0.56, below 0.7, so the session is fragmented with zero breaks but not with two. A zero
    // span, as after a clock set back, is never fragmented.
    session.wasFragmented = span > 0 && checkpoint.activeSeconds / span < kFragmentationRatio && breaks == 0;
    session.breakTime = checkpoint.totalBreakTime.value_or(0);
    // Clamped to int: a negative count becomes 0, and one above INT_MAX becomes INT_MAX.
    session.breakCount = int(std::clamp<qint64>(breaks, 0, std::numeric_limits<int>::max()));
    return session;
}

} // namespace tamlo
