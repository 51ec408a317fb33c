#pragma once

#include "location/LocationCategory.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tamlo {

// What the focus engine uses of the place-categorization pipeline: the place it
// has settled on, published with change signals, and the reset at a session start.
// The categorization manager implements it; tests use a fake.
class LocationCategorizationManagerInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~LocationCategorizationManagerInterface() override = default;

    // The category of the current place; nothing while no place is categorised.
    virtual std::optional<LocationCategory> currentCategory() const = 0;
    // The current place's name; nothing while unknown.
    virtual std::optional<QString> currentPlaceName() const = 0;

    // Forgets the last place and its evaluation and clears both published values
    // (each emits its signal). Called at every session start.
    virtual void resetForNewSession() = 0;

    // The place name when present and not empty, else the category's display name,
    // else nothing.
    virtual std::optional<QString> displayLocation() const
    {
        if (const std::optional<QString> name = currentPlaceName(); name && !name->isEmpty())
            return name;
        if (const std::optional<LocationCategory> category = currentCategory())
            return displayName(*category);
        return std::nullopt;
    }

signals:
    // Emitted on every assignment, on the main thread, after the value changed.
    void currentCategoryChanged();
    void currentPlaceNameChanged();
};

} // namespace tamlo
