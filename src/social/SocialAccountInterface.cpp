#include "social/SocialAccountInterface.h"

#include "account/AuthManager.h"

namespace tamlo {

SocialAccountInterface::~SocialAccountInterface() = default;

BackendClient *SharedAuthManagerAccount::supabaseClient() const
{
    const AuthManager *manager = AuthManager::shared();
    return manager ? manager->supabaseClient() : nullptr;
}

std::optional<QString> SharedAuthManagerAccount::currentUserId() const
{
    const AuthManager *manager = AuthManager::shared();
    return manager ? manager->currentUserId() : std::nullopt;
}

} // namespace tamlo
