#pragma once

#include "engine/FocusSession.h"

#include <QDateTime>
#include <QUuid>

namespace tamlo::test {

// A session in an application the name rules do not know: "Quill", a word processor
// by its desktop entry, which the engine recorded as Writing (the category it had in
// front), with a few seconds in Tamlo. Every view sorts it as Writing.
inline FocusSession quillSession(const QDateTime &start)
{
    FocusSession session;
    session.id = QUuid(QStringLiteral("{5b0c1d2e-3f40-4a5b-8c6d-7e8f90a1b2c3}"));
    session.startTime = start;
    session.endTime = start.addSecs(240);
    session.activeDuration = 200; // "3m"
    session.maxLevel = FocusLevel::warmUp;
    session.primaryCategory = AppCategory::writing;
    session.primaryApp = QStringLiteral("Quill");
    session.appUsageBreakdown = QMap<QString, double>{{QStringLiteral("Quill"), 86}, {QStringLiteral("Tamlo"), 4}};
    return session;
}

} // namespace tamlo::test
