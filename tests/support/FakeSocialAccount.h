#pragma once

// Header-only so that tests/support itself needs no model library; suites that
// include it link tamlo_social.
#include "social/SocialAccountInterface.h"

#include <optional>
#include <utility>

namespace tamlo::test {

// The account as the social services read it, set directly by a test: a backend
// client (or none) and the signed-in person's identifier (or none).
class FakeSocialAccount final : public SocialAccountInterface
{
public:
    BackendClient *supabaseClient() const override { return client; }
    std::optional<QString> currentUserId() const override { return userId; }

    BackendClient *client = nullptr;
    std::optional<QString> userId;
};

} // namespace tamlo::test
