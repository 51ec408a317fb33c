#pragma once

#include <functional>

namespace tamlo {

// What the social coordinator does with the group session service.
// GroupSessionService implements it; tests use a fake.
class GroupSessionServiceInterface
{
public:
    using Done = std::function<void()>;

    virtual ~GroupSessionServiceInterface() = default;

    // Observes saved sessions, polls the active group and loads the history. A
    // second start first undoes what the first one set up.
    virtual void start() = 0;
    // Stops everything start set up and clears the published state; sends nothing.
    virtual void stop() = 0;
    // Publishes the group the person's activity row names; done runs once it has ended.
    virtual void syncGroupState(Done done = {}) = 0;
};

} // namespace tamlo
