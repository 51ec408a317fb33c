#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// One co-working group session: friends who focus together.
struct GroupSession
{
    static const QString kActive; // "active": the one status the application tests

    QUuid id;
    QString status; // as the backend names it; kActive while it runs
    QUuid createdBy;
    QDateTime createdAt;
    std::optional<QDateTime> endedAt; // absent while it runs

    friend bool operator==(const GroupSession &, const GroupSession &) = default;

    // Keys "id", "status", "created_by", "created_at", "ended_at" (left out when
    // absent). fromJson throws json::DecodeError for a missing or mistyped key.
    QJsonObject toJson() const;
    static GroupSession fromJson(const QJsonObject &object);
};

// One person present in the active group session; lists are keyed by userId.
struct GroupParticipant
{
    QUuid sessionId;
    QUuid userId;
    QDateTime joinedAt;
    std::optional<QDateTime> leftAt;    // absent while present
    std::optional<QString> displayName; // absent when the backend gives none

    friend bool operator==(const GroupParticipant &, const GroupParticipant &) = default;

    // Keys "session_id", "user_id", "joined_at", "left_at", "display_name".
    QJsonObject toJson() const;
    static GroupParticipant fromJson(const QJsonObject &object);
};

} // namespace tamlo
