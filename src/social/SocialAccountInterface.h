#pragma once

#include <QString>

#include <optional>

namespace tamlo {

class BackendClient;

// What the social services read of the account, afresh at every backend operation:
// the shared backend client and the signed-in person. SharedAuthManagerAccount reads
// AuthManager::shared(); tests hand in their own.
class SocialAccountInterface
{
public:
    virtual ~SocialAccountInterface();

    // The shared backend client; null when the backend is not configured.
    virtual BackendClient *supabaseClient() const = 0;
    // The signed-in person's user identifier; nothing while nobody is signed in.
    virtual std::optional<QString> currentUserId() const = 0;
};

// The program's account: AuthManager::shared() at the moment of each call (no
// client and no person while no auth manager is installed).
class SharedAuthManagerAccount final : public SocialAccountInterface
{
public:
    BackendClient *supabaseClient() const override;
    std::optional<QString> currentUserId() const override;
};

} // namespace tamlo
