#pragma once

// Stand-in for the place vocabulary and the categorization manager's seam until
// the location library is built; the declarations match what it will provide.

#include <QObject>
#include <QString>

#include <optional>

namespace tamlo {

// The kind of place the computer is at.
enum class LocationCategory {
    home,
    cafe,
    cowork,
    office,
    library,
    hotel,
    school,
    other,
};

// The stored text: "home", "cafe", … (the case names).
inline QString rawValue(LocationCategory category)
{
    switch (category) {
    case LocationCategory::home:
        return QStringLiteral("home");
    case LocationCategory::cafe:
        return QStringLiteral("cafe");
    case LocationCategory::cowork:
        return QStringLiteral("cowork");
    case LocationCategory::office:
        return QStringLiteral("office");
    case LocationCategory::library:
        return QStringLiteral("library");
    case LocationCategory::hotel:
        return QStringLiteral("hotel");
    case LocationCategory::school:
        return QStringLiteral("school");
    case LocationCategory::other:
        return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

// The text shown to people.
inline QString displayName(LocationCategory category)
{
    switch (category) {
    case LocationCategory::home:
        return QStringLiteral("Home");
    case LocationCategory::cafe:
        return QStringLiteral("Café");
    case LocationCategory::cowork:
        return QStringLiteral("Cowork");
    case LocationCategory::office:
        return QStringLiteral("Office");
    case LocationCategory::library:
        return QStringLiteral("Library");
    case LocationCategory::hotel:
        return QStringLiteral("Hotel");
    case LocationCategory::school:
        return QStringLiteral("School");
    case LocationCategory::other:
        return QStringLiteral("Other");
    }
    return QStringLiteral("Other");
}

// What the focus engine uses of the place-categorization pipeline: the place it
// has settled on, published with change signals, and the reset at a session start.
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
