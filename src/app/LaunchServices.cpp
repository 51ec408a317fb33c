#include "app/LaunchServices.h"

#include "platform/Log.h"

#include <QPointer>
#include <QTimer>

#include <utility>

namespace tamlo {

void NullMainWindowController::show(FocusEngineInterface *, AppTrackerInterface *, LocationManager *,
                                    LocationCategorizationManager *, SocialCoordinatorInterface *)
{
    TAMLO_DEBUG(QStringLiteral("[TamloApp] The main window is not part of this build"));
}

void NullLaunchSync::syncDataOnLaunch()
{
    TAMLO_DEBUG(QStringLiteral("[Sync] No sync manager in this build; the history stays local"));
}

NullSessionFetch::NullSessionFetch(std::function<bool()> isAuthenticated)
    : m_isAuthenticated(std::move(isAuthenticated))
{}

bool NullSessionFetch::isAuthenticated() const
{
    return m_isAuthenticated && m_isAuthenticated();
}

void NullSessionFetch::fetchFocusSessions(const QDateTime &, int, QObject *context, FetchCompletion completion)
{
    // Later, on the main thread, as a real fetch answers.
    QTimer::singleShot(0, context, [completion = std::move(completion)] { completion({}); });
}

} // namespace tamlo
