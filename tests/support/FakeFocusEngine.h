#pragma once

// Header-only so that tests/support itself needs no model library; suites that
// include it link tamlo_engine.
#include "engine/FocusEngineInterface.h"

#include <utility>

namespace tamlo::test {

// A focus engine whose published values a test sets directly. Every setter emits
// its change signal.
class FakeFocusEngine final : public FocusEngineInterface
{
public:
    using FocusEngineInterface::FocusEngineInterface;

    QList<FocusSession> sessionHistory() const override { return m_sessionHistory; }
    bool isSessionActive() const override { return m_isSessionActive; }
    double elapsedSeconds() const override { return m_elapsedSeconds; }

    void setSessionHistory(QList<FocusSession> sessions)
    {
        m_sessionHistory = std::move(sessions);
        emit sessionHistoryChanged();
    }
    void setSessionActive(bool active)
    {
        m_isSessionActive = active;
        emit isSessionActiveChanged();
    }
    void setElapsedSeconds(double seconds)
    {
        m_elapsedSeconds = seconds;
        emit elapsedSecondsChanged();
    }

private:
    QList<FocusSession> m_sessionHistory;
    bool m_isSessionActive = false;
    double m_elapsedSeconds = 0;
};

} // namespace tamlo::test
