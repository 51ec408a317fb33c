#pragma once

#include "location/LocationCaptureError.h"
#include "location/LocationCategorizationError.h"
#include "location/LocationCategory.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace tamlo {

// What the focus engine and start-up use of the place pipeline: the published place
// with its change signals, the session reset and the start. The pipeline implements
// it; tests use a fake.
class LocationCategorizationManagerInterface : public QObject
{
    Q_OBJECT
public:
    // Nothing when capture started; otherwise why not.
    using StartError = std::variant<LocationCategorizationError, LocationCaptureError>;
    using StartCompletion = std::function<void(std::optional<StartError> error)>;

    using QObject::QObject;
    ~LocationCategorizationManagerInterface() override = default;

    // The kind of place the computer is at; nothing until a place is categorized and
    // again after a session reset.
    virtual std::optional<LocationCategory> currentCategory() const = 0;
    // The place's own name or the person's label for it.
    virtual std::optional<QString> currentPlaceName() const = 0;
    // The place name when it is not empty, else the category's display name, else nothing.
    virtual std::optional<QString> displayLocation() const = 0;

    // Forgets the current place, so the next sample categorizes it again (normally
    // from the day's cache). Called when a focus session starts.
    virtual void resetForNewSession() = 0;

    // Empties the place cache and the published place, then categorizes the last
    // sample again, if there is one (the settings' "Clear Location Cache").
    virtual void forceRecategorize() = 0;

    // Asks for location access and starts capture. The completion runs once, on the
    // main thread, unless context is destroyed first.
    virtual void start(QObject *context, StartCompletion completion) = 0;

signals:
    void currentCategoryChanged();
    void currentPlaceNameChanged();
};

} // namespace tamlo
