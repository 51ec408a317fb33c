#include "platform/linux/QtNetworkMonitor.h"

#include "platform/Log.h"

#include <QMetaMethod>

namespace tamlo {

QtNetworkMonitor::QtNetworkMonitor(QObject *parent)
    : NetworkMonitor(parent)
{}

bool QtNetworkMonitor::isOnline() const
{
    const_cast<QtNetworkMonitor *>(this)->load();
    return m_online;
}

void QtNetworkMonitor::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&NetworkMonitor::onlineChanged))
        load();
}

void QtNetworkMonitor::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        info = QNetworkInformation::instance();
    }
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability)) {
        TAMLO_DEBUG(QStringLiteral("No network reachability service on this desktop; assuming online"));
        return;
    }
    m_online = isUsable(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this, &QtNetworkMonitor::update);
}

bool QtNetworkMonitor::isUsable(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return false;
    case QNetworkInformation::Reachability::Unknown:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return true;
    }
    return true;
}

void QtNetworkMonitor::update(QNetworkInformation::Reachability reachability)
{
    const bool online = isUsable(reachability);
    if (online == m_online)
        return;
    m_online = online;
    emit onlineChanged(online);
}

} // namespace tamlo

#include "moc_QtNetworkMonitor.cpp"
