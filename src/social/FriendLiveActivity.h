#pragma once

#include "engine/FocusLevel.h"
#include "social/ActivityStatus.h"

#include <QDateTime>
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
    // included).
    bool isCurrent(const QDateTime &now) const;

    friend bool operator==(const FriendLiveActivity &, const FriendLiveActivity &) = default;
};

// A status counts as current for this long after the backend last wrote it (a friend
// re-sends it every minute while focusing). The live-activity service reads an older
// row as offline; a row read while current ages on the Friends page, where only its
// status dot and the focusing counts go by this.
inline constexpr double kLiveStatusFreshSeconds = 180;

} // namespace tamlo
