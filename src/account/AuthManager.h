#pragma once

#include "account/AuthManagerInterface.h"
#include "account/AuthManagerSessionInterface.h"
#include "account/SignOutReason.h"
#include "backend/BackendResult.h"
#include "backend/BackendSession.h"
#include "backend/PollBackoff.h"

#include <QDateTime>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tamlo {

class AccountAnalyticsInterface;
class AccountSyncInterface;
class BackendClient;
class BackendSessionStore;
class Clock;
struct FunctionCall;
class NetworkMonitor;
class NotificationCenter;
class ReauthenticationAlertInterface;
class ScheduledTask;
class Scheduler;
class SecretStore;
class SessionPersistenceManager;
class UrlOpener;
class UserDefaults;

// The one owner of the backend client and of the signed-in person.
//
// Sign-in is Google through the backend's auth service, authorization code with
// PKCE: the person signs in in their browser, which comes back to
// "<urlScheme>://auth-callback"; the desktop shell hands that address to
// handleOpenURL. A sign-in that gets no callback within kSignInTimeout ends as
// cancelled; while the browser is open the person may start over (a new attempt
// replaces the old one). The client's session is kept in the secret store and
// restored at creation; a restore that fails for a passing reason (no network yet)
// keeps the stored session and tries again when the network returns, on wake, on
// activation and at most every kRetryInterval. While someone is signed in the access
// token is renewed ahead of its expiry (see renewalDelay), checked by a timer, on
// wake, activation and network return, and inactivity is watched. A refresh token
// the backend refuses for good ends the sign-in with the reason authExpired.
//
// Every change of person is announced on the injected notification centre
// (platform/NotificationNames.h): kEffectiveUserDidChange (with "previousUserId", "newUserId", "timestamp" and, for
// a sign-out, "reason"), then, after a sign-in or restore, kDidSignIn. Both are
// posted once the published state is final. Uploads of the previous person are
// cancelled (AccountSyncInterface) before the session store changes its active user.
//
// Main thread only. Logs cut user identifiers to 8 characters, mask e-mail
// addresses and never carry a token, an authorization code or a callback's query.
class AuthManager final : public AuthManagerInterface, public AuthManagerSessionInterface
{
    Q_OBJECT
public:
    static const QString kLastActivityTimeKey;  // "last_activity_time"
    static const QString kCallbackHost;         // "auth-callback"
    static const QString kSessionEventFunction; // "log-session-event"
    static const QString kNotConfiguredMessage; // "Supabase not configured"

    static constexpr double kTokenRefreshInterval = 3300;    // seconds, first delay and period
    static constexpr double kRefreshThreshold = 600;         // renew when less remains
    static constexpr double kRestoreMinimumLifetime = 30;    // a stored session with less counts as gone
    static constexpr double kActivityCheckInterval = 300;    // inactivity check period
    static constexpr double kSessionTimeoutInterval = 21600; // inactivity that makes a session stale
    static constexpr double kSignInTimeout = 600;            // waiting for the browser's callback
    static constexpr int kMaxRetries = 1;                    // retries per request key after a 401
    static constexpr double kRetryInterval = 60;             // after a restore or renewal that failed in passing
    static constexpr double kRenewalLead = 60;               // renew at least this long before the expiry
    static constexpr double kRenewalShare = 0.9;             // and no later than at this share of the lifetime
    static constexpr double kSignOutResendInterval = 30;     // a missed sign-out goes again after this, backing off

    // What the manager works with. All must outlive it; the optional ones may be null.
    struct Services
    {
        SecretStore &secrets; // the stored sign-in session
        const Clock &clock;
        Scheduler &scheduler;                              // refresh, inactivity and sign-in timers
        UserDefaults &defaults;                            // "last_activity_time"
        UrlOpener &urlOpener;                              // the browser
        NotificationCenter &notificationCenter;            // sign-ins and changes of person
        NetworkMonitor *networkMonitor = nullptr;          // refresh when the network returns
        SessionPersistenceManager *sessionStore = nullptr; // follows the signed-in person
    };

