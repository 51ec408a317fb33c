#pragma once

#include "updates/UpdateStatus.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace tamlo {

class Clock;
class Scheduler;
class UpdaterControllerInterface;
class UserDefaults;

// The update state the settings and the update banner show: the status, the
// checking flag, the last check date, whether an update is available and whether
// the banner was closed in this run. The found version, its flag and the check date
// survive a restart in the user defaults. Main thread; the updater's reports arrive
// through the entry points, which may be called from any thread and always change
// the state in a later turn of the main thread.
class UpdateNotificationManager final : public QObject
{
    Q_OBJECT
public:
    static const QString kHasUpdateKey;        // "HasAvailableUpdate"
    static const QString kAvailableVersionKey; // "AvailableUpdateVersion"
    static const QString kLastCheckDateKey;    // "LastUpdateCheckDate"

    struct Services
    {
        UserDefaults &defaults;
        const Clock &clock;
        Scheduler &scheduler;
    };

    // Restores the stored state. A stored version that is not newer than
    // runningVersion (the update has been installed since) is dropped with its flag.
    UpdateNotificationManager(Services services, const QString &runningVersion, QObject *parent = nullptr);
    ~UpdateNotificationManager() override;

    // The updater whose actions checkForUpdates and installUpdate call; set by the
    // updater while it exists.
    void setUpdaterController(UpdaterControllerInterface *controller);

    // --- Published state -----------------------------------------------------------
    const UpdateStatus &updateStatus() const { return m_updateStatus; }
    bool isCheckingForUpdates() const { return m_isCheckingForUpdates; }
    std::optional<QDateTime> lastCheckDate() const { return m_lastCheckDate; }
    bool hasAvailableUpdate() const { return m_hasAvailableUpdate; }
    bool bannerDismissedThisSession() const { return m_bannerDismissedThisSession; }
    std::optional<QString> pendingUpdateVersion() const { return m_pendingUpdateVersion; }
    // An update being downloaded or installed, or installed with the restart coming.
    std::optional<UpdateProgress> installProgress() const { return m_installProgress; }
    // The last update the updater refused (it is not offered until the feed changes it).
    std::optional<UpdateRefusal> refusedUpdate() const { return m_refusedUpdate; }
    // The banner has something to say: an update is available, on its way in, or was refused.
    bool hasBannerNews() const { return m_hasAvailableUpdate || m_installProgress || m_refusedUpdate; }
    // The banner's hosts show it while it has news and it was not closed.
    bool isBannerVisible() const { return hasBannerNews() && !m_bannerDismissedThisSession; }
    // Whether "Restart to update" / "Update to …" are offered, and if not, why.
    bool canInstallUpdates() const;
    QString installUnavailableReason() const;

    // --- Actions -------------------------------------------------------------------
    // "Check for Updates": one check at a time; the flag clears with the outcome or
    // 3 seconds later, whichever comes first.
    void checkForUpdates();
    // The banner's close button: hidden for the rest of the run, until the next
    // found update.
    void dismissBanner();
    // "Restart to update" / "Update to …": handed to the updater; the state here is
    // not touched.
    void installUpdate();

    // --- The updater's reports -----------------------------------------------------
    void updaterDidFindUpdate(const QString &version);
    void updaterDidNotFindUpdate();
    void updaterDidAbort(const QString &error);
    // The found version's archive failed its check: no longer offered, and the banner says why.
    void updaterDidRefuseUpdate(const QString &version, const QString &reason);
    void updaterProgress(const UpdateProgress &progress);

signals:
    void updateStatusChanged();
    void isCheckingForUpdatesChanged();
    void lastCheckDateChanged();
    void hasAvailableUpdateChanged();
    void bannerDismissedThisSessionChanged();
    void installAvailabilityChanged();
    // installProgress or refusedUpdate changed.
    void bannerNewsChanged();

private:
    void handleUpdateFound(const QString &version);
    void handleNoUpdate();
    void handleUpdateError(const QString &error);
    void recordCheckDate();
    void setUpdateStatus(UpdateStatus status);
    void setIsCheckingForUpdates(bool checking);
    void setHasAvailableUpdate(bool available);
    void setBannerDismissedThisSession(bool dismissed);
    void setBannerNews(std::optional<UpdateProgress> progress, std::optional<UpdateRefusal> refusal);

    Services m_services;
    UpdaterControllerInterface *m_controller = nullptr;

    UpdateStatus m_updateStatus;
    bool m_isCheckingForUpdates = false;
    std::optional<QDateTime> m_lastCheckDate;
    bool m_hasAvailableUpdate = false;
    bool m_bannerDismissedThisSession = false;
    std::optional<QString> m_pendingUpdateVersion;
    std::optional<UpdateProgress> m_installProgress;
    std::optional<UpdateRefusal> m_refusedUpdate;
};

} // namespace tamlo
