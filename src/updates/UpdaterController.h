#pragma once

#include "platform/Scheduler.h"
#include "updates/Appcast.h"
#include "updates/UpdateInstallation.h"
#include "updates/UpdateSignature.h"
#include "updates/UpdateStatus.h"
#include "updates/UpdaterControllerInterface.h"

#include <QFile>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QThread>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace tamlo {

// What the updater asks and tells its owner. Called on the main thread.
class UpdaterDelegate
{
public:
    virtual ~UpdaterDelegate() = default;

    // The feed to read; an empty address means this build has none.
    virtual QUrl feedUrlForUpdater() const = 0;
    // Exactly one of these ends every check. An update that fails to download or
    // install is reported as aborted too.
    virtual void updaterDidFindUpdate(const AppcastItem &item) = 0;
    virtual void updaterDidNotFindUpdate() = 0;
    virtual void updaterDidAbort(const QString &error) = 0;
    // The update's archive failed its signature check: it is not installed, and the
    // feed's item is not offered again (checks that find it again end here, in place
    // of updaterDidFindUpdate) until the feed changes it.
    virtual void updaterDidRefuseUpdate(const AppcastItem &item, const QString &reason) = 0;
    // An update on its way in: downloading (received of total bytes), installing
    // (checking and unpacking), or installed with the restart coming.
    virtual void updaterProgress(const UpdateProgress &progress) = 0;
};

struct UpdaterConfiguration
{
    QString runningVersion;
    QString platform = currentAppcastPlatform();
    QByteArray publicKey = builtInUpdatePublicKey();
    UpdateInstallation installation;
    // Trusted besides the system's certificate authorities: tests' own authority.
    // Certificates are always checked.
    QList<QSslCertificate> extraCaCertificates;
    // A check that has not ended by then is aborted; a download that receives
    // nothing for that long is aborted.
    Scheduler::Duration checkTimeout = seconds(30);
    Scheduler::Duration downloadStallTimeout = seconds(60);
    // Between saying that Tamlo restarts and restarting.
    Scheduler::Duration restartNotice = seconds(3);
};

// Our updater: reads the feed over HTTPS on a schedule and on request, reports
// found / not found / aborted, downloads the newest update, accepts it only when its
// length, its Ed25519 signature and its version hold, installs it next to the
// running installation and restarts into it when the person asks. Main thread;
// unpacking runs on a worker thread.
class UpdaterController final : public QObject, public UpdaterControllerInterface
{
    Q_OBJECT
public:
    enum class Phase { idle, downloading, installing, readyToRelaunch };

    UpdaterController(QNetworkAccessManager &network, Scheduler &scheduler, UpdaterConfiguration configuration,
                      UpdaterDelegate &delegate, QObject *parent = nullptr);
    ~UpdaterController() override;

    // Starts the scheduled checks (when automatic checks are on).
    void startUpdater();
    void setAutomaticallyChecksForUpdates(bool on);
    bool automaticallyChecksForUpdates() const { return m_automaticChecks; }
    void setUpdateCheckInterval(double seconds);
    double updateCheckInterval() const { return m_interval; }
    // Found updates are downloaded and installed without asking; the restart waits
    // for the person.
    void setAutomaticallyDownloadsUpdates(bool on) { m_automaticDownloads = on; }
    bool automaticallyDownloadsUpdates() const { return m_automaticDownloads; }

    void checkForUpdates() override;
    void installUpdate() override;
    bool canInstallUpdates() const override { return m_configuration.installation.canInstall(); }
    QString installUnavailableReason() const override { return m_configuration.installation.unavailableReason(); }

    bool isChecking() const { return m_checkReply != nullptr; }
    Phase phase() const { return m_phase; }
    // The version installed and waiting for a restart.
    std::optional<QString> readyVersion() const { return m_readyVersion; }

signals:
    void phaseChanged(tamlo::UpdaterController::Phase phase);
    // The person asked to restart into the installed update: quit and start program
    // (restartNotice after updaterProgress said so).
    void relaunchRequested(const QString &program);

private:
    void scheduleChecks();
    void startCheck();
    void endCheck();
    void checkFinished(QNetworkReply *reply);
    void foundUpdate(const AppcastItem &item);
    void startDownload(const AppcastItem &item);
    void downloadReceived();
    void reportDownload();
    void downloadFinished();
    void install();
    void installed(const std::optional<QString> &failure);
    void failUpdate(const QString &reason);
    void refuseUpdate(const QString &reason);
    void cancelDownload();
    void setPhase(Phase phase);
    void relaunch();
    QNetworkRequest request(const QUrl &url) const;

    QNetworkAccessManager &m_network;
    Scheduler &m_scheduler;
    UpdaterConfiguration m_configuration;
    UpdaterDelegate &m_delegate;

    bool m_started = false;
    bool m_automaticChecks = false;
    bool m_automaticDownloads = false;
    double m_interval = 3600;
    std::unique_ptr<ScheduledTask> m_scheduledChecks;

    QPointer<QNetworkReply> m_checkReply;
    QByteArray m_feed;
    std::unique_ptr<ScheduledTask> m_checkTimeout;

    Phase m_phase = Phase::idle;
    std::optional<AppcastItem> m_pending; // being downloaded or installed
    QPointer<QNetworkReply> m_downloadReply;
    QFile m_download;
    qint64 m_received = 0;
    std::unique_ptr<ScheduledTask> m_downloadStall;
    QPointer<QThread> m_worker;
    std::optional<QString> m_readyVersion;
    std::optional<AppcastItem> m_failedItem;  // not fetched again without the person asking
    std::optional<AppcastItem> m_refusedItem; // not offered again until the feed changes it
    QString m_refusedReason;
    bool m_relaunchWhenReady = false;
    bool m_restartAnnounced = false;
    qint64 m_reportedPercent = -1;
};

} // namespace tamlo
