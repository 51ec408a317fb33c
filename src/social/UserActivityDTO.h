#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// The person's own row of "user_activity" as the live-activity service writes it.
//
// The write is an upsert that merges into the existing row, and the backend keeps
// a column the body leaves out. So "current_app", "current_category",
// "session_start_time" and "location" go as null when absent: an idle or offline
// write, or one after location sharing was turned off, must clear what friends
// read. "group_session_id" is left out when absent, since the backend owns it. The
// client never sends "updated_at".
struct UserActivityDTO
{
    QUuid userId;
    QString status; // an ActivityStatus text
    std::optional<QString> currentApp;
    std::optional<QString> currentCategory;
    std::optional<QDateTime> sessionStartTime;
    qint64 elapsedSeconds = 0;
    std::optional<QString> location;
    std::optional<QUuid> groupSessionId;
    int focusLevel = 0; // FocusLevel as 0 to 4

    QJsonObject toJson() const;
    // "user_id", "status", "elapsed_seconds" and "focus_level" required; throws
    // json::DecodeError.
    static UserActivityDTO fromJson(const QJsonObject &object);

    friend bool operator==(const UserActivityDTO &, const UserActivityDTO &) = default;
};

// A row of "user_activity" as read back: the written fields, the status as text and
// the level as a number, plus when the backend last wrote it.
struct UserActivityRow
{
    QUuid userId;
    QString status;
    std::optional<QString> currentApp;
    std::optional<QString> currentCategory;
    std::optional<QDateTime> sessionStartTime;
    qint64 elapsedSeconds = 0;
    std::optional<QString> location;
    std::optional<QUuid> groupSessionId;
    int focusLevel = 0;
    QDateTime updatedAt;

    // "user_id", "status", "elapsed_seconds", "focus_level" and "updated_at"
    // required; optional fields missing or null are absent. Throws json::DecodeError.
    static UserActivityRow fromJson(const QJsonObject &object);

    friend bool operator==(const UserActivityRow &, const UserActivityRow &) = default;
};

} // namespace tamlo
