#pragma once

#include <utility>

namespace tamlo::test {

// Answers a request a fake holds until the test decides: once at the most, and not
// at all when the request was asked with a context that is gone since. Request has
// `answered`, `hasContext`, `context` (a QPointer) and `completion`.
template <typename Request, typename Result> void answerHeldRequest(Request &request, Result result)
{
    if (request.answered)
        return;
    request.answered = true;
    if (request.hasContext && !request.context)
        return;
    const auto completion = std::move(request.completion);
    completion(std::move(result));
}

} // namespace tamlo::test
