#pragma once

#include "backend/BackendError.h"

#include <functional>
#include <variant>

namespace tamlo {

// What an asynchronous backend call hands its completion: the value or the error.
template <typename T> using BackendResult = std::variant<T, BackendError>;

// Completions run on the main thread, always after the call that started them has
// returned, and never once their context object is gone.
template <typename T> using BackendCompletion = std::function<void(BackendResult<T>)>;

// A call that succeeds with nothing to report.
struct BackendDone
{};

template <typename T> bool isError(const BackendResult<T> &result)
{
    return std::holds_alternative<BackendError>(result);
}

} // namespace tamlo
