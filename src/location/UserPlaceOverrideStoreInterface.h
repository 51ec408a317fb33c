#pragma once

#include "location/UserPlaceOverride.h"

#include <QList>

#include <optional>

namespace tamlo {

// The seam through which the place pipeline asks for a person's override.
class UserPlaceOverrideStoreInterface
{
public:
    virtual ~UserPlaceOverrideStoreInterface() = default;

    // The override stored under exactly this cluster key.
    virtual std::optional<UserPlaceOverride> override(const QString &clusterKey) const = 0;
};

} // namespace tamlo
