#pragma once

#include <functional>

class QObject;

namespace tamlo {

// Runs refresh once on the next turn of the event loop, however often it is asked
// before then: the several values one change publishes cost one refresh.
class NextTurnRefresh
{
public:
    // refresh runs on context's thread and never after context is gone; the object
    // lives no longer than context (a member of it).
    NextTurnRefresh(QObject *context, std::function<void()> refresh);

    void request();

private:
    QObject *m_context;
    std::function<void()> m_refresh;
    bool m_pending = false;
};

} // namespace tamlo
