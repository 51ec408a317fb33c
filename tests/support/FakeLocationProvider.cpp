#include "FakeLocationProvider.h"

namespace tamlo::test {

FakeLocationProvider::FakeLocationProvider(LocationAuthorizationStatus status, QObject *parent)
    : LocationProvider(parent)
    , m_status(status)
{}

void FakeLocationProvider::requestWhenInUseAuthorization()
{
    ++m_authorizationRequests;
    if (m_immediateAnswer)
        reportAuthorization(*m_immediateAnswer);
}

void FakeLocationProvider::startUpdatingLocation()
{
    ++m_startCount;
    m_updating = true;
}

void FakeLocationProvider::stopUpdatingLocation()
{
    ++m_stopCount;
    m_updating = false;
}

void FakeLocationProvider::reportAuthorization(LocationAuthorizationStatus status)
{
    m_status = status;
    emit didChangeAuthorization();
}

void FakeLocationProvider::fail(LocationErrorCode code, const QString &description)
{
    emit didFailWithError(LocationError{code, description});
}

} // namespace tamlo::test

#include "moc_FakeLocationProvider.cpp"
