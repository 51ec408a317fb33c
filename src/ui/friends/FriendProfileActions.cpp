/*
 * Sends a remove or a block request through the friend service and reports the result through a
 * single outcome callback: no value on success, an error string on failure. The fallback message
 * is chosen by action before anything else happens.
 */
#include "ui/friends/FriendProfileActions.h"

#include "social/FriendServiceInterface.h"

#include <QPointer>

namespace tamlo {

void runFriendProfileAction(FriendServiceInterface *service, FriendProfileAction action, const QUuid &friendId,
                            FriendProfileViewModel::Outcome outcome)
{
    const QString fallbackError = action == FriendProfileAction::remove ? QStringLiteral("Failed to remove friend")
                                                                        : QStringLiteral("Failed to block user");
    // A missing service or a null friend id reports the fallback error at once and sends no
    // request.
    if (!service || friendId.isNull()) {
        if (outcome)
            outcome(fallbackError);
        return;
    }
    // The service may be gone when the reply arrives; the guard then makes the callback use the
    // fixed message instead of asking the service for its error.
    const QPointer<FriendServiceInterface> guarded(service);
    auto done = [guarded, fallbackError, outcome = std::move(outcome)](bool succeeded) {
        if (!outcome)
            return;
        if (succeeded)
            outcome(std::nullopt);
        else
            outcome(guarded ? guarded->errorMessage().value_or(fallbackError) : fallbackError);
    };
    if (action == FriendProfileAction::remove)
        service->removeFriend(friendId, std::move(done));
    else
        service->blockUser(friendId, std::move(done));
}

} // namespace tamlo
