/*
 * Adapts the update manager to the banner slot's source interface. Its two flags are read live
 * from the manager, and the manager's change signals are forwarded. Each banner it makes is an
 * UpdateBannerView whose buttons install the update or dismiss the banner through the manager.
 */
#include "ui/updates/UpdateStateBannerSource.h"

#include "ui/updates/UpdateBannerView.h"
#include "updates/UpdateNotificationManager.h"

namespace tamlo {

UpdateStateBannerSource::UpdateStateBannerSource(UpdateNotificationManager *manager, QObject *parent)
    : UpdateBannerSource(parent)
    , m_manager(manager)
{
    // With no manager nothing is connected, and both flags stay false for the source's lifetime.
    if (!manager)
        return;
    connect(manager, &UpdateNotificationManager::hasAvailableUpdateChanged, this,
            &UpdateBannerSource::hasAvailableUpdateChanged);
    // Banner news feeds the same signal as a found update, because hasAvailableUpdate reads
    // hasBannerNews rather than the available flag alone.
    connect(manager, &UpdateNotificationManager::bannerNewsChanged, this,
            &UpdateBannerSource::hasAvailableUpdateChanged);
    connect(manager, &UpdateNotificationManager::bannerDismissedThisSessionChanged, this,
            &UpdateBannerSource::bannerDismissedThisSessionChanged);
}

UpdateStateBannerSource::~UpdateStateBannerSource() = default;

bool UpdateStateBannerSource::hasAvailableUpdate() const
{
    // The slot shows the banner for all its news: also an update on its way in or refused.
    return m_manager && m_manager->hasBannerNews();
}

bool UpdateStateBannerSource::bannerDismissedThisSession() const
{
    return m_manager && m_manager->bannerDismissedThisSession();
}

QWidget *UpdateStateBannerSource::makeBanner(QWidget *parent)
{
    // The lambdas capture this guarded copy, not this. A banner that outlives the source or the
    // manager then turns its buttons into no-ops.
    const QPointer<UpdateNotificationManager> manager = m_manager;
    return new UpdateBannerView(
        manager,
        [manager] {
            if (manager)
                manager->installUpdate();
        },
        [manager] {
            if (manager)
                manager->dismissBanner();
        },
        parent);
}

} // namespace tamlo

#include "moc_UpdateStateBannerSource.cpp"
