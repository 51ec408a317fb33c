#pragma once

#include <functional>

namespace tamlo {

class FriendServiceInterface;
class GroupSessionService;
class RealtimeActivityService;

// The social services' coordinator as the program's start and end use it: made with
// the focus engine and the tracker, it hands its services to the windows, and
// termination asks it to publish the person as offline while its services run.
class SocialCoordinatorInterface
{
public:
    virtual ~SocialCoordinatorInterface() = default;

    // The social services are started for a signed-in person.
    virtual bool isStarted() const = 0;
    // Starts publishing the person as "offline" and returns at once; done runs once
    // the backend answered (or at once when there is nothing to send).
    virtual void goOffline(std::function<void()> done) = 0;
    // A status write or a feed event is still on its way.
    virtual bool isPublishing() const = 0;

    // The services it runs, which the windows show; null where it runs none.
    virtual FriendServiceInterface *friendService() const = 0;
    virtual RealtimeActivityService *activityService() const = 0;
    virtual GroupSessionService *groupSessionService() const = 0;
};

} // namespace tamlo
