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
#include "platform/Numeric.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "store/SessionPersistenceManager.h"

namespace tamlo {

namespace {

// Seconds until the session expires; a session without expiry counts as expiring at
// 1970-01-01, as the service's "expires_at" 0 would.
double secondsToExpiry(const BackendSession &session, const QDateTime &now)
{
    return secondsBetween(now, session.expiresAt.value_or(fromSecondsSince1970(0)));
}

} // namespace

// --- Restore

void AuthManager::restoreSession()
{
    m_client->currentSession(this, [this](BackendResult<BackendSession> result) {
        const auto signedOut = [this] {
            m_currentUserId.reset();
            setAuthenticated(false);
            setCurrentUserEmail(std::nullopt);
        };
        if (const auto *error = std::get_if<BackendError>(&result)) {
            signedOut();
            TAMLO_DEBUG(QStringLiteral("⚠️ [AuthManager] Session restore failed: ") + error->description());
            emit sessionRestoreFinished();
            return;
        }
        const BackendSession &session = std::get<BackendSession>(result);
        if (secondsToExpiry(session, m_services.clock.now()) < kRestoreMinimumLifetime) {
            signedOut();
            emit sessionRestoreFinished();
            return;
        }

        const QString newUserId = session.user.idString();
        if (m_services.sessionStore)
            m_services.sessionStore->setActiveUser(newUserId);
        const std::optional<QString> previousUserId = m_currentUserId;
        m_currentUserId = newUserId;
        setAuthenticated(true);
        setCurrentUserEmail(session.user.email);

        startTokenRefreshTimer();
        startActivityMonitor();
        if (m_analytics)
            m_analytics->identify(newUserId);

        TAMLO_DEBUG(QStringLiteral("[Auth] Session restored for user ") + log::shortUserId(newUserId) +
                    QStringLiteral("..."));
        postEffectiveUserChange(previousUserId, newUserId);
        NotificationCenter::defaultCenter().post(kDidSignIn);
        emit sessionRestoreFinished();
    });
}

// --- Timers and triggers

void AuthManager::startTokenRefreshTimer()
{
    const quint64 generation = ++m_upkeepGeneration;
    m_refreshTimer =
        m_services.scheduler.schedule(seconds(kTokenRefreshInterval), true, this, [this] { refreshTokenIfNeeded(); });
    // Wake and activation are handled while the timer exists (isUpkeepRunning).
    // The network watch: one connection, and a first report of the current state,
    // as a path monitor reports the path it starts on.
    disconnect(m_networkWatch);
    m_networkWatch = {};
    if (NetworkMonitor *monitor = m_services.networkMonitor) {
        m_networkWatch = connect(monitor, &NetworkMonitor::onlineChanged, this, &AuthManager::onNetworkChanged);
        if (monitor->isOnline()) {
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation == m_upkeepGeneration) // not stopped or restarted meanwhile
                        onNetworkChanged(true);
                },
                Qt::QueuedConnection);
        }
    }
}

void AuthManager::onNetworkChanged(bool online)
{
    if (!online)
        return;
    TAMLO_DEBUG(QStringLiteral("🌐 [AuthManager] Network available, checking token..."));
    refreshTokenIfNeeded();
}

void AuthManager::handleWakeFromSleep()
{
    if (!isUpkeepRunning())
        return;
    TAMLO_DEBUG(QStringLiteral("💤 [AuthManager] Woke from sleep, checking token..."));
    refreshTokenIfNeeded();
}

void AuthManager::handleAppActivated()
{
    if (!isUpkeepRunning())
        return;
    refreshTokenIfNeeded();
}

void AuthManager::startActivityMonitor()
{
    m_activityTimer =
        m_services.scheduler.schedule(seconds(kActivityCheckInterval), true, this, [this] { checkSessionActivity(); });
}

void AuthManager::stopUpkeep()
{
    ++m_upkeepGeneration;
    m_refreshTimer.reset();
    m_activityTimer.reset();
    disconnect(m_networkWatch);
    m_networkWatch = {};
}

// --- Refresh

void AuthManager::refreshTokenIfNeeded()
{
    runRefreshCheck([] {});
}

void AuthManager::runRefreshCheck(std::function<void()> done)
{
    if (m_isRefreshing) {
        TAMLO_DEBUG(QStringLiteral("🔄 [AuthManager] Refresh already in progress, skipping"));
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
    };
    m_client->currentSession(this, [this, finish](BackendResult<BackendSession> result) {
        if (const auto *error = std::get_if<BackendError>(&result)) {
            TAMLO_DEBUG(QStringLiteral("❌ [AuthManager] Token refresh failed: ") + error->description());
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
        if (remaining >= kRefreshThreshold) {
            finish();
            return;
        }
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
        } else {
            TAMLO_DEBUG(successLine);
            logSessionEvent(QStringLiteral("token_refresh"));
        }
        done();
    });
}

void AuthManager::handleUnauthorized(QObject *context, std::function<void(bool usable)> completion)
{
    TAMLO_DEBUG(QStringLiteral("🔑 [AuthManager] Received 401, attempting token refresh..."));
    runRefreshCheck([this, context = QPointer<QObject>(context), completion = std::move(completion)]() {
        const auto deliver = [context, completion](bool usable) {
            if (context)
                completion(usable);
        };
        if (!m_client) {
            QMetaObject::invokeMethod(
                this, [deliver] { deliver(false); }, Qt::QueuedConnection);
            return;
        }
        m_client->currentSession(this, [deliver](BackendResult<BackendSession> result) { deliver(!isError(result)); });
    });
}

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
    if (idle > kSessionTimeoutInterval && !m_isSessionStale) {
        TAMLO_DEBUG(
            QStringLiteral("⏰ [AuthManager] Session stale after %1h inactivity").arg(truncToInt64(idle / 3600)));
        m_isSessionStale = true;
    }
}

AuthManager::FreshSessionResult AuthManager::promptReauthentication()
{
    if (!m_alert) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [AuthManager] No re-authentication alert installed"));
        return FreshSessionResult::cancelled;
    }
    if (m_alert->run() != ReauthenticationAlertInterface::Choice::signIn)
        return FreshSessionResult::cancelled;
    m_isSessionStale = false;
    setAuthenticated(false);
    // Sent with the token still held: the person signs in again from the menu.
    QMetaObject::invokeMethod(
        this, [this] { logSessionEvent(QStringLiteral("session_timeout")); }, Qt::QueuedConnection);
    return FreshSessionResult::needsReauth;
}

} // namespace tamlo
