/*
 * Runs the account's sign-in and holds the signed-in person, on top of one backend client made
 * here when the backend is configured. At creation the stored session is loaded without waiting,
 * installed quietly and then restored. A sign-in goes signInWithGoogle, then a queued
 * performGoogleSignIn that opens the browser and arms a timeout, then handleOpenURL, which filters
 * the callback and ends the wait, then completeSignIn, which exchanges the code, then
 * finishSignIn, which switches the person, publishes the state, starts upkeep and announces the
 * change. m_isOAuthFlowActive and m_signInTimeout are shared by the sign-in steps;
 * m_installingStoredSession silences onClientSessionChanged while a stored session is installed.
 */
#include "account/AuthManager.h"

#include "account/AccountAnalyticsInterface.h"
#include "account/AccountSyncInterface.h"
#include "account/BackendSessionStore.h"
#include "backend/BackendClient.h"
#include "backend/BackendSettings.h"
#include "platform/BundleInfo.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/Scheduler.h"
#include "platform/UrlOpener.h"
#include "store/SessionPersistenceManager.h"

#include <QJsonArray>

#include <utility>

namespace tamlo {

const QString AuthManager::kLastActivityTimeKey = QStringLiteral("last_activity_time");
const QString AuthManager::kCallbackHost = QStringLiteral("auth-callback");
const QString AuthManager::kSessionEventFunction = QStringLiteral("log-session-event");
const QString AuthManager::kNotConfiguredMessage = QStringLiteral("Supabase not configured");

namespace {

// What may be logged of an address: scheme and host, never the query (a callback's
// query carries the authorization code).
QString addressForLog(const QUrl &url)
{
    return url.scheme() + QStringLiteral("://") + url.host();
}

// The first query item with this name that has a value ("name=..."); "+" is kept, as
// the URL standard does not make it a space. Only the query is read, not the fragment.
std::optional<QString> firstQueryValue(const QUrl &url, const QString &name)
{
    // Fully encoded, so an escaped "%26" inside a value is not taken for a separator; each key and
    // value is decoded only after the split.
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty())
        return std::nullopt;
    for (const QString &item : query.split(u'&')) {
        const qsizetype eq = item.indexOf(u'=');
        // The first item whose decoded key matches decides, so "error&error=x" yields no value and
        // the later item is not read.
        const QString key = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8());
        if (key != name)
            continue;
        if (eq < 0)
            return std::nullopt; // present without a value
        // "a+b%20c" comes back as "a+b c", because percent decoding leaves "+" alone.
        return QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
    }
    return std::nullopt;
}

// Known error codes get a fixed text; any other code shows the description, so "server_error" with
// "Bad+thing" gives "Sign-in failed: Bad thing".
QString callbackErrorMessage(const QString &code, const QString &description)
{
    if (code == u"access_denied" || code == u"user_cancelled")
        return QStringLiteral("Sign-in was cancelled");
    if (code == u"flow_state_not_found")
        return QStringLiteral("Sign-in session expired. Please try again quickly.");
    if (code == u"invalid_request")
        return QStringLiteral("Invalid sign-in request");
    return QStringLiteral("Sign-in failed: ") + QString(description).replace(u'+', u' ');
}

} // namespace

AuthManager::AuthManager(Services services, QObject *parent)
    : AuthManagerInterface(parent)
    , m_services(services)
{
    // When the backend is not configured, m_client and m_sessionStore stay null, nothing is loaded
    // and sessionRestoreFinished is never emitted.
    setupSupabaseClient();
    if (!m_client)
        return;
    // The client's stored session comes from the secret store; then it is restored.
    m_sessionStore->load(this, [this](const std::optional<BackendSession> &stored) {
        if (m_client->session()) {
            // A sign-in finished first; its session is newer than the stored one.
            m_restoreReported = true;
            emit sessionRestoreFinished();
            return;
        }
        if (stored) {
            // If setSession signals sessionChanged, the flag makes onClientSessionChanged return
            // at once, so the session just read is neither saved back nor given a renewal before
            // the restore.
            m_installingStoredSession = true;
            m_client->setSession(stored);
            m_installingStoredSession = false;
        }
        restoreSession();
    });
}

