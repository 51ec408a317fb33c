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
    // Started while the session is still valid.
    logSessionEvent(QStringLiteral("sign_out"));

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
    m_client->signOut(this, [this, previousUserId, reason, clearPerson](BackendResult<BackendDone> result) {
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
    });
}

void AuthManager::logSessionEvent(const QString &eventType)
{
    if (!m_client)
        return;
    const QJsonObject deviceInfo{
        {QStringLiteral("platform"), QStringLiteral("Linux")},
        {QStringLiteral("osVersion"), QSysInfo::prettyProductName()},
        {QStringLiteral("appVersion"),
         BundleInfo::main().string(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("unknown"))},
    };
    FunctionRequest request;
    request.json = QJsonObject{{QStringLiteral("eventType"), eventType}, {QStringLiteral("deviceInfo"), deviceInfo}};
    request.timeoutMs = 60000;
    // Fire and forget: without a session nothing is sent, and the answer is not read.
    m_client->invokeFunction(kSessionEventFunction, request, m_client, [](const BackendResult<FunctionResponse> &) {});
}

} // namespace tamlo
