/*
 * Answers every auth query from the values given at construction and ignores sign-in and sign-out,
 * so a screen's account state never changes. Being signed in depends only on the email: with one,
 * isAuthenticated is true. The user id is always empty, and accountService false stands for a
 * setup without an account service.
 */
#pragma once

#include "account/AuthManagerInterface.h"

#include <optional>

namespace tamlo::screenshots {

// An auth manager frozen in one sign-in state; signed in when it has an address;
// without an account service in local mode.
class StillAuthManager final : public AuthManagerInterface
{
public:
    // By default the manager has no email (signed out) but does have an account service.
    StillAuthManager(bool isLoading, std::optional<QString> errorMessage, QObject *parent,
                     std::optional<QString> email = std::nullopt, bool accountService = true)
        : AuthManagerInterface(parent)
        , m_isLoading(isLoading)
        , m_errorMessage(std::move(errorMessage))
        , m_email(std::move(email))
        , m_accountService(accountService)
    {}
    bool isAuthenticated() const override { return m_email.has_value(); }
    bool hasAccountService() const override { return m_accountService; }
    std::optional<QString> currentUserEmail() const override { return m_email; }
    std::optional<QString> currentUserId() const override { return std::nullopt; }
    bool isLoading() const override { return m_isLoading; }
    std::optional<QString> errorMessage() const override { return m_errorMessage; }
    void signInWithGoogle() override {}
    void signOut(SignOutReason) override {}

private:
    bool m_isLoading;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_email;
    bool m_accountService;
};

} // namespace tamlo::screenshots
