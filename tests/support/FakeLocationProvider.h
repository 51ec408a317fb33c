#pragma once

#include "platform/LocationProvider.h"

#include <optional>

namespace tamlo::test {

// A location service driven by the test: it records what it was asked and reports
// only what the test tells it to. A permission request stays unanswered until the
// test reports a status.
class FakeLocationProvider final : public LocationProvider
{
    Q_OBJECT
public:
    explicit FakeLocationProvider(LocationAuthorizationStatus status = LocationAuthorizationStatus::notDetermined,
                                  QObject *parent = nullptr);

    LocationAuthorizationStatus authorizationStatus() const override { return m_status; }
    void requestWhenInUseAuthorization() override;
    void setDesiredAccuracy(LocationAccuracy accuracy) override { m_desiredAccuracy = accuracy; }
    void setDistanceFilter(double meters) override { m_distanceFilter = meters; }
    void startUpdatingLocation() override;
    void stopUpdatingLocation() override;

    // The service's side: a status report, a batch of fixes, a failure.
    void reportAuthorization(LocationAuthorizationStatus status);
    void deliver(const QList<LocationFix> &fixes) { emit didUpdateLocations(fixes); }
    void fail(LocationErrorCode code, const QString &description = QStringLiteral("test failure"));

    // Makes the next requests answer with status before they return, as a service
    // that decides without asking would.
    void answerRequestsAtOnce(LocationAuthorizationStatus status) { m_immediateAnswer = status; }

    int authorizationRequests() const { return m_authorizationRequests; }
    int startCount() const { return m_startCount; }
    int stopCount() const { return m_stopCount; }
    bool isUpdating() const { return m_updating; }
    LocationAccuracy desiredAccuracy() const { return m_desiredAccuracy; }
    double distanceFilter() const { return m_distanceFilter; }

private:
    LocationAuthorizationStatus m_status;
    LocationAccuracy m_desiredAccuracy = LocationAccuracy::hundredMeters;
    double m_distanceFilter = 0;
    int m_authorizationRequests = 0;
    int m_startCount = 0;
    int m_stopCount = 0;
    bool m_updating = false;
    std::optional<LocationAuthorizationStatus> m_immediateAnswer;
};

} // namespace tamlo::test
