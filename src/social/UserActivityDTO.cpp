/*
 * Encodes the person's activity row for the backend and decodes rows read back; UserActivityRow
 * decoding reuses the DTO decoder for the shared columns and adds only updated_at.
 */
#include "social/UserActivityDTO.h"

#include "backend/BackendTimestamp.h"
#include "backend/RestQuery.h"
#include "platform/Json.h"
#include "platform/Numeric.h"
#include "platform/Uuid.h"

#include <algorithm>
#include <limits>

namespace tamlo {

namespace {

// An absent text becomes an explicit JSON null, so the key is present either way.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

int levelNumber(const QJsonObject &object)
{
    // Clamped into int range, not into 0 to 4: 5000000000 becomes 2147483647.
    const qint64 level = json::requiredInteger(object, QStringLiteral("focus_level"));
    return int(std::clamp<qint64>(level, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

QJsonObject UserActivityDTO::toJson() const
{
    // Every key but group_session_id is always written; a present start time is formatted by
    // isoMillisecondsUtc first.
    QJsonObject object{
        {QStringLiteral("user_id"), uuidString(userId)},
        {QStringLiteral("status"), status},
        {QStringLiteral("current_app"), orNull(currentApp)},
        {QStringLiteral("current_category"), orNull(currentCategory)},
        {QStringLiteral("session_start_time"),
         orNull(sessionStartTime ? std::optional<QString>(isoMillisecondsUtc(*sessionStartTime)) : std::nullopt)},
        {QStringLiteral("elapsed_seconds"), elapsedSeconds},
        {QStringLiteral("location"), orNull(location)},
        {QStringLiteral("focus_level"), focusLevel}};
    if (groupSessionId)
        object.insert(QStringLiteral("group_session_id"), uuidString(*groupSessionId));
    return object;
}

UserActivityDTO UserActivityDTO::fromJson(const QJsonObject &object)
{
    UserActivityDTO dto;
    // A required key that is missing or mistyped throws at once, so no partly filled value is
    // returned.
    dto.userId = json::requiredUuid(object, QStringLiteral("user_id"));
    dto.status = json::requiredString(object, QStringLiteral("status"));
    dto.currentApp = json::optionalString(object, QStringLiteral("current_app"));
    dto.currentCategory = json::optionalString(object, QStringLiteral("current_category"));
    dto.sessionStartTime = json::optionalTimestamp(object, QStringLiteral("session_start_time"));
    dto.elapsedSeconds = json::requiredInteger(object, QStringLiteral("elapsed_seconds"));
    dto.location = json::optionalString(object, QStringLiteral("location"));
    dto.groupSessionId = json::optionalUuid(object, QStringLiteral("group_session_id"));
    // focus_level goes through levelNumber, so an out-of-range integer is clamped rather than
    // rejected.
    dto.focusLevel = levelNumber(object);
    return dto;
}

UserActivityRow UserActivityRow::fromJson(const QJsonObject &object)
{
    // Decoding through the DTO gives the row the same required keys and errors; updated_at is read
    // last, so its absence throws only after the rest has decoded.
    const UserActivityDTO written = UserActivityDTO::fromJson(object);
    UserActivityRow row;
    row.userId = written.userId;
    row.status = written.status;
    row.currentApp = written.currentApp;
    row.currentCategory = written.currentCategory;
    row.sessionStartTime = written.sessionStartTime;
    row.elapsedSeconds = written.elapsedSeconds;
    row.location = written.location;
    row.groupSessionId = written.groupSessionId;
    row.focusLevel = written.focusLevel;
    row.updatedAt = json::requiredTimestamp(object, QStringLiteral("updated_at"));
    return row;
}

} // namespace tamlo
