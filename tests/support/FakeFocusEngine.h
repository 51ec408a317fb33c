/*
 * Gives tests a focus engine whose getters answer from private fields and whose test-only setters
 * pass each new value, its field and the matching change signal to publish, so code under test
 * gets notifications shaped like the engine's. todaysSessions and sessionsInPeriod filter the
 * stored history against the public clock member, so moving that clock changes which sessions they
 * return without touching the history. Commands such as pauseSession or stopTracking change no
 * state and only bump counters, and the session-end handler is kept for the test to invoke.
 */
#pragma once

// Header-only so that tests/support itself needs no model library; suites that
// include it link tamlo_engine.
#include "engine/FocusEngineInterface.h"

#include "FakeClock.h"

#include <utility>

namespace tamlo::test {

// A focus engine whose published values a test sets directly. As in the engine, a
// setter emits its change signal only when the value changes. The derived lists
// are computed against the fake's own clock.
class FakeFocusEngine final : public FocusEngineInterface
{
public:
    using FocusEngineInterface::FocusEngineInterface;

    QList<FocusSession> sessionHistory() const override { return m_sessionHistory; }
    bool isSessionActive() const override { return m_isSessionActive; }
    double elapsedSeconds() const override { return m_elapsedSeconds; }
    double activeSeconds() const override { return m_activeSeconds; }
    FocusLevel focusLevel() const override { return m_focusLevel; }
    bool plateau() const override { return m_plateau; }
    std::optional<QDateTime> deep1ReachedTime() const override { return m_deep1ReachedTime; }
    double currentDeepWorkTotal() const override { return m_currentDeepWorkTotal; }
    QMap<AppCategory, double> currentSessionActivityBreakdown() const override { return m_activityBreakdown; }
    QMap<QString, double> currentSessionAppUsage() const override { return m_appUsage; }
    std::optional<double> timeToNextLevel() const override { return m_timeToNextLevel; }
    std::optional<QString> effectiveDisplayName() const override { return m_effectiveDisplayName; }
    std::optional<AppCategory> effectiveDisplayCategory() const override { return m_effectiveDisplayCategory; }
    bool isInTamlo() const override { return m_isInTamlo; }
    std::optional<QString> sessionLocationDisplayString() const override { return m_sessionLocationDisplayString; }
    std::optional<LocationCategory> sessionLocationCategory() const override { return m_sessionLocationCategory; }
    std::optional<QDateTime> sessionStartTime() const override { return m_sessionStartTime; }

    // Recomputed on each call from the stored history and clock.now(), so advancing the clock past
    // midnight can empty this list while the history stays the same.
    QList<FocusSession> todaysSessions() const override { return sessionsOnDayOf(m_sessionHistory, clock.now()); }
    QList<FocusSession> sessionsInPeriod(AnalyticsPeriod period) const override
    {
        // The period's raw value is used as a number of calendar days back from now; with a raw
        // value of 7, only sessions starting at or after the moment seven calendar days before the
        // clock's time are kept.
        return sessionsStartingFrom(m_sessionHistory, calendarDaysBefore(clock.now(), rawValue(period)));
    }

    // Because this override also goes through publish, code under test that writes the history
    // fires sessionHistoryChanged just as a test setter would.
    void setSessionHistory(QList<FocusSession> sessions) override
    {
        publish(m_sessionHistory, std::move(sessions), &FocusEngineInterface::sessionHistoryChanged);
    }
    bool isSyncDataOnLaunchRunning() const override { return m_isSyncDataOnLaunchRunning; }
    // Stored without any signal, so a listener cannot observe this flag changing; tests read it
    // back through the getter.
    void setSyncDataOnLaunchRunning(bool running) override { m_isSyncDataOnLaunchRunning = running; }
    // Only stored; the fake never calls it, so a test ends a session by calling onSessionEnd
    // itself.
    void setOnSessionEnd(SessionEndHandler handler) override { onSessionEnd = std::move(handler); }

    // Counted, so that tests of sleep, wake and termination see the calls.
    void pauseSession() override { ++pauseCalls; }
    void checkContinuationWindow() override { ++checkContinuationWindowCalls; }
    void endCurrentSessionIfActive() override { ++endCurrentSessionCalls; }
    void stopTracking() override { ++stopTrackingCalls; }

