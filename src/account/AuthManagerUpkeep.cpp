// Keeping the sign-in usable: restore at creation, token refresh, 401 handling,
// inactivity and the re-authentication alert.
#include "account/AuthManager.h"

#include "account/AccountAnalyticsInterface.h"
#include "account/ReauthenticationAlertInterface.h"
#include "backend/BackendClient.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NetworkMonitor.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/Numeric.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "store/SessionPersistenceManager.h"

#include <algorithm>
#include <utility>

namespace tamlo {

namespace {

// Seconds until the session expires; a session without expiry counts as expiring at
// 1970-01-01, as the service's "expires_at" 0 would.
double secondsToExpiry(const BackendSession &session, const QDateTime &now)
{
    // A session without expiresAt is measured against the 1970 epoch, so the result is a large
    // negative number of seconds and the session reads as long expired.
    return secondsBetween(now, session.expiresAt.value_or(fromSecondsSince1970(0)));
}

} // namespace

// --- Restore

void AuthManager::restoreSession()
{
    // A second call while a read is outstanding returns at once; the outcome of the outstanding
    // read serves both.
    if (m_isRestoring)
        return;
    m_isRestoring = true;
    // Sign-in and sign-out bump m_personGeneration, so comparing it in the callback tells whether
    // the person changed while the session was being read.
    const quint64 generation = m_personGeneration;
    m_client->currentSession(this, [this, generation](BackendResult<BackendSession> result) {
        m_isRestoring = false;
        const auto reportFinished = [this] {
            // m_restoreReported stays true after the first report, so sessionRestoreFinished is
            // emitted only once, even when a passing failure leads to later restores.
            if (!std::exchange(m_restoreReported, true))
                emit sessionRestoreFinished();
        };
        // A sign-in or sign-out while the session was read: the person's own choice holds.
        if (generation != m_personGeneration) {
            reportFinished();
            return;
        }
        const auto signedOut = [this] {
            m_currentUserId.reset();
            setAuthenticated(false);
            setCurrentUserEmail(std::nullopt);
        };
        if (const auto *error = std::get_if<BackendError>(&result)) {
            signedOut();
            TAMLO_DEBUG(QStringLiteral("⚠️ [AuthManager] Session restore failed: ") + error->description());
            // Nothing stored, or a refresh token the backend refused: there is nothing
            // to come back to. Anything else (no network yet at login, a backend
            // hiccup) keeps the stored session for the next try.
            const bool passing = error->kind != BackendError::Kind::NotSignedIn && !error->isRefreshTokenRefused();
            setRestorePending(passing);
            if (passing)
                scheduleRetry();
            reportFinished();
            return;
        }
        setRestorePending(false);
        const BackendSession &session = std::get<BackendSession>(result);
        // A session that would expire within kRestoreMinimumLifetime is treated as signed out.
        // Because the restore is no longer pending, nothing retries it.
        if (secondsToExpiry(session, m_services.clock.now()) < kRestoreMinimumLifetime) {
            signedOut();
            reportFinished();
            return;
        }

        const QString newUserId = session.user.idString();
        if (m_services.sessionStore)
            m_services.sessionStore->setActiveUser(newUserId);
        const std::optional<QString> previousUserId = m_currentUserId;
        m_currentUserId = newUserId;
        // Bumping the generation counts as a change of person, so a restore or callback that
        // captured the earlier generation discards its result.
        ++m_personGeneration;
        setAuthenticated(true);
        setCurrentUserEmail(session.user.email);

        // Upkeep starts only once the person is set, because its timers and triggers check
        // isUpkeepRunning.
        startTokenRefreshTimer();
        startActivityMonitor();
        if (m_analytics)
            m_analytics->identify(newUserId);

        TAMLO_DEBUG(QStringLiteral("[Auth] Session restored for user ") + log::shortUserId(newUserId) +
                    QStringLiteral("..."));
        // The change is posted even when previousUserId equals newUserId.
        postEffectiveUserChange(previousUserId, newUserId);
        m_services.notificationCenter.post(notifications::kDidSignIn);
        reportFinished();
    });
}

void AuthManager::setRestorePending(bool pending)
{
    m_restorePending = pending;
    // m_retryTask is shared by restore retries and refresh retries, so it is dropped only when no
    // upkeep is running that could still need it.
    if (!pending && !isUpkeepRunning())
        m_retryTask.reset();
    // The network watch depends on m_restorePending, so it is re-evaluated on every change.
    updateNetworkWatch();
}

void AuthManager::onSessionExpired()
{
    // The stored session is gone with the refused token; nothing is left to restore.
    setRestorePending(false);
    // A refusal met while nobody is signed in, such as during a restore, ends here without a
    // sign-out or a user-change notification.
    if (!m_currentUserId)
        return;
    TAMLO_DEBUG(QStringLiteral("⚠️ [AuthManager] The backend refused the refresh token; signing out"));
    signOut(SignOutReason::authExpired);
}

// --- Timers and triggers

void AuthManager::startTokenRefreshTimer()
{
    // Bumping m_upkeepGeneration marks work queued by an earlier start as stale; stopUpkeep bumps
    // it too.
    const quint64 generation = ++m_upkeepGeneration;
    m_refreshTimer =
        m_services.scheduler.schedule(seconds(kTokenRefreshInterval), true, this, [this] { refreshTokenIfNeeded(); });
    // A waiting restore retry is dropped; later failures schedule refresh retries through
    // scheduleRetry instead.
    m_retryTask.reset();
    scheduleRenewal();
    // Wake and activation are handled while the timer exists (isUpkeepRunning).
    // The network watch: one connection, and a first report of the current state,
    // as a path monitor reports the path it starts on.
    updateNetworkWatch();
    // The first report is queued rather than called, so the check runs after the current caller
    // finishes. The generation test skips it if upkeep was stopped or restarted in between.
    if (NetworkMonitor *monitor = m_services.networkMonitor; monitor && monitor->isOnline()) {
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_upkeepGeneration) // not stopped or restarted meanwhile
                    onNetworkChanged(true);
            },
            Qt::QueuedConnection);
    }
}

