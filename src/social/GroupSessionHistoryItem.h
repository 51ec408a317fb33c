#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// One person in a past group session; keyed by userId.
struct GroupHistoryParticipant
{
    QUuid userId;
    QString displayName;
    QDateTime joinedAt;
    std::optional<QDateTime> leftAt;
    std::optional<qint64> durationSeconds; // the person's time in the session, as the backend counts it

    friend bool operator==(const GroupHistoryParticipant &, const GroupHistoryParticipant &) = default;

    // Keys "user_id", "display_name" (required), "joined_at", "left_at",
    // "duration_seconds". fromJson throws json::DecodeError.
    QJsonObject toJson() const;
    static GroupHistoryParticipant fromJson(const QJsonObject &object);
};

// One row of the reply of "get_group_session_history".
struct GroupSessionHistoryRow
{
    QUuid sessionId;
    QString status;
    QUuid createdBy;
    QDateTime createdAt;
    std::optional<QDateTime> endedAt;
    std::optional<QList<GroupHistoryParticipant>> participants; // "participants"; missing or null: absent

    friend bool operator==(const GroupSessionHistoryRow &, const GroupSessionHistoryRow &) = default;

    QJsonObject toJson() const;
    static GroupSessionHistoryRow fromJson(const QJsonObject &object);
};

// A past group session as the group service publishes it (never coded).
struct GroupSessionHistoryItem
{
    QUuid id;
    QString status;
    QUuid createdBy;
    QDateTime createdAt;
    std::optional<QDateTime> endedAt;
    QList<GroupHistoryParticipant> participants; // in the row's order; empty when the row had none

    friend bool operator==(const GroupSessionHistoryItem &, const GroupSessionHistoryItem &) = default;

    static GroupSessionHistoryItem fromRow(const GroupSessionHistoryRow &row);

    // The session's length, "59m" or "2h 5m", measured to endedAt or, while it runs,
    // to now. Whole seconds cut toward zero; hours are never folded into days.
    QString durationText(const QDateTime &now) const;
};

// The whole reply of "get_group_session_history": an array of rows, every one
// readable, or json::DecodeError.
QList<GroupSessionHistoryRow> decodeGroupSessionHistory(const QJsonValue &reply);

} // namespace tamlo
