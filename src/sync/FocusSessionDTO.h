#pragma once

#include "engine/FocusSession.h"
#include "sync/RowCoding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tamlo {

class Clock;

// A row of the backend table "focus_sessions": one finished session as the backend
// keeps it. Coarser than FocusSession; the conversions below say what survives.
struct FocusSessionDTO
{
    static const QString kTable; // "focus_sessions"

    QUuid id;
    QUuid userId;
    QDateTime startTime;
    QDateTime endTime;
    double totalDuration = 0;     // seconds, wall clock
    double deepFocusDuration = 0; // the session's weighted active seconds
    bool reachedDeep1 = false;
    bool reachedDeep2 = false;
    bool reachedDeep3 = false;
    std::optional<QDateTime> deep1ReachedTime;
    QMap<QString, double> categoryTimes; // category display name -> seconds; always written
    std::optional<QMap<QString, double>> appUsageBreakdown;
    std::optional<QString> location;
    std::optional<QMap<QString, double>> locationTimes;
    std::optional<double> breakTime;
    std::optional<qint64> breakCount;
    std::optional<QString> syncedFromDevice;
    QDateTime createdAt;
    QDateTime updatedAt;

    friend bool operator==(const FocusSessionDTO &, const FocusSessionDTO &) = default;

    // The JSON keys, in field order; no other key names a field.
    static const QStringList &codingKeys();

    // The row's JSON object (absent optionals left out, "category_times" always
    // written). Throws RowEncodingError for a number that is not finite.
    QJsonObject toJson(DateCoding coding) const;
    // Reads a row: the two durations fall back to 0 (a number, or an interval text);
    // every other field is strict. Throws json::DecodeError.
    static FocusSessionDTO fromJson(const QJsonObject &object, DateCoding coding);

    // The row the sync manager uploads for a saved session. Reads the clock twice
    // (createdAt, then updatedAt).
    static FocusSessionDTO fromFocusSession(const FocusSession &session, const QUuid &userId, const QString &deviceId,
                                            const Clock &clock);
    // The record of a fetched row; its sync date is the row's updatedAt.
    FocusSession toFocusSession() const;
};

} // namespace tamlo
