#pragma once

// Header-only; suites that include it link tamlo_platform.
#include "platform/FrontmostAppSource.h"

namespace tamlo::test {

// The desktop's application in front, set by the test. bringToFront is what the
// desktop does: the application comes to the front and the activation is announced,
// or, for nothing, that nothing is in front.
class FakeFrontmostAppSource final : public FrontmostAppSource
{
public:
    using FrontmostAppSource::FrontmostAppSource;

    std::optional<FrontmostApp> frontmostApplication() override
    {
        ++queries;
        return front;
    }

    // Changes what is in front without an announcement (the poll finds it).
    void set(std::optional<FrontmostApp> app) { front = std::move(app); }
    void bringToFront(std::optional<FrontmostApp> app)
    {
        front = std::move(app);
        if (front)
            emit applicationActivated();
        else
            emit nothingInFront();
    }

    std::optional<FrontmostApp> front;
    int queries = 0;
};

inline FrontmostApp frontmostApp(const QString &bundleId, const QString &name, qint64 pid = 100)
{
    return FrontmostApp{bundleId, name, pid};
}

} // namespace tamlo::test
