/*
 * Merges requests: the first one queues a single call on context's event loop, and its flag
 * swallows later requests until that call clears it and refreshes.
 */
#include "ui/components/NextTurnRefresh.h"

#include <QMetaObject>

#include <utility>

namespace tamlo {

NextTurnRefresh::NextTurnRefresh(QObject *context, std::function<void()> refresh)
    : m_context(context)
    , m_refresh(std::move(refresh))
{}

void NextTurnRefresh::request()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_pending = false;
            m_refresh();
        },
        Qt::QueuedConnection);
}

} // namespace tamlo
