/*
 * Builders for finished FocusSession values used as input by insight tests. insightSession fills
 * in times, durations and levels with a fresh id; withApps attaches a per-app usage breakdown to a
 * copy of a session.
 */
#pragma once

#include "engine/FocusSession.h"
#include "platform/Clock.h"

#include <QMap>
#include <QUuid>

#include <optional>

namespace tamlo::test {

// A finished session for the metrics: wall time equals the active time unless given.
inline FocusSession insightSession(const QDateTime &start, double activeSeconds, FocusLevel maxLevel,
                                   std::optional<double> timeToDeep1 = std::nullopt,
                                   std::optional<double> wallSeconds = std::nullopt)
{
    FocusSession s;
    s.id = QUuid::createUuid();
    s.startTime = start;
    s.endTime = addSeconds(start, wallSeconds.value_or(activeSeconds));
    s.activeDuration = activeSeconds;
    s.timeToDeep1 = timeToDeep1;
    s.maxLevel = maxLevel;
    return s;
}

// Takes the session by value and returns it, so a call can wrap insightSession directly.
inline FocusSession withApps(FocusSession s, QMap<QString, double> breakdown)
{
    s.appUsageBreakdown = std::move(breakdown);
    return s;
}

} // namespace tamlo::test