    void setSessionActive(bool active)
    {
        publish(m_isSessionActive, active, &FocusEngineInterface::isSessionActiveChanged);
    }
    void setElapsedSeconds(double seconds)
    {
        publish(m_elapsedSeconds, seconds, &FocusEngineInterface::elapsedSecondsChanged);
    }
    void setActiveSeconds(double seconds)
    {
        publish(m_activeSeconds, seconds, &FocusEngineInterface::activeSecondsChanged);
    }
    void setFocusLevel(FocusLevel level) { publish(m_focusLevel, level, &FocusEngineInterface::focusLevelChanged); }
    void setPlateau(bool value) { publish(m_plateau, value, &FocusEngineInterface::plateauChanged); }
    void setDeep1ReachedTime(std::optional<QDateTime> value)
    {
        publish(m_deep1ReachedTime, std::move(value), &FocusEngineInterface::deep1ReachedTimeChanged);
    }
    void setCurrentDeepWorkTotal(double value)
    {
        publish(m_currentDeepWorkTotal, value, &FocusEngineInterface::currentDeepWorkTotalChanged);
    }
    void setCurrentSessionActivityBreakdown(QMap<AppCategory, double> value)
    {
        publish(m_activityBreakdown, std::move(value), &FocusEngineInterface::currentSessionActivityBreakdownChanged);
    }
    void setCurrentSessionAppUsage(QMap<QString, double> value)
    {
        publish(m_appUsage, std::move(value), &FocusEngineInterface::currentSessionAppUsageChanged);
    }
    void setTimeToNextLevel(std::optional<double> value)
    {
        publish(m_timeToNextLevel, value, &FocusEngineInterface::timeToNextLevelChanged);
    }
    void setEffectiveDisplay(std::optional<QString> name, std::optional<AppCategory> category)
    {
        // The name is published before the category, so a slot reacting to the name signal still
        // reads the previous category until the second publish runs.
        publish(m_effectiveDisplayName, std::move(name), &FocusEngineInterface::effectiveDisplayNameChanged);
        publish(m_effectiveDisplayCategory, category, &FocusEngineInterface::effectiveDisplayCategoryChanged);
    }
    void setInTamlo(bool value) { publish(m_isInTamlo, value, &FocusEngineInterface::isInTamloChanged); }
    void setSessionLocation(std::optional<QString> text, std::optional<LocationCategory> category)
    {
        // Same order as setEffectiveDisplay: text first, then category, each with its own signal,
        // so a listener on the text signal sees the old category.
        publish(m_sessionLocationDisplayString, std::move(text),
                &FocusEngineInterface::sessionLocationDisplayStringChanged);
        publish(m_sessionLocationCategory, category, &FocusEngineInterface::sessionLocationCategoryChanged);
    }

    // Not published, as in the engine.
    void setSessionStartTime(std::optional<QDateTime> start) { m_sessionStartTime = std::move(start); }

    // Now, for the derived lists.
    FakeClock clock;
    // Empty until the code under test registers a handler through setOnSessionEnd; check it before
    // calling.
    SessionEndHandler onSessionEnd;
    // Each counter starts at zero and only increases, so tests compare it with the number of calls
    // they expect.
    int pauseCalls = 0;
    int checkContinuationWindowCalls = 0;
    int endCurrentSessionCalls = 0;
    int stopTrackingCalls = 0;

private:
    QList<FocusSession> m_sessionHistory;
    bool m_isSessionActive = false;
    double m_elapsedSeconds = 0;
    double m_activeSeconds = 0;
    // Starts idle with no session active, so a test that sets nothing sees the engine at rest.
    FocusLevel m_focusLevel = FocusLevel::idle;
    bool m_plateau = false;
    std::optional<QDateTime> m_deep1ReachedTime;
    double m_currentDeepWorkTotal = 0;
    QMap<AppCategory, double> m_activityBreakdown;
    QMap<QString, double> m_appUsage;
    std::optional<double> m_timeToNextLevel;
    std::optional<QString> m_effectiveDisplayName;
    std::optional<AppCategory> m_effectiveDisplayCategory;
    bool m_isInTamlo = false;
    std::optional<QString> m_sessionLocationDisplayString;
    std::optional<LocationCategory> m_sessionLocationCategory;
    // Kept apart from the published fields because its setter never goes through publish.
    bool m_isSyncDataOnLaunchRunning = false;
    std::optional<QDateTime> m_sessionStartTime;
};

} // namespace tamlo::test
