/*
 * Runs the updater. It fetches the appcast feed over HTTPS and picks the newest item for this
 * platform and version. It downloads that item's archive into the installation's downloads folder,
 * then verifies and installs it on a worker thread, and finally asks for a relaunch. The phase
 * moves idle, downloading, installing, readyToRelaunch. A failure returns it to idle, or to
 * readyToRelaunch if a version is already installed. Every outcome goes to the delegate. A refused
 * item is remembered so it is not fetched again. A failed item is not downloaded automatically
 * until installUpdate clears it. m_relaunchWhenReady carries an install request through the check,
 * download and install.
 */
#include "updates/UpdaterController.h"

#include "platform/Log.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>

namespace tamlo {

namespace {

bool isHttps(const QUrl &url)
{
    // Also requires a host, so "https:" with nothing after it is rejected.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Empty means success. Checks run in order: a status other than 200, a network error, no status at
// all, and a final address off HTTPS. Example: a 404 gives "The update check failed: the server
// answered with status 404."
QString replyFailure(QNetworkReply *reply, const QString &what)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        return what + QStringLiteral(" failed: the server answered with status ") + QString::number(status.toInt()) +
               u'.';
    if (reply->error() != QNetworkReply::NoError)
        return what + QStringLiteral(" failed: ") + reply->errorString();
    if (!status.isValid())
        return what + QStringLiteral(" failed: the server gave no answer.");
    // Redirects may only lead to other HTTPS addresses.
    if (!isHttps(reply->url()))
        return what + QStringLiteral(" failed: it was redirected away from HTTPS.");
    return {};
}

} // namespace

UpdaterController::UpdaterController(QNetworkAccessManager &network, Scheduler &scheduler,
                                     UpdaterConfiguration configuration, UpdaterDelegate &delegate, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_scheduler(scheduler)
    , m_configuration(std::move(configuration))
    , m_delegate(delegate)
{}

UpdaterController::~UpdaterController()
{
    if (m_checkReply) {
        // Disconnected before the abort, so the finished signal cannot reach checkFinished on a
        // half-destroyed object.
        m_checkReply->disconnect(this);
        m_checkReply->abort();
        delete m_checkReply;
    }
    cancelDownload();
    // The worker touches only files and its own copies; it is let finish so nothing
    // is left half-moved.
    if (m_worker) {
        m_worker->disconnect(this);
        // Blocks until verifying and unpacking end.
        m_worker->wait();
        delete m_worker;
    }
}

void UpdaterController::startUpdater()
{
    m_started = true;
    scheduleChecks();
}

void UpdaterController::setAutomaticallyChecksForUpdates(bool on)
{
    m_automaticChecks = on;
    scheduleChecks();
}

void UpdaterController::setUpdateCheckInterval(double seconds)
{
    m_interval = seconds;
    scheduleChecks();
}

void UpdaterController::scheduleChecks()
{
    // Resetting drops any earlier schedule, so each call leaves at most one.
    m_scheduledChecks.reset();
    // Written as !(m_interval > 0) so that zero, negative and NaN intervals all disable the
    // checks.
    if (!m_started || !m_automaticChecks || !(m_interval > 0))
        return;
    m_scheduledChecks = m_scheduler.schedule(tamlo::seconds(m_interval), true, this, [this] {
        // A build without a feed has nothing to check on its own.
        if (!m_delegate.feedUrlForUpdater().isEmpty())
            startCheck();
    });
}

void UpdaterController::checkForUpdates()
{
    startCheck();
}

void UpdaterController::installUpdate()
{
    if (!canInstallUpdates())
        return;
    // An installed update restarts at once; nothing is checked again.
    if (m_phase == Phase::readyToRelaunch)
        return relaunch();
    m_relaunchWhenReady = true;
    // A failed update is fetched again when the person asks.
    m_failedItem.reset();
    // While downloading or installing, the flag alone makes the running update relaunch when it is
    // done.
    if (m_phase == Phase::idle)
        startCheck();
}

void UpdaterController::startCheck()
{
    if (m_checkReply)
        return; // the running check answers for both
    const QUrl feed = m_delegate.feedUrlForUpdater();
    if (feed.isEmpty()) {
        // Every early end of a check drops the install request, so a later find does not relaunch
        // on its own.
        m_relaunchWhenReady = false;
        return m_delegate.updaterDidAbort(QStringLiteral("This build of Tamlo has no update feed."));
    }
    if (!isHttps(feed)) {
        m_relaunchWhenReady = false;
        return m_delegate.updaterDidAbort(QStringLiteral("The update feed must be an HTTPS address."));
    }
    // Starts the buffer empty for this check.
    m_feed.clear();
    m_checkReply = m_network.get(request(feed));
    connect(m_checkReply, &QNetworkReply::readyRead, this, [this] {
        m_feed += m_checkReply->readAll();
        // Aborting still emits finished, and checkFinished then reports the feed as too large.
        if (m_feed.size() > kMaxAppcastBytes)
            m_checkReply->abort();
    });
    connect(m_checkReply, &QNetworkReply::finished, this,
            [this, reply = m_checkReply.data()] { checkFinished(reply); });
    // The timeout ends the check silently through endCheck and then reports its own message.
    m_checkTimeout = m_scheduler.schedule(m_configuration.checkTimeout, false, this, [this] {
        endCheck();
        m_relaunchWhenReady = false;
        m_delegate.updaterDidAbort(QStringLiteral("The update check timed out."));
    });
}

// Forgets the running check without any further signal from it.
void UpdaterController::endCheck()
{
    m_checkTimeout.reset();
    if (QNetworkReply *reply = m_checkReply.data()) {
        // Cleared and disconnected before abort, because abort can emit finished at once and would
        // otherwise run checkFinished.
        m_checkReply.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void UpdaterController::checkFinished(QNetworkReply *reply)
{
    m_feed += reply->readAll();
    // Takes the bytes and leaves m_feed empty for the next check.
    const QByteArray feed = std::exchange(m_feed, {});
    // The size is tested first, so a read aborted for size reads as "too large" rather than as a
    // canceled request.
    QString failure = feed.size() > kMaxAppcastBytes ? QStringLiteral("The update feed is too large.")
                                                     : replyFailure(reply, QStringLiteral("The update check"));
    endCheck();
    if (failure.isEmpty()) {
        // parseAppcast gives either the items or an error sentence; the sentence becomes the abort
        // reason.
        auto parsed = parseAppcast(feed);
        if (auto *items = std::get_if<QList<AppcastItem>>(&parsed)) {
            if (auto item = newestUpdate(*items, m_configuration.platform, m_configuration.runningVersion))
                return foundUpdate(*item);
            m_relaunchWhenReady = false;
            return m_delegate.updaterDidNotFindUpdate();
        }
        failure = std::get<QString>(parsed);
    }
    m_relaunchWhenReady = false;
    m_delegate.updaterDidAbort(failure);
}

void UpdaterController::foundUpdate(const AppcastItem &item)
{
    // Offering it again would only fetch the same archive to refuse it again.
    if (m_refusedItem && *m_refusedItem == item) {
        m_relaunchWhenReady = false;
        return m_delegate.updaterDidRefuseUpdate(item, m_refusedReason);
    }
    m_refusedItem.reset();
    // The delegate hears of the update even when this installation cannot install it.
    m_delegate.updaterDidFindUpdate(item);
    if (!canInstallUpdates()) {
        m_relaunchWhenReady = false;
        return;
    }
    const bool busy = m_phase == Phase::downloading || m_phase == Phase::installing;
    // Example: readyToRelaunch with 1.5.0 installed and 1.5.0 found again does nothing unless an
    // install was asked for, in which case it relaunches.
    const bool ready = m_phase == Phase::readyToRelaunch && m_readyVersion == item.version;
    if (ready && m_relaunchWhenReady)
        return relaunch();
    if (busy || ready)
        return;
    // Automatic downloads skip only the item that last failed.
    if (m_relaunchWhenReady || (m_automaticDownloads && m_failedItem != item))
        startDownload(item);
}

QNetworkRequest UpdaterController::request(const QUrl &url) const
{
    QNetworkRequest request(url);
    // Redirects from HTTPS to HTTP are not followed. The agent reads like "Tamlo/1.4.2
    // (<platform>)".
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Tamlo/%1 (%2)").arg(m_configuration.runningVersion, m_configuration.platform));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_configuration.extraCaCertificates.isEmpty())
        tls.addCaCertificates(m_configuration.extraCaCertificates);
    request.setSslConfiguration(tls);
    return request;
}

void UpdaterController::startDownload(const AppcastItem &item)
{
    const QString folder = m_configuration.installation.downloadsFolder();
    m_pending = item;
    m_received = 0;
    // Example: version 1.4.2 is written to "<downloads>/Tamlo-1.4.2.tar.gz.part".
    m_download.setFileName(folder + QStringLiteral("/Tamlo-") + item.version + QStringLiteral(".tar.gz.part"));
    // Unbuffered, so a full disk shows at the write that fails.
    if (!QDir().mkpath(folder) || !m_download.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return failUpdate(QStringLiteral("The update could not be saved: ") + m_download.errorString());
    setPhase(Phase::downloading);
    // -1 matches no percent, so the first report, at 0 percent, is always sent.
    m_reportedPercent = -1;
    reportDownload();
    m_downloadReply = m_network.get(request(item.archiveUrl));
    connect(m_downloadReply, &QNetworkReply::readyRead, this, &UpdaterController::downloadReceived);
    connect(m_downloadReply, &QNetworkReply::finished, this, &UpdaterController::downloadFinished);
    // A repeating stall timer, replaced with a fresh one by each received piece, so it fires only
    // after a quiet period.
    m_downloadStall = m_scheduler.schedule(m_configuration.downloadStallTimeout, true, this, [this] {
        failUpdate(QStringLiteral("The download of the update stopped."));
    });
}

void UpdaterController::downloadReceived()
{
    const QByteArray data = m_downloadReply->readAll();
    // An empty read does not count as progress and leaves the stall timer running.
    if (data.isEmpty())
        return;
    m_downloadStall = m_scheduler.schedule(m_configuration.downloadStallTimeout, true, this, [this] {
        failUpdate(QStringLiteral("The download of the update stopped."));
    });
    m_received += data.size();
    // Checked before writing, so no byte past the announced length reaches the file.
    if (m_received > m_pending->length)
        return failUpdate(QStringLiteral("The downloaded update is larger than announced."));
    if (m_download.write(data) != data.size())
        return failUpdate(QStringLiteral("The update could not be saved: ") + m_download.errorString());
    reportDownload();
}

void UpdaterController::reportDownload()
{
    // Once per whole percent: a large archive arrives in thousands of pieces.
    const qint64 total = m_pending->length;
    // Example: 5,000,000 of 20,000,000 bytes gives 25. An announced length of 0 always reports 0.
    const qint64 percent = total > 0 ? m_received * 100 / total : 0;
    if (percent == m_reportedPercent)
        return;
    m_reportedPercent = percent;
    m_delegate.updaterProgress({UpdateProgress::Step::downloading, m_pending->version, m_received, total});
}

void UpdaterController::downloadFinished()
{
    // After cancelDownload has cleared the reply there is nothing to finish.
    if (!m_downloadReply)
        return;
    // Drains the bytes that arrived with finished; that read may itself fail the update.
    downloadReceived();
    if (m_phase != Phase::downloading)
        return; // failed while reading the rest
    const QString failure = replyFailure(m_downloadReply, QStringLiteral("The download of the update"));
    if (!failure.isEmpty())
        return failUpdate(failure);
    m_downloadStall.reset();
    m_downloadReply->deleteLater();
    m_downloadReply.clear();
    // Closed so the worker reads a complete file from disk.
    m_download.close();
    install();
}

void UpdaterController::install()
{
    setPhase(Phase::installing);
    m_delegate.updaterProgress({UpdateProgress::Step::installing, m_pending->version, m_received, m_pending->length});
    // The worker gets only values copied into locals here, and its results go through shared
    // pointers that both threads hold.
    auto result = std::make_shared<std::optional<QString>>();
    auto refused = std::make_shared<bool>(false);
    const QString archive = m_download.fileName();
    const qint64 length = m_pending->length;
    const QByteArray key = m_configuration.publicKey;
    const QByteArray signature = m_pending->signature;
    const UpdateInstallation installation = m_configuration.installation;
    const QString version = m_pending->version;
    const QString running = m_configuration.runningVersion;
    m_worker = QThread::create([=] {
        *result = verifyArchive(archive, length, key, signature);
        *refused = *result == invalidSignatureReason();
        if (!*result)
            *result = installation.install(archive, version, running);
        // The archive is removed whatever the outcome.
        QFile::remove(archive);
    });
    connect(m_worker, &QThread::finished, this, [this, result, refused] {
        // Runs on this object's thread once the worker has ended.
        m_worker->deleteLater();
        m_worker.clear();
        if (*refused)
            return refuseUpdate(**result);
        installed(*result);
    });
    m_worker->start();
}

void UpdaterController::installed(const std::optional<QString> &failure)
{
    if (failure)
        return failUpdate(*failure);
    TAMLO_DEBUG(
        QStringLiteral("✅ [Updates] Tamlo %1 is installed; it starts with the next restart.").arg(m_pending->version));
    // Remembered so that a later failure or refusal returns to readyToRelaunch rather than idle.
    m_readyVersion = m_pending->version;
    m_pending.reset();
    setPhase(Phase::readyToRelaunch);
    if (m_relaunchWhenReady)
        relaunch();
}

void UpdaterController::failUpdate(const QString &reason)
{
    TAMLO_DEBUG(QStringLiteral("❌ [Updates] ") + reason);
    cancelDownload();
    // The failed item is kept so that automatic downloads skip it.
    m_failedItem = m_pending;
    m_pending.reset();
    m_relaunchWhenReady = false;
    setPhase(m_readyVersion ? Phase::readyToRelaunch : Phase::idle);
    m_delegate.updaterDidAbort(reason);
}

void UpdaterController::refuseUpdate(const QString &reason)
{
    TAMLO_DEBUG(QStringLiteral("❌ [Updates] Refused: ") + reason);
    cancelDownload();
    const AppcastItem item = *m_pending;
    m_refusedItem = item;
    m_refusedReason = reason;
    // A refused item is no longer a failed one, so installUpdate does not need to clear it again.
    m_failedItem.reset();
    m_pending.reset();
    m_relaunchWhenReady = false;
    setPhase(m_readyVersion ? Phase::readyToRelaunch : Phase::idle);
    m_delegate.updaterDidRefuseUpdate(item, reason);
}

void UpdaterController::cancelDownload()
{
    m_downloadStall.reset();
    if (QNetworkReply *reply = m_downloadReply.data()) {
        m_downloadReply.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // The partial file is removed only while it is still open, so an archive already handed to the
    // worker is left to it.
    if (m_download.isOpen()) {
        m_download.close();
        m_download.remove();
    }
}

void UpdaterController::setPhase(Phase phase)
{
    m_phase = phase;
    emit phaseChanged(phase);
}

void UpdaterController::relaunch()
{
    m_relaunchWhenReady = false;
    // Calls during the notice period are ignored, so only one relaunch is requested.
    if (m_restartAnnounced)
        return; // the restart comes already
    // Said first, so that the program does not vanish without a word.
    m_delegate.updaterProgress({UpdateProgress::Step::restarting, m_readyVersion.value_or(QString()), 0, 0});
    const QString program = m_configuration.installation.launchProgram();
    // With no notice the relaunch is requested at once and the flag is never set.
    if (m_configuration.restartNotice <= Scheduler::Duration(0)) {
        emit relaunchRequested(program);
        return;
    }
    m_restartAnnounced = true;
    m_scheduler.singleShot(m_configuration.restartNotice, this, [this, program] {
        m_restartAnnounced = false;
        emit relaunchRequested(program);
    });
}

} // namespace tamlo

#include "moc_UpdaterController.cpp"