AuthManager::~AuthManager()
{
    // The client goes first, while everything its last completions and signals
    // might reach still exists.
    if (m_client) {
        // Disconnected before the delete, so signals sent while the client is destroyed do not
        // reach this object; std::exchange leaves m_client null for the rest of the teardown.
        disconnect(m_client, nullptr, this, nullptr);
        delete std::exchange(m_client, nullptr);
    }
}

// --- Published state

void AuthManager::setAuthenticated(bool value)
{
    m_isAuthenticated = value;
    emit isAuthenticatedChanged();
}

void AuthManager::setCurrentUserEmail(const std::optional<QString> &value)
{
    m_currentUserEmail = value;
    emit currentUserEmailChanged();
}

void AuthManager::setLoading(bool value)
{
    m_isLoading = value;
    emit isLoadingChanged();
}

void AuthManager::setErrorMessage(const std::optional<QString> &value)
{
    m_errorMessage = value;
    emit errorMessageChanged();
}

// --- Creation

void AuthManager::setupSupabaseClient()
{
    if (!BackendSettings::isConfigured()) {
        TAMLO_DEBUG(QStringLiteral("❌ [AuthManager] Supabase credentials not found or invalid - auth disabled"));
        TAMLO_DEBUG(QStringLiteral("❌ Please ensure Info.json contains valid SUPABASE_URL and SUPABASE_ANON_KEY "
                                   "(cmake -DTAMLO_SUPABASE_URL=... -DTAMLO_SUPABASE_ANON_KEY=...)"));
        return;
    }
    // The client is a child of this object and is also deleted explicitly in the destructor.
    m_client = new BackendClient(*BackendSettings::hostAddress(), *BackendSettings::anonKey(), m_services.clock, this);
    m_sessionStore = std::make_unique<BackendSessionStore>(m_services.secrets, m_client->baseUrl());
    connect(m_client, &BackendClient::sessionChanged, this, &AuthManager::onClientSessionChanged);
    // Queued: the client is still delivering the refusal to its callers.
    connect(m_client, &BackendClient::sessionExpired, this, &AuthManager::onSessionExpired, Qt::QueuedConnection);
}

void AuthManager::onClientSessionChanged()
{
    if (m_installingStoredSession)
        return;
    // Every renewal rotates the refresh token, so every change is stored.
    m_sessionStore->save(m_client->session());
    // Before a sign-in or restore starts upkeep, a session change is only stored; no renewal is
    // scheduled.
    if (isUpkeepRunning())
        scheduleRenewal();
}

QString AuthManager::urlScheme()
{
    const BundleInfo &bundle = BundleInfo::main();
    const QJsonValue types = bundle.value(QStringLiteral("CFBundleURLTypes"));
    if (types.isArray()) {
        const QJsonArray list = types.toArray();
        // A single entry that is not an object sends the lookup to the fallbacks, as does an empty
        // list.
        const bool allObjects = std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return v.isObject(); });
        if (allObjects && !list.isEmpty()) {
            const QJsonValue schemes = list.first().toObject().value(QStringLiteral("CFBundleURLSchemes"));
            // A value that is not an array gives an empty list here, which the check below
            // rejects.
            const QJsonArray names = schemes.toArray();
            const bool allStrings =
                std::all_of(names.begin(), names.end(), [](const QJsonValue &v) { return v.isString(); });
            if (schemes.isArray() && allStrings && !names.isEmpty())
                return names.first().toString();
        }
    }
    // This matches ".dev" anywhere in the identifier, so "com.example.devtools" also gives
    // "tamlo-dev".
    if (bundle.bundleIdentifier().contains(QStringLiteral(".dev")))
        return QStringLiteral("tamlo-dev");
    return QStringLiteral("tamlo");
}

// --- Sign-in

void AuthManager::signInWithGoogle()
{
    // Without a client only the message is set; the loading flag is not touched.
    if (!m_client) {
        setErrorMessage(kNotConfiguredMessage);
        return;
    }
    setLoading(true);
    setErrorMessage(std::nullopt);
    // Queued, so the caller returns and the loading state and cleared error are published before
    // the browser opens.
    QMetaObject::invokeMethod(this, &AuthManager::performGoogleSignIn, Qt::QueuedConnection);
}