    // Reads "SUPABASE_URL" and "SUPABASE_ANON_KEY" of the main bundle. When they name
    // a backend (BackendSettings::isConfigured), makes the backend client and starts
    // restoring the stored session (without waiting). Otherwise the backend is off for
    // good (local mode) and every sign-in reports kNotConfiguredMessage.
    explicit AuthManager(Services services, QObject *parent = nullptr);
    ~AuthManager() override;

    // Seams installed after creation (not owned; null removes).
    void setSyncService(AccountSyncInterface *sync) { m_sync = sync; }
    void setAnalytics(AccountAnalyticsInterface *analytics) { m_analytics = analytics; }
    void setReauthenticationAlert(ReauthenticationAlertInterface *alert) { m_alert = alert; }

    // --- Published state (each setter emits its change signal on every assignment)
    bool isAuthenticated() const override { return m_isAuthenticated; }
    // The backend client was made.
    bool hasAccountService() const override { return m_client != nullptr; }
    std::optional<QString> currentUserEmail() const override { return m_currentUserEmail; }
    bool isLoading() const override { return m_isLoading; }
    std::optional<QString> errorMessage() const override { return m_errorMessage; }

    // The signed-in person's canonical upper-case UUID (kept after the
    // re-authentication alert until the next sign-in or sign-out).
    std::optional<QString> currentUserId() const override { return m_currentUserId; }
    // The shared backend client; null when the backend is not configured. Made once.
    BackendClient *supabaseClient() const override { return m_client; }

    // A browser sign-in is waiting for its callback.
    bool isOAuthFlowActive() const { return m_isOAuthFlowActive; }
    // A refresh check is running.
    bool isRefreshing() const { return m_isRefreshing; }
    // No activity for more than kSessionTimeoutInterval; cleared by the alert's
    // "Sign In" and by updateActivity.
    bool isSessionStale() const { return m_isSessionStale; }
    // Whether the refresh timer, the inactivity timer, the wake and activation
    // handling and the network watch run (from a sign-in or restore to the sign-out).
    bool isUpkeepRunning() const { return m_refreshTimer != nullptr; }
    // A stored session could not be restored for a passing reason and waits for
    // the next try; nobody is signed in meanwhile.
    bool isRestorePending() const { return m_restorePending; }

    // Seconds from receiving a session that lives `lifetime` seconds to its renewal:
    // kRenewalLead before the expiry or at kRenewalShare of the lifetime, whichever
    // is earlier, but never before half of it has passed.
    static double renewalDelay(double lifetime);

    // The callback scheme: the first scheme of the first CFBundleURLTypes entry;
    // else "tamlo-dev" when the bundle identifier contains ".dev"; else "tamlo".
    static QString urlScheme();

    // --- Sign-in

    // Starts the Google sign-in in the browser and returns at once.
    void signInWithGoogle() override;
    // Every address the program is asked to open. Sign-in callbacks are processed;
    // anything else is ignored.
    void handleOpenURL(const QUrl &url);

    // --- Upkeep

    // Renews the access token when less than kRefreshThreshold remains or the session
    // has no expiry. One check at a time: a trigger during a check returns at once.
    // A renewal that fails in passing is tried again after kRetryInterval.
    void refreshTokenIfNeeded();
    // After an HTTP 401: a refresh check, then whether a usable session exists.
    void handleUnauthorized(QObject *context, std::function<void(bool usable)> completion) override;
    // Whether one more attempt is allowed for the request key (answers alternate
    // true, false for one key).
    bool shouldRetry(const QString &key) override;
    // The inactivity check the timer runs.
    void checkSessionActivity();
    // "last_activity_time" when it holds a date; otherwise now.
    QDateTime lastActivityTime() const;
    // Stores now under "last_activity_time" and clears the stale mark.
    void updateActivity() override;
    // ok while the session is not stale; otherwise promptReauthentication's answer.
    FreshSessionResult requireFreshSession() override;
    // Asks the person, modally, to sign in again. "Sign In" marks the person signed
    // out in the published state only and logs a "session_timeout" event.
    FreshSessionResult promptReauthentication();

    // --- User changes, sign-out, session events

