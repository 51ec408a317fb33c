#pragma once

// Header-only so that tests/support itself needs no model library; suites that
// include it link tamlo_social.
#include "social/SocialAccountInterface.h"

#include <QString>

#include <optional>

namespace tamlo::test {

// The account as the social services read it, set by the test.
class FakeSocialAccount final : public SocialAccountInterface
{
public:
    BackendClient *supabaseClient() const override { return client; }
    std::optional<QString> currentUserId() const override { return userId; }

    BackendClient *client = nullptr;
    std::optional<QString> userId;
};

} // namespace tamlo::test