void AuthManager::performGoogleSignIn()
{
    const QString scheme = urlScheme();
    const QUrl redirect = BackendClient::callbackUrl(scheme);
    // The redirect must keep the callback's scheme and host, or handleOpenURL would never
    // recognise the answer; this check runs before the client is asked for a sign-in address.
    if (!redirect.isValid() || redirect.scheme() != scheme || redirect.host() != kCallbackHost) {
        setErrorMessage(QStringLiteral("Invalid redirect URL configuration"));
        setLoading(false);
        return;
    }
    // The client keeps the PKCE verifier of this address for the code exchange; the
    // address asks Google for its account chooser.
    const QUrl address = m_client->googleSignInUrl(redirect);
    TAMLO_DEBUG(QStringLiteral("✅ Added prompt=select_account to OAuth URL"));
    TAMLO_DEBUG(QStringLiteral("🌐 Opening the sign-in in the browser: ") + addressForLog(address) + address.path());
    TAMLO_DEBUG(QStringLiteral("🌐 Callback scheme: ") + scheme);

    // Cancels an earlier attempt's timeout so it cannot end this attempt; the flag goes true only
    // after this, because endBrowserWait clears it.
    endBrowserWait();
    m_isOAuthFlowActive = true;
    // When the browser does not open, the flag is reset and no timeout is armed.
    if (!m_services.urlOpener.openUrl(address)) {
        TAMLO_DEBUG(QStringLiteral("❌ Failed to open the browser for the sign-in"));
        setLoading(false);
        setErrorMessage(QStringLiteral("Failed to start authentication session"));
        m_isOAuthFlowActive = false;
        return;
    }
    TAMLO_DEBUG(QStringLiteral("✅ Browser opened; waiting for the sign-in callback"));
    // A browser cannot tell us that the person gave up (closed the tab): the button
    // comes back at once, so that a new press starts a new attempt.
    setLoading(false);
    // With kSignInTimeout at 600, an attempt with no callback ends as cancelled after ten minutes;
    // assigning the new task destroys the old one, which endBrowserWait has already cancelled.
    m_signInTimeout =
        m_services.scheduler.schedule(seconds(kSignInTimeout), false, this, [this] { onSignInTimeout(); });
}

void AuthManager::endBrowserWait()
{
    m_isOAuthFlowActive = false;
    if (m_signInTimeout)
        m_signInTimeout->cancel();
}

void AuthManager::onSignInTimeout()
{
    // Guards against a timeout firing after a callback or a failed open has already ended the
    // wait.
    if (!m_isOAuthFlowActive)
        return;
    TAMLO_DEBUG(QStringLiteral("❌ No sign-in callback arrived in time; the sign-in counts as cancelled"));
    m_isOAuthFlowActive = false;
    setLoading(false);
    setErrorMessage(QStringLiteral("Sign-in was cancelled"));
}

void AuthManager::handleOpenURL(const QUrl &url)
{
    TAMLO_DEBUG(QStringLiteral("🔗 ===== AuthManager.handleOpenURL called ===== ") + addressForLog(url));
    TAMLO_DEBUG(QStringLiteral("🔗 isOAuthFlowActive: ") + (m_isOAuthFlowActive ? u"true" : u"false"));
    const QString scheme = urlScheme();
    const bool isCallback = !url.scheme().isEmpty() && url.scheme() == scheme && url.host() == kCallbackHost;
    // The browser's answer ends the wait for it, whatever it says.
    if (isCallback && m_isOAuthFlowActive) {
        TAMLO_DEBUG(QStringLiteral("🔔 Sign-in callback received from the browser"));
        endBrowserWait();
    }
    if (!m_client) {
        TAMLO_DEBUG(QStringLiteral("❌ Supabase client not initialized"));
        setLoading(false);
        return;
    }
    // Addresses that are not callbacks leave the published state untouched.
    if (url.scheme().isEmpty() || url.scheme() != scheme) {
        TAMLO_DEBUG(QStringLiteral("⚠️ URL scheme doesn't match '") + scheme + u'\'');
        return;
    }
    if (url.host().isEmpty() || url.host() != kCallbackHost) {
        TAMLO_DEBUG(QStringLiteral("⚠️ URL host doesn't match 'auth-callback': ") + url.host());
        return;
    }
    TAMLO_DEBUG(QStringLiteral("✅ URL matches auth-callback pattern, processing..."));

    // "error=" with an empty value still counts as an error: code "" produces "Sign-in failed: "
    // followed by the description.
    if (const std::optional<QString> code = firstQueryValue(url, QStringLiteral("error"))) {
        const QString description =
            firstQueryValue(url, QStringLiteral("error_description")).value_or(QStringLiteral("Unknown error"));
        TAMLO_DEBUG(QStringLiteral("❌ OAuth error in callback: ") + *code + QStringLiteral(" - ") + description);
        setLoading(false);
        setErrorMessage(callbackErrorMessage(*code, description));
        return;
    }

    // Loading was turned off when the browser opened; it is shown again for the code exchange.
    setLoading(true);
    setErrorMessage(std::nullopt);
    completeSignIn(url);
}

