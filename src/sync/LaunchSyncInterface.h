#pragma once

namespace tamlo {

// The launch sync as the program's start uses it: reconciles the signed-in person's
// history with the backend. Returns at once; the run continues on the main thread.
class LaunchSyncInterface
{
public:
    virtual ~LaunchSyncInterface() = default;
    virtual void syncDataOnLaunch() = 0;
    // A sign-in announced now needs no run of its own: the run in progress syncs it.
    virtual bool coversSignIn() const = 0;
};

} // namespace tamlo