void AuthManager::updateNetworkWatch()
{
    NetworkMonitor *monitor = m_services.networkMonitor;
    const bool wanted = monitor && (isUpkeepRunning() || m_restorePending);
    // Calling again with an unchanged state does nothing, which keeps at most one connection to
    // onlineChanged.
    if (wanted == bool(m_networkWatch))
        return;
    if (wanted)
        m_networkWatch = connect(monitor, &NetworkMonitor::onlineChanged, this, &AuthManager::onNetworkChanged);
    else
        disconnect(std::exchange(m_networkWatch, {}));
}

// Renewal comes at the lifetime minus the larger of kRenewalLead and the part left after
// kRenewalShare, but never before half the lifetime. When kRenewalLead exceeds half the lifetime,
// renewal falls at the midpoint; a lifetime of 0 or less renews at once.
double AuthManager::renewalDelay(double lifetime)
{
    if (lifetime <= 0)
        return 0;
    const double earliestLead = std::max(kRenewalLead, lifetime * (1 - kRenewalShare));
    return std::max(lifetime - earliestLead, lifetime / 2);
}

void AuthManager::scheduleRenewal()
{
    // Dropping the previous task first leaves at most one renewal scheduled per call, and none
    // when the session has no expiry.
    m_renewalTask.reset();
    const std::optional<BackendSession> &session = m_client ? m_client->session() : std::nullopt;
    // Without an expiry every check renews; the timer's checks do.
    if (!session || !session->expiresAt)
        return;
    // An expiry already past gives a non-positive lifetime, and so a renewal with no delay.
    const double delay = renewalDelay(secondsBetween(m_services.clock.now(), *session->expiresAt));
    // The realtime channels take the new token from the client, so they never hold
    // an expired one.
    m_renewalTask = m_services.scheduler.schedule(seconds(delay), false, this, [this] {
        TAMLO_DEBUG(QStringLiteral("🔄 [AuthManager] Renewing the token ahead of its expiry"));
        // The renewal is a forced check: it refreshes without reading the expiry first.
        runRefreshCheck(true, [] {});
    });
}

void AuthManager::scheduleRetry()
{
    // A retry already waiting keeps its time: failures answered from the client's
    // wait must not push it back.
    if (m_retryTask && m_retryTask->isActive())
        return;
    // The task decides what to do when it fires. A pending restore wins over a refresh check, and
    // when neither applies it does nothing.
    m_retryTask = m_services.scheduler.schedule(seconds(kRetryInterval), false, this, [this] {
        if (m_restorePending)
            restoreSession();
        else if (isUpkeepRunning())
            runRefreshCheck(true, [] {});
    });
}

void AuthManager::onNetworkChanged(bool online)
{
    // Going offline is ignored; only the network coming back triggers a check.
    if (!online)
        return;
    TAMLO_DEBUG(QStringLiteral("🌐 [AuthManager] Network available, checking token..."));
    onTrigger(true);
}

