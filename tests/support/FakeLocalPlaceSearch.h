#pragma once

#include "platform/LocalPlaceSearch.h"

#include "HeldAnswer.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace tamlo::test {

// A map search driven by the test: it records every search and answers only when the
// test calls respond().
class FakeLocalPlaceSearch final : public LocalPlaceSearch
{
public:
    struct Request
    {
        QString query;
        LocationCoordinate center;
        double spanMeters = 0;
        QPointer<QObject> context;
        bool hasContext = false;
        Completion completion;
        bool answered = false;
    };

    void search(const QString &query, const LocationCoordinate &center, double spanMeters, QObject *context,
                Completion completion) override
    {
        m_requests.push_back(
            Request{query, center, spanMeters, QPointer<QObject>(context), context != nullptr, std::move(completion)});
    }

    // Answers search number index (in the order made), unless its context is gone.
    void respond(std::size_t index, Result result) { answerHeldRequest(m_requests.at(index), std::move(result)); }

    const std::vector<Request> &requests() const { return m_requests; }

private:
    std::vector<Request> m_requests;
};

} // namespace tamlo::test
