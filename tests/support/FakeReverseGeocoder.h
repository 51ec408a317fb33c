#pragma once

#include "platform/ReverseGeocoder.h"

#include "HeldAnswer.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace tamlo::test {

// A reverse geocoder driven by the test: it records every question and answers only
// when the test calls respond(), so the order of answers is the test's to choose.
class FakeReverseGeocoder final : public ReverseGeocoder
{
public:
    struct Request
    {
        LocationCoordinate coordinate;
        QPointer<QObject> context;
        bool hasContext = false;
        Completion completion;
        bool answered = false;
    };

    void reverseGeocode(const LocationCoordinate &coordinate, QObject *context, Completion completion) override
    {
        m_requests.push_back(
            Request{coordinate, QPointer<QObject>(context), context != nullptr, std::move(completion)});
    }

    // Answers request number index (in the order asked), unless its context is gone.
    void respond(std::size_t index, Result result) { answerHeldRequest(m_requests.at(index), std::move(result)); }

    std::size_t requestCount() const { return m_requests.size(); }
    LocationCoordinate coordinate(std::size_t index) const { return m_requests.at(index).coordinate; }

private:
    std::vector<Request> m_requests;
};

} // namespace tamlo::test
