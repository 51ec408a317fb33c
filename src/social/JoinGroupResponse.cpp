/*
 * Converts the join reply between JSON and struct. Every key is optional and toJson leaves out
 * group_id when absent, so joinSession alone decides what a missing group or an error means.
 */
#include "social/JoinGroupResponse.h"

#include "platform/Json.h"
#include "platform/Uuid.h"

namespace tamlo {

QJsonObject JoinGroupResponse::toJson() const
{
    QJsonObject o;
    json::putOptional(o, QStringLiteral("status"), status);
    json::putOptional(o, QStringLiteral("error"), error);
    if (groupId)
        o.insert(QStringLiteral("group_id"), uuidString(*groupId));
    return o;
}

JoinGroupResponse JoinGroupResponse::fromJson(const QJsonObject &object)
{
    return {json::optionalString(object, QStringLiteral("status")),
            json::optionalString(object, QStringLiteral("error")),
            json::optionalUuid(object, QStringLiteral("group_id"))};
}

} // namespace tamlo
