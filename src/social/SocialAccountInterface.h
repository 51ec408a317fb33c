#pragma once

#include <QString>

#include <optional>

namespace tamlo {

class AuthManager;
class BackendClient;

// What the social services read of the account, afresh at every backend operation:
// the shared backend client and the signed-in person. AuthManagerAccount reads the
// program's auth manager; tests hand in their own.
class SocialAccountInterface
{
public:
    virtual ~SocialAccountInterface();

    // The shared backend client; null when the backend is not configured.
    virtual BackendClient *supabaseClient() const = 0;
    // The signed-in person's user identifier; nothing while nobody is signed in.
    virtual std::optional<QString> currentUserId() const = 0;
};

// The program's account: the auth manager's client and person at the moment of each
// call. The auth manager outlives the account.
class AuthManagerAccount final : public SocialAccountInterface
{
public:
    explicit AuthManagerAccount(const AuthManager &manager)
        : m_manager(manager)
    {}
    BackendClient *supabaseClient() const override;
    std::optional<QString> currentUserId() const override;

private:
    const AuthManager &m_manager;
};

} // namespace tamlo
