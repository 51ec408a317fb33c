#pragma once

#include "account/SignOutReason.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tamlo {

// What the sign-in views read of the auth manager: its published sign-in state,
// each value with its change signal, and the actions that start the Google
// sign-in and end it. The auth manager implements it; tests use a fake.
class AuthManagerInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AuthManagerInterface() override;

    // A person is signed in.
    virtual bool isAuthenticated() const = 0;

    // There is an account service to sign in to: the build names a backend
    // (BackendSettings::isConfigured). Without one the program runs in local mode.
    virtual bool hasAccountService() const = 0;

    // The signed-in person's e-mail address as the backend gives it.
    virtual std::optional<QString> currentUserEmail() const = 0;

    // The signed-in person's identifier (canonical upper-case UUID); absent while
    // nobody is signed in.
    virtual std::optional<QString> currentUserId() const = 0;

    // A sign-in (or a sign-out) is under way.
    virtual bool isLoading() const = 0;

    // The text of the last sign-in failure, shown under the sign-in button.
    virtual std::optional<QString> errorMessage() const = 0;

    // Starts the Google sign-in and returns at once; the outcome arrives through
    // the published values above.
    virtual void signInWithGoogle() = 0;

    // Ends the sign-in and returns at once; the outcome arrives through the
    // published values above.
    virtual void signOut(SignOutReason reason) = 0;

signals:
    void isAuthenticatedChanged();
    void currentUserEmailChanged();
    void isLoadingChanged();
    void errorMessageChanged();
};

// Local mode: there is nothing to sign in to. The views then show the signed-in
// layouts for the local owner, whose sessions the store keeps on this computer, and
// leave out what needs an account; sync, the social services and the AI client are
// not started. False without an auth manager.
bool isLocalMode(const AuthManagerInterface *auth);

// Whether the views show the person's own data: someone is signed in, or local mode.
bool showsSignedInContent(const AuthManagerInterface *auth);

} // namespace tamlo