void AuthManager::handleWakeFromSleep()
{
    // Without upkeep or a pending restore there is nothing to check.
    if (!isUpkeepRunning() && !m_restorePending)
        return;
    TAMLO_DEBUG(QStringLiteral("💤 [AuthManager] Woke from sleep, checking token..."));
    onTrigger(true);
}

void AuthManager::handleAppActivated()
{
    // Activation is not a fresh trigger, so the client's retryRefreshNow is not called;
    // onTrigger's guard applies as for the other triggers.
    onTrigger(false);
}

void AuthManager::onTrigger(bool fresh)
{
    if (!m_client || (!isUpkeepRunning() && !m_restorePending))
        return;
    // Fresh triggers (network back, wake from sleep) first call retryRefreshNow on the client. A
    // pending restore then takes precedence over a refresh check.
    if (fresh)
        m_client->retryRefreshNow();
    if (m_restorePending)
        restoreSession();
    else
        refreshTokenIfNeeded();
}

void AuthManager::startActivityMonitor()
{
    // Repeats every kActivityCheckInterval. It only marks the session stale, and
    // requireFreshSession acts on that mark.
    m_activityTimer =
        m_services.scheduler.schedule(seconds(kActivityCheckInterval), true, this, [this] { checkSessionActivity(); });
}

void AuthManager::stopUpkeep()
{
    // Makes a first network report still queued by startTokenRefreshTimer skip itself.
    ++m_upkeepGeneration;
    m_refreshTimer.reset();
    m_renewalTask.reset();
    m_retryTask.reset();
    m_activityTimer.reset();
    // Cleared so that a refresh check still in flight does not start a forced renewal after upkeep
    // stops.
    m_renewAfterCheck = false;
    // The watch stays connected while a restore is still pending.
    updateNetworkWatch();
}

// --- Refresh

void AuthManager::refreshTokenIfNeeded()
{
    runRefreshCheck(false, [] {});
}

// At most one check runs at a time. done is called once per call: at once when the call is
// skipped, otherwise when the check ends.
void AuthManager::runRefreshCheck(bool force, std::function<void()> done)
{
    if (m_isRefreshing) {
        TAMLO_DEBUG(QStringLiteral("🔄 [AuthManager] Refresh already in progress, skipping"));
        // A renewal that came due is not lost: it runs once this check has ended.
        m_renewAfterCheck = m_renewAfterCheck || force;
        done();
        return;
    }
    if (!m_client) {
        done();
        return;
    }
    m_isRefreshing = true;
    auto finish = [this, done = std::move(done)] {
        m_isRefreshing = false;
        done();
        // The deferred forced check runs only if upkeep is still running, so a sign-out in the
        // meantime drops it.
        if (std::exchange(m_renewAfterCheck, false) && isUpkeepRunning())
            runRefreshCheck(true, [] {});
    };
    // A forced check refreshes without reading the expiry first.
    if (force) {
        refreshNow(QStringLiteral("✅ [AuthManager] Token refreshed successfully"), finish);
        return;
    }
    m_client->currentSession(this, [this, finish](BackendResult<BackendSession> result) {
        if (const auto *error = std::get_if<BackendError>(&result)) {
            TAMLO_DEBUG(QStringLiteral("❌ [AuthManager] Token refresh failed: ") + error->description());
            // Only passing errors are retried. Not-signed-in, a changed session and a refused
            // refresh token are not.
            if (error->kind != BackendError::Kind::NotSignedIn && error->kind != BackendError::Kind::SessionChanged &&
                !error->isRefreshTokenRefused() && isUpkeepRunning())
                scheduleRetry();
            finish();
            return;
        }
        const BackendSession &session = std::get<BackendSession>(result);
        if (!session.expiresAt) {
            TAMLO_DEBUG(QStringLiteral("⚠️ [AuthManager] Session has no expiry timestamp, forcing refresh"));
            refreshNow(QStringLiteral("✅ [AuthManager] Token refreshed successfully (no expiry)"), finish);
            return;
        }
        const double remaining = secondsBetween(m_services.clock.now(), *session.expiresAt);
        // A token with at least kRefreshThreshold seconds left is kept as it is.
        if (remaining >= kRefreshThreshold) {
            finish();
            return;
        }
        // The minutes are truncated toward zero, so 299 seconds left logs as 4min.
        TAMLO_DEBUG(QStringLiteral("🔄 [AuthManager] Token expiring soon (in %1min), refreshing...")
                        .arg(truncToInt64(remaining / 60)));
        refreshNow(QStringLiteral("✅ [AuthManager] Token refreshed successfully"), finish);
    });
}

