#pragma once

#include "ui/friends/FriendProfileViewModel.h"

#include <QUuid>

namespace tamlo {

class FriendServiceInterface;

enum class FriendProfileAction { remove, block };

// Removes or blocks a friend for the profile sheet and tells it how that went:
// nothing when the backend took it, else the service's error ("Failed to remove
// friend", "Failed to block user"). Without a service or a friend it fails at once.
void runFriendProfileAction(FriendServiceInterface *service, FriendProfileAction action, const QUuid &friendId,
                            FriendProfileViewModel::Outcome outcome);

} // namespace tamlo
