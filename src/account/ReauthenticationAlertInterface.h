#pragma once

#include <QString>

namespace tamlo {

// The modal alert that asks a person whose session went stale to sign in again. The
// view layer implements it with a message box carrying these texts and the buttons
// in this order; tests use a fake. Main thread.
class ReauthenticationAlertInterface
{
public:
    enum class Choice {
        signIn, // the first button
        cancel, // the second button, or the alert dismissed
    };

    static inline const QString kTitle = QStringLiteral("Session Expired");
    static inline const QString kText =
        QStringLiteral("Your session has expired after 6 hours of inactivity. Please sign in again.");
    static inline const QString kSignInButton = QStringLiteral("Sign In");
    static inline const QString kCancelButton = QStringLiteral("Cancel");

    virtual ~ReauthenticationAlertInterface() = default;

    // Shows the alert modally and returns the person's choice.
    virtual Choice run() = 0;
};

} // namespace tamlo
