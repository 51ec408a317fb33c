#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

// How the program registers itself with the desktop: as an application started at
// login, and as the handler of its URL schemes (the sign-in callback comes back
// through one). Main thread.
class DesktopIntegration
{
public:
    virtual ~DesktopIntegration() = default;

    // Registers the program to start at login (true) or removes that registration
    // (false). Nothing when done; otherwise a readable reason.
    virtual std::optional<QString> setLoginItemRegistered(bool registered) = 0;

    // Whether the program is registered to start at login right now.
    virtual bool isLoginItemRegistered() const = 0;

    // Makes sure the desktop knows the program as the handler of these schemes,
    // installing the declaration when it is missing or out of date. False when it
    // could not.
    virtual bool ensureUrlSchemeHandler(const QStringList &schemes) = 0;
};

} // namespace tamlo
