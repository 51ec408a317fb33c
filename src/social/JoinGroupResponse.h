#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tamlo {

// The reply of "join_group_session". An error means the join was refused, even
// when a group is named too.
struct JoinGroupResponse
{
    std::optional<QString> status; // the backend's word for the outcome (not used)
    std::optional<QString> error;
    std::optional<QUuid> groupId; // "group_id"

    friend bool operator==(const JoinGroupResponse &, const JoinGroupResponse &) = default;

    QJsonObject toJson() const;
    // Every key optional; a wrong type throws json::DecodeError.
    static JoinGroupResponse fromJson(const QJsonObject &object);
};

} // namespace tamlo
