/*
 * Tracks, per owner, the newest session time the window may count from: the first read of the
 * owner's file this launch sets it, and later writes raise it only while the clock is not too far
 * ahead. reference and cutoff count from now, or from lead after that time.
 */
#include "store/SessionWindow.h"

#include "platform/Clock.h"
#include "store/SessionMerge.h"

#include <algorithm>
#include <limits>

namespace tamlo {

SessionWindow::SessionWindow(const Clock &clock, std::chrono::hours lead)
    : m_clock(clock)
    , m_leadMs(std::chrono::duration_cast<std::chrono::milliseconds>(lead).count())
{}

qint64 SessionWindow::trustedLatest(const QString &owner, qint64 fileLatestMs)
{
    // The newest session of the owner's file the first time this launch reads it.
    return m_trustedLatest.try_emplace(owner, fileLatestMs).first->second;
}

bool SessionWindow::clockIsAhead(qint64 trustedMs) const
{
    // The lowest value means the file held no session, so the clock never counts as ahead; e.g.
    // trusted 1,000,000 ms with a one-hour lead needs now past 4,600,000 ms.
    return trustedMs > std::numeric_limits<qint64>::min() && m_clock.now().toMSecsSinceEpoch() > trustedMs + m_leadMs;
}

QDateTime SessionWindow::reference(const QString &owner, qint64 fileLatestMs)
{
    const qint64 trusted = trustedLatest(owner, fileLatestMs);
    if (clockIsAhead(trusted))
        return QDateTime::fromMSecsSinceEpoch(trusted + m_leadMs, Qt::UTC);
    return m_clock.now();
}

QDateTime SessionWindow::cutoff(const QString &owner, qint64 fileLatestMs)
{
    return sessionWindowCutoff(reference(owner, fileLatestMs));
}

void SessionWindow::written(const QString &owner, qint64 writtenLatestMs)
{
    // try_emplace also seeds an owner written before any read; while the clock is ahead the
    // trusted time stays as it is.
    qint64 &trusted = m_trustedLatest.try_emplace(owner, writtenLatestMs).first->second;
    if (!clockIsAhead(trusted))
        trusted = std::max(trusted, writtenLatestMs);
}

} // namespace tamlo
