#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <map>

namespace tamlo {

class Clock;

// Where the 65-day window of each owner's file counts from: now, unless the clock is
// more than lead ahead of the newest session the history held when this launch first
// read it (a clock set wrong, a time service gone astray, or simply a long absence);
// the window then counts from lead after that session, so a wrong clock never empties
// a history. Sessions saved while the clock is that far ahead do not move it.
//
// The session store's worker thread.
class SessionWindow
{
public:
    SessionWindow(const Clock &clock, std::chrono::hours lead);

    // fileLatestMs: the later of start and end of the newest session the owner's file
    // holds now (the lowest value when none).
    QDateTime reference(const QString &owner, qint64 fileLatestMs);
    // The oldest start the window keeps.
    QDateTime cutoff(const QString &owner, qint64 fileLatestMs);
    // The owner's file now holds sessions up to writtenLatestMs.
    void written(const QString &owner, qint64 writtenLatestMs);

private:
    qint64 trustedLatest(const QString &owner, qint64 fileLatestMs);
    bool clockIsAhead(qint64 trustedMs) const;

    const Clock &m_clock;
    const qint64 m_leadMs;
    // Per owner, the newest session the window may count from.
    std::map<QString, qint64> m_trustedLatest;
};

} // namespace tamlo
