/*
 * Holds the interfaces' out-of-line destructors and two helpers that read an auth manager's state.
 */
#include "account/AuthManagerInterface.h"
#include "account/AuthManagerSessionInterface.h"

namespace tamlo {

AuthManagerInterface::~AuthManagerInterface() = default;
AuthManagerSessionInterface::~AuthManagerSessionInterface() = default;

bool isLocalMode(const AuthManagerInterface *auth)
{
    return auth && !auth->hasAccountService();
}

// True when someone is signed in or no backend exists (local mode); a null manager shows nothing.
bool showsSignedInContent(const AuthManagerInterface *auth)
{
    return auth && (auth->isAuthenticated() || !auth->hasAccountService());
}

} // namespace tamlo

#include "moc_AuthManagerInterface.cpp"
