/*
 * Shared helpers for the sync tests: a reader for a file's permission bits, a fixed owner id, and
 * builders for a session, a session row in backend coding, an app preference and a score. Every
 * builder draws a new uuid, so repeated calls give distinct records.
 */
#pragma once

#include "FakeClock.h"

#include "engine/FocusSession.h"
#include "platform/Clock.h"
#include "platform/Uuid.h"
#include "sync/BackendRows.h"
#include "sync/FocusSessionDTO.h"

#include <QFile>
#include <QJsonObject>
#include <QTimeZone>

#include <sys/stat.h>

namespace tamlo::test {

// The permission bits of a file; -1 when it does not exist.
inline int modeOf(const QString &path)
{
    // Zero-initialised, so no field is left unset if stat fails.
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask keeps only the owner, group and other permission bits and drops the file-type bits,
    // so the result compares directly with 0600.
    return int(st.st_mode & 0777);
}

inline const QUuid kJaneId = QUuid::fromString(QStringLiteral("6f1c2a8e-4b7d-4e3a-9c51-2d8f0b7a6e14"));

// A finished session with every field the row keeps, starting at start.
inline FocusSession makeSession(const QDateTime &start, double activeSeconds = 1800)
{
    FocusSession session;
    session.id = newUuid();
    session.startTime = start;
    // The end lies the active time plus 120.5 s after the start; with the default 1800 active
    // seconds, that is 1920.5 s. The span therefore always exceeds the active duration.
    session.endTime = addSeconds(start, activeSeconds + 120.5);
    session.activeDuration = activeSeconds;
    session.timeToDeep1 = 754.5;
    session.maxLevel = FocusLevel::deep2;
    session.primaryCategory = AppCategory::coding;
    session.primaryApp = QStringLiteral("Xcode");
    session.appUsageBreakdown = QMap<QString, double>{{QStringLiteral("Xcode"), 1500}, {QStringLiteral("Slack"), 300}};
    session.location = QStringLiteral("Home");
    session.breakTime = 90;
    session.breakCount = 2;
    return session;
}

// A session row as the backend keeps it (backend date coding).
inline QJsonObject sessionRowJson(const QUuid &id, const QUuid &userId, const QDateTime &start)
{
    FocusSessionDTO row;
    row.id = id;
    row.userId = userId;
    row.startTime = start;
    row.endTime = start.addSecs(1800);
    row.totalDuration = 1800;
    row.deepFocusDuration = 1500;
    row.reachedDeep1 = true;
    row.categoryTimes = {{QStringLiteral("Coding"), 1500}};
    row.createdAt = start.addSecs(1900);
    row.updatedAt = start.addSecs(1900);
    // Dates use backend coding, unlike the queue's coding of seconds since 2001.
    return row.toJson(DateCoding::backend);
}

inline AppPreferenceDTO makeAppPreference()
{
    // The 125 milliseconds make round trips check fractional seconds.
    const QDateTime at(QDate(2026, 3, 1), QTime(8, 0, 0, 125), QTimeZone::utc());
    return {newUuid(),
            kJaneId,
            QStringLiteral("com.apple.dt.Xcode"),
            QStringLiteral("Xcode"),
            QStringLiteral("coding"),
            at,
            at.addSecs(5)};
}

inline FocusScoreDTO makeScore()
{
    const QDateTime at(QDate(2026, 3, 1), QTime(8, 0, 0, 125), QTimeZone::utc());
    return {newUuid(), kJaneId, at, 83, {{QStringLiteral("deep"), QStringLiteral("40")}}, at, at};
}

} // namespace tamlo::test
