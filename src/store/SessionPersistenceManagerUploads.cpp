// A saved session's outcome and upload, on the main thread: what became of it is told
// to its caller, it is uploaded when someone is signed in, its kSessionSaved posted,
// and a direct upload marks it synced.
#include "store/SessionPersistenceManager.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/Uuid.h"
#include "store/SessionSyncInterface.h"

#include <QPointer>

namespace tamlo {

void SessionPersistenceManager::postToMain(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void SessionPersistenceManager::tell(SaveOutcome outcome, SaveResult result, const QString &problem)
{
    if (!outcome)
        return;
    {
        std::lock_guard lock(m_outcomeMutex);
        m_outcomes.push_back([outcome = std::move(outcome), result, problem] { outcome(result, problem); });
    }
    postToMain([this] { deliverOutcomes(); });
}

void SessionPersistenceManager::deliverOutcomes()
{
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(m_outcomeMutex);
        ready.swap(m_outcomes);
    }
    for (const auto &outcome : ready)
        outcome();
}

void SessionPersistenceManager::startUpload(const FocusSession &session, bool isRecovered)
{
    // Local mode: there is no backend to upload to, and nothing to say about one.
    if (m_sync && !m_sync->hasBackend()) {
        --m_uploadsInFlight;
        return;
    }
    log::print(QStringLiteral("🔄 [Persistence] Checking auth for cloud sync..."));
    const bool authenticated = m_sync && m_sync->isAuthenticated();
    log::print(QStringLiteral("🔄 [Persistence] isAuthenticated = ") +
               (authenticated ? QStringLiteral("true") : QStringLiteral("false")));
    if (!authenticated) {
        log::print(QStringLiteral("⚠️ [Persistence] Not authenticated, skipping cloud sync"));
        --m_uploadsInFlight;
        return;
    }
    log::print(QStringLiteral("🔄 [Persistence] Starting cloud sync..."));
    QPointer<SessionPersistenceManager> self(this);
    m_sync->syncFocusSession(session, [self, session, isRecovered](bool uploaded) {
        if (!self)
            return;
        // The observers of kSessionSaved start their own work before this ends.
        --self->m_uploadsInFlight;
        if (!isRecovered)
            self->m_notificationCenter.post(notifications::kSessionSaved, QVariant::fromValue(session));
        if (!uploaded) {
            log::print(QStringLiteral("❌ [Persistence] Cloud sync failed for session ") + uuidString(session.id));
            return;
        }
        log::print(QStringLiteral("✅ [Persistence] Cloud sync successful, marking session as synced"));
        FocusSession synced = session;
        synced.lastSyncedAt = self->m_clock.now();
        self->replaceSession(synced);
    });
}

} // namespace tamlo
