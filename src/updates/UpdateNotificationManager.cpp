/*
 * Holds the update state that the settings and the banner show. The constructor restores it from
 * the user defaults, and later changes are written back as the updater reports in. Each public
 * updater entry only queues a call on the main thread. There, the handlers change the fields
 * through setters, and each setter emits its own change signal even when the value is unchanged.
 * Actions go to the controller given to setUpdaterController. With none set, checkForUpdates still
 * shows "checking" and installUpdate does nothing. A scheduler timer clears the checking flag if
 * no report comes.
 */
#include "updates/UpdateNotificationManager.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "updates/UpdaterControllerInterface.h"
#include "updates/Version.h"

namespace tamlo {

const QString UpdateNotificationManager::kHasUpdateKey = QStringLiteral("HasAvailableUpdate");
const QString UpdateNotificationManager::kAvailableVersionKey = QStringLiteral("AvailableUpdateVersion");
const QString UpdateNotificationManager::kLastCheckDateKey = QStringLiteral("LastUpdateCheckDate");

namespace {

// The check flag's reset when the updater stays silent.
constexpr double kCheckingFlagSeconds = 3.0;

} // namespace

UpdateNotificationManager::UpdateNotificationManager(Services services, const QString &runningVersion, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    UserDefaults &defaults = m_services.defaults;
    m_lastCheckDate = defaults.date(kLastCheckDateKey);
    m_hasAvailableUpdate = defaults.boolValue(kHasUpdateKey);
    const std::optional<QString> stored = defaults.string(kAvailableVersionKey);
    // Example: stored "1.4.2" with running "1.4.2" is not newer, so the flag and the version are
    // removed. If the flag is set but no version is stored, neither branch runs: the flag stays
    // true, the status stays unknown and no pending version is set.
    if (m_hasAvailableUpdate && stored && !isNewerVersion(*stored, runningVersion)) {
        // Installed since it was found (or never valid): the banner must not offer it.
        defaults.removeObject(kHasUpdateKey);
        defaults.removeObject(kAvailableVersionKey);
        m_hasAvailableUpdate = false;
    } else if (m_hasAvailableUpdate && stored) {
        m_updateStatus = UpdateStatus::updateAvailable(*stored);
        m_pendingUpdateVersion = stored;
    }
}

UpdateNotificationManager::~UpdateNotificationManager() = default;

// canInstallUpdates and installUnavailableReason are read through the controller, so replacing it,
// or clearing it with null, is announced here.
void UpdateNotificationManager::setUpdaterController(UpdaterControllerInterface *controller)
{
    m_controller = controller;
    emit installAvailabilityChanged();
}

bool UpdateNotificationManager::canInstallUpdates() const
{
    return m_controller && m_controller->canInstallUpdates();
}

QString UpdateNotificationManager::installUnavailableReason() const
{
    return m_controller ? m_controller->installUnavailableReason() : QString();
}

void UpdateNotificationManager::checkForUpdates()
{
    // A second press while a check runs is ignored; the running check answers both.
    if (m_isCheckingForUpdates)
        return;
    setIsCheckingForUpdates(true);
    setUpdateStatus(UpdateStatus::checking());
    if (m_controller)
        m_controller->checkForUpdates();
    // Fires three seconds later and clears only the flag. The status is left at "checking" when no
    // report has come by then.
    m_services.scheduler.singleShot(seconds(kCheckingFlagSeconds), this, [this] {
        if (m_isCheckingForUpdates)
            setIsCheckingForUpdates(false);
    });
}

void UpdateNotificationManager::dismissBanner()
{
    // Queued like the updater's reports, so the banner hides on a later turn of the main thread
    // rather than during the caller's call.
    QMetaObject::invokeMethod(
        this, [this] { setBannerDismissedThisSession(true); }, Qt::QueuedConnection);
}

void UpdateNotificationManager::installUpdate()
{
    if (m_controller)
        m_controller->installUpdate();
}

void UpdateNotificationManager::updaterDidFindUpdate(const QString &version)
{
    // version is captured by value, so the queued call holds its own copy after the caller's
    // string is gone.
    QMetaObject::invokeMethod(
        this, [this, version] { handleUpdateFound(version); }, Qt::QueuedConnection);
}

void UpdateNotificationManager::updaterDidNotFindUpdate()
{
    QMetaObject::invokeMethod(
        this, [this] { handleNoUpdate(); }, Qt::QueuedConnection);
}

void UpdateNotificationManager::updaterDidAbort(const QString &error)
{
    QMetaObject::invokeMethod(
        this, [this, error] { handleUpdateError(error); }, Qt::QueuedConnection);
}

void UpdateNotificationManager::updaterDidRefuseUpdate(const QString &version, const QString &reason)
{
    QMetaObject::invokeMethod(
        this,
        [this, version, reason] {
            // Also clears the checking flag, since a refusal ends the check that found the item.
            setIsCheckingForUpdates(false);
            setUpdateStatus(UpdateStatus::error(reason));
            // Not offered any more: "Restart to update" would only fetch it to refuse it again.
            setHasAvailableUpdate(false);
            m_pendingUpdateVersion.reset();
            m_services.defaults.removeObject(kHasUpdateKey);
            m_services.defaults.removeObject(kAvailableVersionKey);
            recordCheckDate();
            // Computed before setBannerNews overwrites m_refusedUpdate. The same version refused
            // for the same reason again leaves a closed banner closed; any difference reopens it.
            const bool news = m_refusedUpdate != UpdateRefusal{version, reason};
            // Replaces any download or install progress, since the refused archive is no longer on
            // its way.
            setBannerNews(std::nullopt, UpdateRefusal{version, reason});
            if (news)
                setBannerDismissedThisSession(false);
        },
        Qt::QueuedConnection);
}

void UpdateNotificationManager::updaterProgress(const UpdateProgress &progress)
{
    QMetaObject::invokeMethod(
        this, [this, progress] { setBannerNews(progress, std::nullopt); }, Qt::QueuedConnection);
}

void UpdateNotificationManager::setBannerNews(std::optional<UpdateProgress> progress,
                                              std::optional<UpdateRefusal> refusal)
{
    // Both parts of the banner news are replaced together and announced with one signal.
    m_installProgress = std::move(progress);
    m_refusedUpdate = std::move(refusal);
    emit bannerNewsChanged();
}

void UpdateNotificationManager::handleUpdateFound(const QString &version)
{
    setUpdateStatus(UpdateStatus::updateAvailable(version));
    setHasAvailableUpdate(true);
    setIsCheckingForUpdates(false);
    m_pendingUpdateVersion = version;
    m_services.defaults.setBool(kHasUpdateKey, true);
    m_services.defaults.setString(kAvailableVersionKey, version);
    recordCheckDate();
    // A found update drops an earlier refusal but keeps any progress already shown.
    if (m_refusedUpdate)
        setBannerNews(m_installProgress, std::nullopt);
    // A found update reopens the banner even if it was closed in this run.
    setBannerDismissedThisSession(false);
}

void UpdateNotificationManager::handleNoUpdate()
{
    setIsCheckingForUpdates(false);
    setUpdateStatus(UpdateStatus::upToDate());
    // Nothing newer exists, so an update found earlier is installed or withdrawn.
    setHasAvailableUpdate(false);
    m_pendingUpdateVersion.reset();
    m_services.defaults.removeObject(kHasUpdateKey);
    m_services.defaults.removeObject(kAvailableVersionKey);
    recordCheckDate();
    // The refusal is cleared here too, and progress is kept.
    if (m_refusedUpdate)
        setBannerNews(m_installProgress, std::nullopt);
}

void UpdateNotificationManager::handleUpdateError(const QString &error)
{
    setIsCheckingForUpdates(false);
    setUpdateStatus(UpdateStatus::error(error));
    recordCheckDate();
    // A download or installation that failed is no longer on its way.
    if (m_installProgress && m_installProgress->step != UpdateProgress::Step::restarting)
        setBannerNews(std::nullopt, m_refusedUpdate);
}

void UpdateNotificationManager::recordCheckDate()
{
    // The now-set date is read straight back, so the dereference below always has a value.
    m_lastCheckDate = m_services.clock.now();
    m_services.defaults.setDate(kLastCheckDateKey, *m_lastCheckDate);
    emit lastCheckDateChanged();
}

void UpdateNotificationManager::setUpdateStatus(UpdateStatus status)
{
    m_updateStatus = std::move(status);
    emit updateStatusChanged();
}

void UpdateNotificationManager::setIsCheckingForUpdates(bool checking)
{
    m_isCheckingForUpdates = checking;
    emit isCheckingForUpdatesChanged();
}

void UpdateNotificationManager::setHasAvailableUpdate(bool available)
{
    m_hasAvailableUpdate = available;
    emit hasAvailableUpdateChanged();
}

void UpdateNotificationManager::setBannerDismissedThisSession(bool dismissed)
{
    m_bannerDismissedThisSession = dismissed;
    emit bannerDismissedThisSessionChanged();
}

} // namespace tamlo

#include "moc_UpdateNotificationManager.cpp"
