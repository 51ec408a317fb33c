#pragma once

// Header-only; suites that include it link tamlo_tracking.
#include "tracking/WebsiteTrackingInterface.h"

namespace tamlo::test {

// The browser extension's latest report, set by the test.
class FakeWebsiteTracker final : public WebsiteTrackingInterface
{
public:
    using WebsiteTrackingInterface::WebsiteTrackingInterface;

    std::optional<WebsiteInfo> currentWebsite() const override { return site; }

    // A site as a browser reports it.
    void report(const QString &domain, bool incognito = false, const QString &browser = QStringLiteral("Chrome"))
    {
        site = WebsiteInfo{domain, browser, incognito, {}};
    }
    void clear() { site.reset(); }

    std::optional<WebsiteInfo> site;
};

} // namespace tamlo::test
