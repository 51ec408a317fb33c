#pragma once

// Header-only; suites that include it link tamlo_platform.
#include "platform/DesktopIntegration.h"

namespace tamlo::test {

// Records the registrations; each answers with the result the test set.
class FakeDesktopIntegration final : public DesktopIntegration
{
public:
    bool registerLoginItem() override
    {
        record(QStringLiteral("registerLoginItem"));
        return loginItemResult;
    }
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

    bool loginItemResult = true;
    QStringList calls;
    QStringList *log = nullptr; // a test's shared record of calls, when set
    QStringList handledSchemes;
};

} // namespace tamlo::test
