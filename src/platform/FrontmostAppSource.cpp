/*
 * Keeps the frontmost application and emits a signal only when it actually changes.
 */
#include "platform/FrontmostAppSource.h"

#include <utility>

namespace tamlo {

FrontmostAppSource::~FrontmostAppSource() = default;

void FrontmostAppSource::changeFront(std::optional<FrontmostApp> &current, std::optional<FrontmostApp> next)
{
    if (next == current)
        return;
    // A change from an application to nothing emits nothingInFront; a change to any application
    // emits applicationActivated.
    const bool left = current && !next;
    current = std::move(next);
    if (left)
        emit nothingInFront();
    else if (current)
        emit applicationActivated();
}

} // namespace tamlo

#include "moc_FrontmostAppSource.cpp"
