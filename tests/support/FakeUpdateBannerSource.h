#pragma once

// Header-only so that tests/support itself needs no view library; suites that
// include it link tamlo_ui_components.
#include "ui/components/UpdateBannerSlot.h"

#include <QLabel>

namespace tamlo::test {

// An update state a test sets directly; every setter emits its change signal. The
// banner it makes is a plain label; bannersMade counts them.
class FakeUpdateBannerSource final : public UpdateBannerSource
{
public:
    using UpdateBannerSource::UpdateBannerSource;

    bool hasAvailableUpdate() const override { return m_hasAvailableUpdate; }
    bool bannerDismissedThisSession() const override { return m_dismissed; }
    QWidget *makeBanner(QWidget *parent) override
    {
        ++bannersMade;
        auto *banner = new QLabel(QStringLiteral("Tamlo 1.4.2 is available"), parent);
        banner->setFixedHeight(36);
        return banner;
    }

    void setHasAvailableUpdate(bool value)
    {
        m_hasAvailableUpdate = value;
        emit hasAvailableUpdateChanged();
    }
    void setBannerDismissedThisSession(bool value)
    {
        m_dismissed = value;
        emit bannerDismissedThisSessionChanged();
    }

    int bannersMade = 0;

private:
    bool m_hasAvailableUpdate = false;
    bool m_dismissed = false;
};

} // namespace tamlo::test
