// Changes of person: the user-change notification, the sign-out and the session-event log.
#include "account/AuthManager.h"

#include "account/AccountAnalyticsInterface.h"
#include "account/AccountSyncInterface.h"
#include "backend/BackendClient.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/Scheduler.h"
#include "store/SessionPersistenceManager.h"

#include <QJsonObject>
#include <QSysInfo>

namespace tamlo {

void AuthManager::postEffectiveUserChange(const std::optional<QString> &previousUserId,
                                          const std::optional<QString> &newUserId, std::optional<SignOutReason> reason)
{
    QVariantMap userInfo{
        {QStringLiteral("previousUserId"), previousUserId ? QVariant(*previousUserId) : nullValue()},
        {QStringLiteral("newUserId"), newUserId ? QVariant(*newUserId) : nullValue()},
        {QStringLiteral("timestamp"), m_services.clock.now()},
    };
    if (reason)
        userInfo.insert(QStringLiteral("reason"), rawValue(*reason));

    const auto forLog = [](const std::optional<QString> &id) {
        return id ? log::shortUserId(*id) : QStringLiteral("nil");
    };
    TAMLO_DEBUG(QStringLiteral("[Auth] User change: ") + forLog(previousUserId) + QStringLiteral("... -> ") +
                forLog(newUserId) + QStringLiteral("..., reason: ") +
                (reason ? rawValue(*reason) : QStringLiteral("sign-in")));
    m_services.notificationCenter.post(notifications::kEffectiveUserDidChange, {}, userInfo);
}

void AuthManager::signOut(SignOutReason reason)
{
    const std::optional<QString> previousUserId = m_currentUserId;

    if (m_analytics && m_analytics->isConfigured()) {
        m_analytics->capture(QStringLiteral("sign_out"), {{QStringLiteral("reason"), rawValue(reason)}});
        m_analytics->reset();
        TAMLO_DEBUG(QStringLiteral("[Analytics] Identity reset"));
    }
    ++m_personGeneration;
    m_restorePending = false;
    stopUpkeep();
    if (m_sync)
        m_sync->cancelAllSyncTasks();
    if (m_services.sessionStore)
        m_services.sessionStore->clearActiveUser();

    const auto clearPerson = [this] {
        m_currentUserId.reset();
        setAuthenticated(false);
        setCurrentUserEmail(std::nullopt);
    };
    if (!m_client) {
        clearPerson();
        postEffectiveUserChange(previousUserId, std::nullopt, reason);
        return;
    }

    setLoading(true);
    // The "sign_out" event goes with the logout, made with the session's token and
    // answered before the logout ends it (the service refuses the token after it),
    // and sent again with a logout the service missed.
    m_client->signOut(
        this,
        [this, previousUserId, reason, clearPerson](BackendResult<BackendDone> result) {
            // The client has dropped its session either way, and upkeep, uploads and the
            // store's active user are already gone: the person is signed out here even
            // when the service could not be told.
            if (const auto *error = std::get_if<BackendError>(&result))
                TAMLO_DEBUG(QStringLiteral("⚠️ [AuthManager] Backend sign-out failed, signed out locally: ") +
                            error->description());
            clearPerson();
            setLoading(false);
            setErrorMessage(std::nullopt);
            postEffectiveUserChange(previousUserId, std::nullopt, reason);
            resendMissedSignOuts();
        },
        sessionEventCall(QStringLiteral("sign_out")));
}

bool AuthManager::isResendingMissedSignOut() const
{
    return m_signOutResend && m_signOutResend->isActive();
}

void AuthManager::resendMissedSignOuts()
{
    // The refresh token of a sign-out the service missed stays valid there until it is
    // told: no other request of a signed-out program would bring the resend about.
    if (!m_client || !m_client->hasPendingRevocation() || isResendingMissedSignOut())
        return;
    m_signOutBackoff.reset();
    m_signOutResend = m_services.scheduler.schedule(seconds(kSignOutResendInterval), true, this, [this] {
        if (!m_client->hasPendingRevocation()) {
            m_signOutResend->cancel();
            return;
        }
        if (!m_signOutBackoff.tick())
            return;
        m_client->resendPendingSignOuts([this](bool allTaken) {
            m_signOutBackoff.finished(allTaken);
            if (allTaken && m_signOutResend)
                m_signOutResend->cancel();
        });
    });
}

FunctionCall AuthManager::sessionEventCall(const QString &eventType)
{
    const QJsonObject deviceInfo{
        {QStringLiteral("platform"), QStringLiteral("Linux")},
        {QStringLiteral("osVersion"), QSysInfo::prettyProductName()},
        {QStringLiteral("appVersion"),
         BundleInfo::main().string(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("unknown"))},
    };
    FunctionRequest request;
    request.json = QJsonObject{{QStringLiteral("eventType"), eventType}, {QStringLiteral("deviceInfo"), deviceInfo}};
    request.timeoutMs = 60000;
    return FunctionCall{kSessionEventFunction, request};
}

void AuthManager::logSessionEvent(const QString &eventType)
{
    if (!m_client)
        return;
    const FunctionCall call = sessionEventCall(eventType);
    // Fire and forget: without a session nothing is sent, and the answer is not read.
    m_client->invokeFunction(call.name, call.request, m_client, [](const BackendResult<FunctionResponse> &) {});
}

} // namespace tamlo
