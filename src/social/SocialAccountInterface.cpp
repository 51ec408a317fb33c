/*
 * Gives the interface its out-of-line destructor and forwards each AuthManagerAccount read to the
 * auth manager at call time, storing nothing.
 */
#include "social/SocialAccountInterface.h"

#include "account/AuthManager.h"

namespace tamlo {

SocialAccountInterface::~SocialAccountInterface() = default;

BackendClient *AuthManagerAccount::supabaseClient() const
{
    return m_manager.supabaseClient();
}

std::optional<QString> AuthManagerAccount::currentUserId() const
{
    return m_manager.currentUserId();
}

} // namespace tamlo
