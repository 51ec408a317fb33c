#pragma once

// Header-only so that tests/support itself needs no model library; suites that
// include it link tamlo_social.
#include "social/GroupSessionServiceInterface.h"

#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace tamlo::test {

// The group service as the coordinator drives it: every call is recorded in calls
// (and in log when set, as "group.<operation>"); hasGroup stands for its published
// group, which stop clears. syncGroupState finishes at once unless holdSyncs is
// set, when its completion waits in heldSyncs.
class FakeGroupSessionService final : public GroupSessionServiceInterface
{
public:
    void start() override
    {
        record(QStringLiteral("start"));
        running = true;
    }
    void stop() override
    {
        record(QStringLiteral("stop"));
        running = false;
        hasGroup = false;
    }
    void syncGroupState(Done done = {}) override
    {
        record(QStringLiteral("syncGroupState"));
        if (holdSyncs)
            heldSyncs.push_back(std::move(done));
        else if (done)
            done();
    }

    bool running = false;
    bool hasGroup = false;
    bool holdSyncs = false;
    std::vector<Done> heldSyncs;

    QStringList calls;
    QStringList *log = nullptr;

private:
    void record(const QString &operation)
    {
        calls.append(operation);
        if (log)
            log->append(QStringLiteral("group.") + operation);
    }
};

} // namespace tamlo::test
