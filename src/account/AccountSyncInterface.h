#pragma once

namespace tamlo {

// What the account needs of the sync manager, which implements it; the application
// installs it with AuthManager::setSyncService. The account does not link the sync
// library.
class AccountSyncInterface
{
public:
    virtual ~AccountSyncInterface() = default;

    // Cancels the running upload task and empties the upload queue. Called on the
    // main thread, synchronously, on every sign-out and when a sign-in replaces a
    // different signed-in person, always before the session store's active user
    // changes.
    virtual void cancelAllSyncTasks() = 0;
};

} // namespace tamlo
