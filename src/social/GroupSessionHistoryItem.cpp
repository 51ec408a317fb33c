/*
 * Converts the group-session history reply between JSON and structs, and turns each row into the
 * published item. fromJson reads through the json helpers, so a missing or mistyped required key
 * throws json::DecodeError. toJson writes the same keys back and leaves out left_at, ended_at and
 * an absent participant list. GroupSessionService decodes a reply with decodeGroupSessionHistory,
 * then maps each row through fromRow.
 */
#include "social/GroupSessionHistoryItem.h"

#include "backend/BackendTimestamp.h"
#include "backend/RestQuery.h"
#include "platform/Json.h"
#include "platform/Uuid.h"

#include <QJsonArray>

namespace tamlo {

QJsonObject GroupHistoryParticipant::toJson() const
{
    // display_name is always written because fromJson below requires it.
    QJsonObject o{{QStringLiteral("user_id"), uuidString(userId)},
                  {QStringLiteral("display_name"), displayName},
                  {QStringLiteral("joined_at"), isoMillisecondsUtc(joinedAt)}};
    if (leftAt)
        o.insert(QStringLiteral("left_at"), isoMillisecondsUtc(*leftAt));
    json::putOptional(o, QStringLiteral("duration_seconds"), durationSeconds);
    return o;
}

GroupHistoryParticipant GroupHistoryParticipant::fromJson(const QJsonObject &object)
{
    return {json::requiredUuid(object, QStringLiteral("user_id")),
            json::requiredString(object, QStringLiteral("display_name")),
            json::requiredTimestamp(object, QStringLiteral("joined_at")),
            json::optionalTimestamp(object, QStringLiteral("left_at")),
            json::optionalInteger(object, QStringLiteral("duration_seconds"))};
}

QJsonObject GroupSessionHistoryRow::toJson() const
{
    QJsonObject o{{QStringLiteral("session_id"), uuidString(sessionId)},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("created_by"), uuidString(createdBy)},
                  {QStringLiteral("created_at"), isoMillisecondsUtc(createdAt)}};
    if (endedAt)
        o.insert(QStringLiteral("ended_at"), isoMillisecondsUtc(*endedAt));
    if (participants) {
        QJsonArray list;
        for (const GroupHistoryParticipant &p : *participants)
            list.append(p.toJson());
        o.insert(QStringLiteral("participants"), list);
    }
    return o;
}

GroupSessionHistoryRow GroupSessionHistoryRow::fromJson(const QJsonObject &object)
{
    // participants starts absent and is set only when the key holds an array, so toJson writes the
    // key back only when it was read.
    GroupSessionHistoryRow row{json::requiredUuid(object, QStringLiteral("session_id")),
                               json::requiredString(object, QStringLiteral("status")),
                               json::requiredUuid(object, QStringLiteral("created_by")),
                               json::requiredTimestamp(object, QStringLiteral("created_at")),
                               json::optionalTimestamp(object, QStringLiteral("ended_at")),
                               std::nullopt};
    if (const auto list = json::optionalArray(object, QStringLiteral("participants")))
        row.participants = json::decodeRows<GroupHistoryParticipant>(*list, QStringLiteral("participants"));
    return row;
}

GroupSessionHistoryItem GroupSessionHistoryItem::fromRow(const GroupSessionHistoryRow &row)
{
    // An absent participant list becomes an empty one, so the published item cannot tell a missing
    // list from an empty list.
    return {row.sessionId, row.status,  row.createdBy,
            row.createdAt, row.endedAt, row.participants.value_or(QList<GroupHistoryParticipant>())};
}

QString GroupSessionHistoryItem::durationText(const QDateTime &now) const
{
    // A running session is measured to the caller's now, so each call with a later now gives a
    // longer text.
    const QDateTime end = endedAt.value_or(now);
    // Integer division cuts toward zero, and the remainder keeps the length's sign.
    const qint64 length = (end.toMSecsSinceEpoch() - createdAt.toMSecsSinceEpoch()) / 1000;
    // Example: created 10:00:00.000 and ended 11:05:30.900 gives 3930 whole seconds, minutes (3930
    // % 3600) / 60 = 5 and hours 3930 / 3600 = 1, so "1h 5m".
    const qint64 minutes = (length % 3600) / 60;
    // Up to 3599 seconds only minutes show: 3599 gives "59m", 3600 gives "1h 0m". An end before
    // the start gives a negative length, so -90 seconds gives "-1m".
    if (length <= 3599)
        return QStringLiteral("%1m").arg(minutes);
    return QStringLiteral("%1h %2m").arg(length / 3600).arg(minutes);
}

QList<GroupSessionHistoryRow> decodeGroupSessionHistory(const QJsonValue &reply)
{
    return json::decodeRows<GroupSessionHistoryRow>(reply, QStringLiteral("group history"));
}

} // namespace tamlo
