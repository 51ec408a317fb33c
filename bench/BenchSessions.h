#pragma once

// The session record the benchmarks use: a 40-minute session of heavy use with a
// full application breakdown and place fields, as a busy day produces them.
#include "engine/FocusSession.h"

#include "platform/Uuid.h"

#include <QDateTime>
#include <QMap>

namespace tamlo::bench {

inline FocusSession heavySession(const QDateTime &start, int index)
{
    FocusSession s;
    s.id = newUuid();
    s.startTime = start;
    s.endTime = start.addSecs(2400);
    s.activeDuration = 2100.5;
    s.timeToDeep1 = 610.25;
    s.maxLevel = FocusLevel(index % 5);
    s.primaryCategory = AppCategory::coding;
    s.primaryApp = QStringLiteral("Code Editor");
    QMap<QString, double> usage;
    for (const char *app :
         {"Code Editor", "Terminal", "Browser", "github.com", "docs.example.org", "Chat", "Mail", "Notes"})
        usage.insert(QString::fromLatin1(app), 100.0 + index % 300);
    s.appUsageBreakdown = usage;
    s.location = QStringLiteral("Home");
    s.breakTime = 120;
    s.breakCount = index % 3;
    s.finalPlaceName = QStringLiteral("Home");
    s.finalCategory = QStringLiteral("home");
    s.lastSyncedAt = s.endTime;
    return s;
}

} // namespace tamlo::bench
