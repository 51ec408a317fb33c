#pragma once

#include "tracking/WebsiteInfo.h"

#include <QObject>

#include <optional>

namespace tamlo {

// What the focus engine reads of the browser-extension server: the site the
// browsers reported last. The server implements it; tests use a fake.
class WebsiteTrackingInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~WebsiteTrackingInterface() override = default;

    // The report with the latest timestamp among all browsers' current sites (on
    // equal timestamps the first one met); nothing when no browser reports a site.
    // Cheap: the engine asks on every tick while a browser is in front.
    virtual std::optional<WebsiteInfo> currentWebsite() const = 0;
};

} // namespace tamlo