    // Ends the sign-in: upkeep stops, uploads are cancelled, the session store lets
    // go of the person, the backend gets the "sign_out" event and then ends the
    // person's sessions, and the change is announced. Returns at once; the outcome
    // shows in the published state. A sign-out the backend missed (with its event,
    // when that was missed too) goes again every kSignOutResendInterval, backing off
    // while it fails (PollBackoff), until the backend takes it.
    void signOut(SignOutReason reason) override;
    // Posts kEffectiveUserDidChange; absent identifiers are null values.
    void postEffectiveUserChange(const std::optional<QString> &previousUserId, const std::optional<QString> &newUserId,
                                 std::optional<SignOutReason> reason = std::nullopt);
    // Sends the event to the "log-session-event" edge function with the session's
    // token, fire and forget: nothing is waited for, retried or reported.
    void logSessionEvent(const QString &eventType);
    // The call to "log-session-event" for this event.
    static FunctionCall sessionEventCall(const QString &eventType);
    // A missed sign-out is waiting for its next resend.
    bool isResendingMissedSignOut() const;

public slots:
    // The shell calls these when the computer wakes and when the program becomes
    // active; they check the token while upkeep runs.
    void handleWakeFromSleep();
    void handleAppActivated();

signals:
    // The restore at creation has ended, signed in or not (not emitted without a
    // backend client).
    void sessionRestoreFinished();

private:
    void setAuthenticated(bool value);
    void setCurrentUserEmail(const std::optional<QString> &value);
    void setLoading(bool value);
    void setErrorMessage(const std::optional<QString> &value);

    void setupSupabaseClient();
    void onClientSessionChanged();
    void onSessionExpired();

    // Sign-in
    void performGoogleSignIn();
    void endBrowserWait();
    void onSignInTimeout();
    void completeSignIn(const QUrl &url);
    void finishSignIn(const BackendSession &session);

    // Upkeep
    void restoreSession();
    void setRestorePending(bool pending);
    void startTokenRefreshTimer();
    void startActivityMonitor();
    void stopUpkeep();
    void updateNetworkWatch();
    void scheduleRenewal();
    void scheduleRetry();
    void runRefreshCheck(bool force, std::function<void()> done);
    void refreshNow(const QString &successLine, std::function<void()> done);
    void onNetworkChanged(bool online);
    // A wake, an activation or the network's return: the restore that waits, or the
    // upkeep's check. fresh: the cause of a failure may be gone, so try at once.
    void onTrigger(bool fresh);
    // Starts the resends of a sign-out the backend missed, unless they run.
    void resendMissedSignOuts();

    Services m_services;
    AccountSyncInterface *m_sync = nullptr;
    AccountAnalyticsInterface *m_analytics = nullptr;
    ReauthenticationAlertInterface *m_alert = nullptr;

    bool m_isAuthenticated = false;
    std::optional<QString> m_currentUserEmail;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_currentUserId;
    BackendClient *m_client = nullptr; // child QObject

    bool m_isOAuthFlowActive = false;
    std::unique_ptr<ScheduledTask> m_signInTimeout;

    std::unique_ptr<ScheduledTask> m_refreshTimer;
    std::unique_ptr<ScheduledTask> m_renewalTask; // renewal ahead of the expiry
    std::unique_ptr<ScheduledTask> m_retryTask;   // after a restore or renewal that failed in passing
    bool m_isRefreshing = false;
    bool m_renewAfterCheck = false; // a renewal came due while a check ran
    bool m_restorePending = false;
    bool m_isRestoring = false;
    bool m_restoreReported = false; // sessionRestoreFinished was emitted
    quint64 m_personGeneration = 0; // advances with every sign-in and sign-out
    QMetaObject::Connection m_networkWatch;
    quint64 m_upkeepGeneration = 0; // advances with every start and stop of the upkeep
    QHash<QString, int> m_retryCount;
    std::unique_ptr<ScheduledTask> m_activityTimer;
    bool m_isSessionStale = false;
    std::unique_ptr<ScheduledTask> m_signOutResend; // while the backend has not taken a sign-out
    PollBackoff m_signOutBackoff;

    bool m_installingStoredSession = false;
    // Last: its worker posts to this object, so it stops before the rest goes.
    std::unique_ptr<BackendSessionStore> m_sessionStore;
};

} // namespace tamlo
