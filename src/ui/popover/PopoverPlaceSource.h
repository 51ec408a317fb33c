#pragma once

#include "platform/LocationProvider.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tamlo {

class LocationCategorizationManager;
class LocationManager;

// The place components as the live card reads them: the permission status, the
// place text and whether a place is being worked out, plus the permission request.
class PopoverPlaceSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual LocationAuthorizationStatus authorizationStatus() const = 0;
    virtual std::optional<QString> displayLocation() const = 0;
    virtual bool isBusy() const = 0;
    // Asks for location access; the status follows when the components publish it.
    virtual void requestPermission() = 0;

signals:
    // An observed component changed (the place pipeline is read at each redraw).
    void changed();
};

// The program's two place components: the place pipeline (made after launch, so
// asked for at each reading) and the older place-naming component, which is
// observed. The pipeline wins where it has a value; without one the older
// component answers everything.
class LocationPlaceSource final : public PopoverPlaceSource
{
    Q_OBJECT
public:
    LocationPlaceSource(LocationManager *locationManager, std::function<LocationCategorizationManager *()> pipeline,
                        QObject *parent = nullptr);

    LocationAuthorizationStatus authorizationStatus() const override;
    std::optional<QString> displayLocation() const override;
    bool isBusy() const override;
    void requestPermission() override;

private:
    LocationCategorizationManager *pipeline() const;

    QPointer<LocationManager> m_locationManager;
    std::function<LocationCategorizationManager *()> m_pipeline;
};

} // namespace tamlo
