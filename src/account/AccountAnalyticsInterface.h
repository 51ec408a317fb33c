#pragma once

#include <QString>
#include <QVariantMap>

namespace tamlo {

// What the account needs of product analytics; the analytics service implements it
// and the application installs it with AuthManager::setAnalytics. Main thread.
class AccountAnalyticsInterface
{
public:
    virtual ~AccountAnalyticsInterface() = default;

    // The analytics client was configured successfully; capture and reset are only
    // called while this holds.
    virtual bool isConfigured() const = 0;

    // Names the person by their opaque user identifier only: the e-mail address
    // never goes to analytics. Does nothing while not configured. Called after a
    // sign-in and a restore.
    virtual void identify(const QString &userId) = 0;

    // Records a named event with its properties.
    virtual void capture(const QString &event, const QVariantMap &properties) = 0;

    // Forgets the identified person (at sign-out).
    virtual void reset() = 0;
};

} // namespace tamlo
