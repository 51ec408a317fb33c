#pragma once

// Header-only so that tests/support itself needs no model library; suites that
// include it link tamlo_account.
#include "account/AuthManagerInterface.h"

#include <QList>

#include <utility>

namespace tamlo::test {

// An auth manager whose published values a test sets directly. Every setter emits
// its change signal. signInWithGoogle counts its calls and, like the real manager
// with a configured backend, marks a sign-in as under way and clears the error.
class FakeAuthManager final : public AuthManagerInterface
{
public:
    using AuthManagerInterface::AuthManagerInterface;

    bool isAuthenticated() const override { return m_isAuthenticated; }
    // A backend is configured unless a test says otherwise (local mode).
    bool hasAccountService() const override { return accountService; }
    std::optional<QString> currentUserEmail() const override { return m_currentUserEmail; }
    std::optional<QString> currentUserId() const override { return userId; }
    bool isLoading() const override { return m_isLoading; }
    std::optional<QString> errorMessage() const override { return m_errorMessage; }

    void signInWithGoogle() override
    {
        ++signInCalls;
        setLoading(true);
        setErrorMessage(std::nullopt);
    }

    // Records the reason; a test publishes the outcome with the setters.
    void signOut(SignOutReason reason) override { signOuts << reason; }

    void setAuthenticated(bool authenticated)
    {
        m_isAuthenticated = authenticated;
        emit isAuthenticatedChanged();
    }
    void setCurrentUserEmail(std::optional<QString> email)
    {
        m_currentUserEmail = std::move(email);
        emit currentUserEmailChanged();
    }
    void setLoading(bool loading)
    {
        m_isLoading = loading;
        emit isLoadingChanged();
    }
    void setErrorMessage(std::optional<QString> message)
    {
        m_errorMessage = std::move(message);
        emit errorMessageChanged();
    }

    bool accountService = true;
    int signInCalls = 0;
    std::optional<QString> userId;
    QList<SignOutReason> signOuts;

private:
    bool m_isAuthenticated = false;
    std::optional<QString> m_currentUserEmail;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
};

} // namespace tamlo::test
