#pragma once

#include <QString>

namespace tamlo {

// Why a person signed out; the raw value is the "reason" of the user-change
// notification.
enum class SignOutReason {
    userInitiated, // the person signed out (the settings screen)
    authExpired,   // the sign-in expired
    switchAccount, // the person changes accounts
};

// "userInitiated", "authExpired", "switchAccount".
QString rawValue(SignOutReason reason);

} // namespace tamlo
