#pragma once

#include "ui/components/UpdateBannerSlot.h"

#include <QPointer>

namespace tamlo {

class UpdateNotificationManager;

// The update state as the hosts' banner slots follow it: the manager's two flags and
// their change signals, and banners whose "Restart to update" installs the update
// and whose close button dismisses the banner for the run.
class UpdateStateBannerSource final : public UpdateBannerSource
{
    Q_OBJECT
public:
    explicit UpdateStateBannerSource(UpdateNotificationManager *manager, QObject *parent = nullptr);
    ~UpdateStateBannerSource() override;

    bool hasAvailableUpdate() const override;
    bool bannerDismissedThisSession() const override;
    QWidget *makeBanner(QWidget *parent) override;

private:
    QPointer<UpdateNotificationManager> m_manager;
};

} // namespace tamlo
