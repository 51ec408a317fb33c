#pragma once

#include "location/LocationCategory.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tamlo {

// A person's word on what a place is: it wins over every search.
struct UserPlaceOverride
{
    QString clusterKey;
    LocationCategory category = LocationCategory::other;
    std::optional<QString> customLabel; // published as the place's name
    QDateTime createdAt;

    // {"clusterKey", "category", "customLabel"?, "createdAt"}, the date in seconds since
    // 2001-01-01 UTC. fromJson throws json::DecodeError.
    QJsonObject toJson() const;
    static UserPlaceOverride fromJson(const QJsonObject &object);

    friend bool operator==(const UserPlaceOverride &, const UserPlaceOverride &) = default;
};

} // namespace tamlo
