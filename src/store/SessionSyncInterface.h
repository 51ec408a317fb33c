#pragma once

#include "engine/FocusSession.h"

#include <functional>

namespace tamlo {

// What the session store's save-and-upload needs of the account and the sync
// manager; the sync manager implements it and the application installs it with
// SessionPersistenceManager::setSyncService.
class SessionSyncInterface
{
public:
    virtual ~SessionSyncInterface() = default;

    // Whether a person is signed in (AuthManager's published isAuthenticated).
    virtual bool isAuthenticated() const = 0;

    // Whether the build names a backend at all; without one (local mode) nothing is
    // ever uploaded and no sign-in can come.
    virtual bool hasBackend() const { return true; }

    // Uploads one session. completion runs once, on the main thread, with true only
    // when the session's row reached the backend directly; false when it was queued
    // for later or could not be sent.
    virtual void syncFocusSession(const FocusSession &session, std::function<void(bool uploaded)> completion) = 0;

    // The program ends: uploads still on their way are put in the upload queue, so
    // the next start sends them.
    virtual void queueUnfinishedUploads() {}
};

} // namespace tamlo
