#pragma once

// Header-only; suites that include it link tamlo_account.
#include "account/AccountAnalyticsInterface.h"

#include <QStringList>

#include <functional>

namespace tamlo::test {

// Product analytics that writes each call as a line ("identify <id>",
// "capture <event> <key>=<value>...", "reset"). onCall sees each line as it happens,
// for tests that check the order against other components.
class FakeAccountAnalytics final : public AccountAnalyticsInterface
{
public:
    bool isConfigured() const override { return configured; }

    void identify(const QString &userId) override
    {
        // Like the real service: nothing while not configured.
        if (configured)
            record(QStringLiteral("identify ") + userId);
    }
    void capture(const QString &event, const QVariantMap &properties) override
    {
        QString line = QStringLiteral("capture ") + event;
        for (auto it = properties.begin(); it != properties.end(); ++it)
            line += u' ' + it.key() + u'=' + it.value().toString();
        record(line);
    }
    void reset() override { record(QStringLiteral("reset")); }

    bool configured = true;
    QStringList calls;
    std::function<void(const QString &)> onCall;

private:
    void record(const QString &line)
    {
        calls << line;
        if (onCall)
            onCall(line);
    }
};

} // namespace tamlo::test