void AuthManager::refreshNow(const QString &successLine, std::function<void()> done)
{
    m_client->refreshSession(this, [this, successLine, done = std::move(done)](BackendResult<BackendSession> result) {
        if (const auto *error = std::get_if<BackendError>(&result)) {
            TAMLO_DEBUG(QStringLiteral("❌ [AuthManager] Token refresh failed: ") + error->description());
            // A refusal ends the sign-in (the client's sessionExpired); a passing
            // failure is tried again, at most once a kRetryInterval.
            if (error->kind != BackendError::Kind::SessionChanged && !error->isRefreshTokenRefused() &&
                isUpkeepRunning())
                scheduleRetry();
        } else {
            TAMLO_DEBUG(successLine);
            // Each successful refresh also records a "token_refresh" session event.
            logSessionEvent(QStringLiteral("token_refresh"));
        }
        done();
    });
}

void AuthManager::handleUnauthorized(QObject *context, std::function<void(bool usable)> completion)
{
    TAMLO_DEBUG(QStringLiteral("🔑 [AuthManager] Received 401, attempting token refresh..."));
    // This is a plain check: it refreshes only when the token is near expiry or has none.
    // Afterwards, usable means the client's current session reads without error.
    runRefreshCheck(false, [this, context = QPointer<QObject>(context), completion = std::move(completion)]() {
        const auto deliver = [context, completion](bool usable) {
            // The QPointer becomes null when context is destroyed, and completion is then skipped.
            if (context)
                completion(usable);
        };
        if (!m_client) {
            // Queued so that, on this path too, completion runs after handleUnauthorized has
            // returned.
            QMetaObject::invokeMethod(
                this, [deliver] { deliver(false); }, Qt::QueuedConnection);
            return;
        }
        m_client->currentSession(this,
                                 [deliver](const BackendResult<BackendSession> &result) { deliver(!isError(result)); });
    });
}

// Counts attempts per key. The first kMaxRetries calls return true; the next returns false and
// forgets the key, so a later call starts a new count. Nothing here resets the count after a
// success.
bool AuthManager::shouldRetry(const QString &key)
{
    const int count = m_retryCount.value(key, 0);
    if (count >= kMaxRetries) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [AuthManager] Max retries reached for ") + key +
                    QStringLiteral(", not retrying"));
        m_retryCount.remove(key);
        return false;
    }
    m_retryCount.insert(key, count + 1);
    return true;
}

// --- Inactivity

QDateTime AuthManager::lastActivityTime() const
{
    // Without a stored time the session counts as active now, so idle time is zero until
    // updateActivity first stores one.
    return m_services.defaults.date(kLastActivityTimeKey).value_or(m_services.clock.now());
}

void AuthManager::updateActivity()
{
    m_services.defaults.setDate(kLastActivityTimeKey, m_services.clock.now());
    m_isSessionStale = false;
}

AuthManager::FreshSessionResult AuthManager::requireFreshSession()
{
    if (!m_isSessionStale)
        return FreshSessionResult::ok;
    return promptReauthentication();
}

void AuthManager::checkSessionActivity()
{
    const double idle = secondsBetween(lastActivityTime(), m_services.clock.now());
    // Only the transition is logged. The stale mark stays until updateActivity or a sign-in choice
    // in the alert clears it.
    if (idle > kSessionTimeoutInterval && !m_isSessionStale) {
        TAMLO_DEBUG(
            QStringLiteral("⏰ [AuthManager] Session stale after %1h inactivity").arg(truncToInt64(idle / 3600)));
        m_isSessionStale = true;
    }
}

AuthManager::FreshSessionResult AuthManager::promptReauthentication()
{
    // Without an alert the person cannot be asked, so the caller gets cancelled.
    if (!m_alert) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [AuthManager] No re-authentication alert installed"));
        return FreshSessionResult::cancelled;
    }
    if (m_alert->run() != ReauthenticationAlertInterface::Choice::signIn)
        return FreshSessionResult::cancelled;
    m_isSessionStale = false;
    // Only the published authenticated flag drops; m_currentUserId, the client's session and
    // upkeep stay as they are.
    setAuthenticated(false);
    // Sent with the token still held: the person signs in again from the menu.
    QMetaObject::invokeMethod(
        this, [this] { logSessionEvent(QStringLiteral("session_timeout")); }, Qt::QueuedConnection);
    // This returns before the queued "session_timeout" event is sent.
    return FreshSessionResult::needsReauth;
}

} // namespace tamlo
