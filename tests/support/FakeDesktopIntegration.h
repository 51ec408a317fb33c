#pragma once

// Header-only; suites that include it link tamlo_platform.
#include "platform/DesktopIntegration.h"

namespace tamlo::test {

// Records the registrations ("registerLoginItem", "unregisterLoginItem",
// "ensureUrlSchemeHandler"); a login-item change fails with loginItemError when the
// test set one, and otherwise changes loginItemRegistered.
class FakeDesktopIntegration final : public DesktopIntegration
{
public:
    std::optional<QString> setLoginItemRegistered(bool registered) override
    {
        record(registered ? QStringLiteral("registerLoginItem") : QStringLiteral("unregisterLoginItem"));
        if (loginItemError)
            return loginItemError;
        loginItemRegistered = registered;
        return std::nullopt;
    }
    bool isLoginItemRegistered() const override { return loginItemRegistered; }
    bool ensureUrlSchemeHandler(const QStringList &schemes) override
    {
        record(QStringLiteral("ensureUrlSchemeHandler"));
        handledSchemes = schemes;
        return true;
    }

    void record(const QString &call)
    {
        calls << call;
        if (log)
            *log << call;
    }

    std::optional<QString> loginItemError;
    bool loginItemRegistered = false;
    QStringList calls;
    QStringList *log = nullptr; // a test's shared record of calls, when set
    QStringList handledSchemes;
};

} // namespace tamlo::test