void AuthManager::completeSignIn(const QUrl &url)
{
    TAMLO_DEBUG(QStringLiteral("🔄 Exchanging the authorization code for a session..."));
    m_client->exchangeCodeForSession(url, this, [this](BackendResult<BackendSession> result) {
        if (const auto *error = std::get_if<BackendError>(&result)) {
            if (error->kind == BackendError::Kind::SessionChanged) {
                // A sign-out (or another callback's sign-in) came first and decides.
                TAMLO_DEBUG(QStringLiteral("⚠️ The sign-in was overtaken by a sign-out; its session is dropped"));
                return;
            }
            const QString description = error->description();
            TAMLO_DEBUG(QStringLiteral("❌ ===== Error handling auth callback ===== ") + description);
            setLoading(false);
            // An error without a description gets a generic message, so the person always sees why
            // the sign-in stopped.
            setErrorMessage(description.isEmpty() ? QStringLiteral("Failed to complete sign-in. Please try again.")
                                                  : description);
            return;
        }
        finishSignIn(std::get<BackendSession>(result));
    });
}

void AuthManager::finishSignIn(const BackendSession &session)
{
    TAMLO_DEBUG(QStringLiteral("✅ Session extracted successfully!"));
    const std::optional<QString> email = session.user.email;
    const QString newUserId = session.user.idString();
    // Captured before m_currentUserId changes, so the change notification carries the person being
    // replaced.
    const std::optional<QString> previousUserId = m_currentUserId;

    // The previous person's uploads stop before anything changes hands.
    if (previousUserId && *previousUserId != newUserId) {
        TAMLO_DEBUG(QStringLiteral("🔄 Account switch detected: ") + log::shortUserId(*previousUserId) +
                    QStringLiteral("... -> ") + log::shortUserId(newUserId) + QStringLiteral("..."));
        if (m_sync)
            m_sync->cancelAllSyncTasks();
    }
    // Runs only after the cancel above, so no upload of the previous person is still running when
    // the store's active user changes.
    if (m_services.sessionStore)
        m_services.sessionStore->setActiveUser(newUserId);
    m_currentUserId = newUserId;
    ++m_personGeneration;
    // A restore still waiting for its retry is superseded by this sign-in.
    setRestorePending(false);

    setAuthenticated(true);
    setCurrentUserEmail(email);
    setLoading(false);
    setErrorMessage(std::nullopt);

    // Starting the refresh timer makes isUpkeepRunning true, so later session changes reschedule
    // the renewal.
    startTokenRefreshTimer();
    startActivityMonitor();

    if (m_analytics) {
        // identify is called even when analytics is unconfigured, since it then does nothing;
        // capture is guarded because it may only run while configured.
        m_analytics->identify(newUserId);
        if (m_analytics->isConfigured())
            m_analytics->capture(QStringLiteral("sign_in"), {{QStringLiteral("method"), QStringLiteral("google")}});
    }
    logSessionEvent(QStringLiteral("sign_in"));

    TAMLO_DEBUG(QStringLiteral("✅ ===== Authentication complete! ===== user ") + log::shortUserId(newUserId) +
                QStringLiteral("..., ") + (email ? log::maskEmail(*email) : QStringLiteral("no e-mail")));
    // Posted after the published state is set, with the change of person first and then
    // kDidSignIn, even when the same person signed in again.
    postEffectiveUserChange(previousUserId, newUserId);
    m_services.notificationCenter.post(notifications::kDidSignIn);
}

} // namespace tamlo

#include "moc_AuthManager.cpp"
