#pragma once

#include <QString>

#include <functional>

class QObject;

namespace tamlo {

class BackendClient;

// What callers of the backend's edge functions use of the auth manager: activity
// and staleness, the shared backend client whose session supplies the token, and
// the retry decision after an HTTP 401. AuthManager implements it; tests use a fake.
// Main thread only.
class AuthManagerSessionInterface
{
public:
    // The outcome of requireFreshSession.
    enum class FreshSessionResult {
        ok,          // no sign-in needed (callers use it when they did not prompt)
        needsReauth, // the person chose to sign in again
        cancelled,   // the person dismissed the alert
    };

    virtual ~AuthManagerSessionInterface();

    // The shared backend client; null when the backend is not configured.
    virtual BackendClient *supabaseClient() const = 0;

    // Stores now under "last_activity_time" and clears the stale mark.
    virtual void updateActivity() = 0;

    // ok while the session is not stale; otherwise the person is asked, modally, to
    // sign in again, and the answer is the result.
    virtual FreshSessionResult requireFreshSession() = 0;

    // Whether one more attempt is allowed for the request key.
    virtual bool shouldRetry(const QString &key) = 0;

    // After an HTTP 401: a refresh check, then whether a usable session exists. The
    // completion runs on the main thread after the call returned, and not at all once
    // context is destroyed.
    virtual void handleUnauthorized(QObject *context, std::function<void(bool usable)> completion) = 0;
};

} // namespace tamlo
