#pragma once

#include "engine/FocusLevel.h"
#include "social/ActivityStatus.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// A friend's live status as the views read it, made by the live-activity service
// from the friend's row of "user_activity". Identified by userId.
struct FriendLiveActivity
{
    QUuid userId;
    QString displayName;
    ActivityStatus status = ActivityStatus::offline;
    std::optional<QString> currentApp;      // the application in front while focusing
    std::optional<QString> currentCategory; // its category's stored name ("Coding", ...)
    std::optional<QDateTime> sessionStartTime;
    qint64 elapsedSeconds = 0;       // whole seconds of the running session
    std::optional<QString> location; // only when the friend shares it
    std::optional<QUuid> groupSessionId;
    FocusLevel focusLevel = FocusLevel::idle;
    QDateTime updatedAt; // when the backend last wrote the row

    // Focusing or idle.
    bool isOnline() const;
    // "59m" under an hour, else "2h 2m" (whole minutes, cut toward zero).
    QString elapsedText() const;
    // "Coding in Mail · 1h 5m" (or "Coding · 1h 5m" without an application) while
    // focusing with a category; nothing otherwise.
    std::optional<QString> activityText() const;

    // Written no more than kLiveStatusFreshSeconds before now (a moment ahead of now
    // included): the friend's present status.
    bool isCurrent(const QDateTime &now) const;
    // The status as every view shows it now: offline (with nothing focused) once it
    // is no longer current, as is.
    FriendLiveActivity asOf(const QDateTime &now) const;

    friend bool operator==(const FriendLiveActivity &, const FriendLiveActivity &) = default;
};

// A status counts as the friend's present one for this long after the backend last
// wrote it; a friend whose program stopped writing reads as offline everywhere.
inline constexpr double kLiveStatusFreshSeconds = 180;

// Each status as of now.
QHash<QUuid, FriendLiveActivity> liveActivitiesAsOf(const QHash<QUuid, FriendLiveActivity> &activities,
                                                    const QDateTime &now);

} // namespace tamlo
