/*
 * Builds the updater controller with a delegate that forwards each of its reports to the
 * notification manager. It derives the feed address from a user default or, failing that, from the
 * bundle's host key. The controller is registered with the manager once it has started and is
 * removed again on destruction.
 */
#include "updates/AppUpdater.h"

#include "platform/BundleInfo.h"
#include "platform/UserDefaults.h"
#include "updates/UpdateNotificationManager.h"

namespace tamlo {

const QString AppUpdater::kUpdateHostInfoKey = QStringLiteral("UPDATE_HOST");
const QString AppUpdater::kFeedUrlDefaultsKey = QStringLiteral("UpdateFeedURL");

// The updater's delegate: the feed address, and every report handed to the update
// state (whose entry points move it to a later turn of the main thread).
class AppUpdater::Delegate final : public UpdaterDelegate
{
public:
    explicit Delegate(const Services &services)
        : m_services(services)
    {}

    QUrl feedUrlForUpdater() const override { return feedUrl(m_services.bundle, m_services.defaults); }
    void updaterDidFindUpdate(const AppcastItem &item) override
    {
        m_services.manager.updaterDidFindUpdate(item.version);
    }
    void updaterDidNotFindUpdate() override { m_services.manager.updaterDidNotFindUpdate(); }
    void updaterDidAbort(const QString &error) override { m_services.manager.updaterDidAbort(error); }
    void updaterDidRefuseUpdate(const AppcastItem &item, const QString &reason) override
    {
        m_services.manager.updaterDidRefuseUpdate(item.version, reason);
    }
    void updaterProgress(const UpdateProgress &progress) override { m_services.manager.updaterProgress(progress); }

private:
    // A reference into the owning AppUpdater's m_services, which is declared before m_delegate and
    // m_controller, so it is built before them and destroyed after them.
    const Services &m_services;
};

// Members are built in declaration order, so the delegate sees initialised services and the
// controller a live delegate. They are destroyed in reverse, controller first.
AppUpdater::AppUpdater(Services services, UpdaterConfiguration configuration, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_delegate(std::make_unique<Delegate>(m_services))
    , m_controller(std::make_unique<UpdaterController>(m_services.network, m_services.scheduler,
                                                       std::move(configuration), *m_delegate))
{
    m_controller->setAutomaticallyChecksForUpdates(true);
    m_controller->setUpdateCheckInterval(kUpdateCheckInterval);
    m_controller->setAutomaticallyDownloadsUpdates(true);
    m_controller->startUpdater();
    // Registered only after startUpdater; the destructor clears it before the controller is freed.
    m_services.manager.setUpdaterController(m_controller.get());
}

AppUpdater::~AppUpdater()
{
    m_services.manager.setUpdaterController(nullptr);
}

QUrl AppUpdater::feedUrl(const BundleInfo &bundle, const UserDefaults &defaults)
{
    // A user default counts only when it has text after trimming. Its address is then taken as
    // written, in strict mode.
    if (const auto own = defaults.string(kFeedUrlDefaultsKey); own && !own->trimmed().isEmpty())
        return QUrl(own->trimmed(), QUrl::StrictMode);
    const QString host = bundle.string(kUpdateHostInfoKey).value_or(QString()).trimmed();
    if (host.isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host, QUrl::StrictMode);
    url.setPath(QStringLiteral("/appcast.xml"));
    // A host that strict mode refuses leaves the URL invalid or hostless, and the feed is then
    // empty, just as with no host at all.
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

} // namespace tamlo

#include "moc_AppUpdater.cpp"
