#pragma once

#include "FakeClock.h"
#include "engine/FocusSession.h"
#include "platform/Clock.h"

#include <QUuid>

#include <optional>

namespace tamlo::test {

// A finished session of the given active seconds, started at start.
inline FocusSession bannerSession(const QDateTime &start, double activeSeconds,
                                  std::optional<QString> place = std::nullopt,
                                  std::optional<AppCategory> category = std::nullopt,
                                  std::optional<double> timeToDeep1 = std::nullopt)
{
    FocusSession s;
    s.id = QUuid::createUuid();
    s.startTime = start;
    s.endTime = addSeconds(start, activeSeconds);
    s.activeDuration = activeSeconds;
    s.timeToDeep1 = timeToDeep1;
    s.maxLevel = timeToDeep1 ? FocusLevel::deep1 : FocusLevel::warmUp;
    s.primaryCategory = category;
    s.location = std::move(place);
    return s;
}

// Random draws taken from a list (0 once it runs out); every count asked for is kept.
struct ScriptedRandom
{
    QList<int> draws;
    QList<int> counts;

    int operator()(int count)
    {
        counts.append(count);
        return draws.isEmpty() ? 0 : draws.takeFirst();
    }
};

} // namespace tamlo::test
