#pragma once

// Header-only; suites that include it link tamlo_engine.
#include "engine/SessionFetchInterface.h"

#include <QPointer>

#include <utility>

namespace tamlo::test {

// The sign-in state and a cloud whose fetches wait until the test answers them.
class FakeSessionFetch final : public SessionFetchInterface
{
public:
    struct Fetch
    {
        QDateTime since;
        int limit = 0;
        QPointer<QObject> context;
        FetchCompletion completion;
    };

    bool isAuthenticated() const override { return authenticated; }

    void fetchFocusSessions(const QDateTime &since, int limit, QObject *context, FetchCompletion completion) override
    {
        fetches.append(Fetch{since, limit, context, std::move(completion)});
    }

    // Answers the oldest waiting fetch, unless its context is gone.
    void answer(QList<FocusSession> sessions)
    {
        Fetch fetch = fetches.takeFirst();
        if (fetch.context)
            fetch.completion(std::move(sessions));
    }

    bool authenticated = false;
    QList<Fetch> fetches;
};

} // namespace tamlo::test
