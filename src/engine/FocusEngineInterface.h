#pragma once

#include "engine/AnalyticsPeriod.h"
#include "engine/FocusLevel.h"
#include "engine/FocusSession.h"
#include "location/LocationCategorizationManagerInterface.h"
#include "tracking/AppCategory.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tamlo {

// The focus engine as the rest of the program sees it: its published state, each
// value with a change signal emitted when the value changes (an assignment of the
// value held emits nothing), the lists derived from it, and the few operations
// other components call. Everything on the main thread. The
// engine (FocusViewModel) implements it; tests use a fake.
class FocusEngineInterface : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<tamlo::FocusSession> sessionHistory READ sessionHistory NOTIFY sessionHistoryChanged)
    Q_PROPERTY(bool isSessionActive READ isSessionActive NOTIFY isSessionActiveChanged)
    Q_PROPERTY(double elapsedSeconds READ elapsedSeconds NOTIFY elapsedSecondsChanged)
    Q_PROPERTY(double activeSeconds READ activeSeconds NOTIFY activeSecondsChanged)
    Q_PROPERTY(tamlo::FocusLevel focusLevel READ focusLevel NOTIFY focusLevelChanged)
    Q_PROPERTY(bool plateau READ plateau NOTIFY plateauChanged)
    Q_PROPERTY(std::optional<QDateTime> deep1ReachedTime READ deep1ReachedTime NOTIFY deep1ReachedTimeChanged)
    Q_PROPERTY(double currentDeepWorkTotal READ currentDeepWorkTotal NOTIFY currentDeepWorkTotalChanged)
    Q_PROPERTY(QMap<tamlo::AppCategory, double> currentSessionActivityBreakdown READ currentSessionActivityBreakdown
                   NOTIFY currentSessionActivityBreakdownChanged)
    Q_PROPERTY(
        QMap<QString, double> currentSessionAppUsage READ currentSessionAppUsage NOTIFY currentSessionAppUsageChanged)
    Q_PROPERTY(std::optional<double> timeToNextLevel READ timeToNextLevel NOTIFY timeToNextLevelChanged)
    Q_PROPERTY(std::optional<QString> effectiveDisplayName READ effectiveDisplayName NOTIFY effectiveDisplayNameChanged)
    Q_PROPERTY(std::optional<tamlo::AppCategory> effectiveDisplayCategory READ effectiveDisplayCategory NOTIFY
                   effectiveDisplayCategoryChanged)
    Q_PROPERTY(bool isInTamlo READ isInTamlo NOTIFY isInTamloChanged)
    Q_PROPERTY(std::optional<QString> sessionLocationDisplayString READ sessionLocationDisplayString NOTIFY
                   sessionLocationDisplayStringChanged)
    Q_PROPERTY(std::optional<tamlo::LocationCategory> sessionLocationCategory READ sessionLocationCategory NOTIFY
                   sessionLocationCategoryChanged)
public:
    using SessionEndHandler = std::function<void(const FocusSession &session)>;

    using QObject::QObject;
    ~FocusEngineInterface() override = default;

    // --- Published state -------------------------------------------------------

    // The person's saved sessions (the running session is never among them).
    virtual QList<FocusSession> sessionHistory() const = 0;
    // A session is running and not paused.
    virtual bool isSessionActive() const = 0;
    // Unweighted seconds counted in the running session (pauses excluded).
    virtual double elapsedSeconds() const = 0;
    // The running (or paused) session's weighted active seconds, which set its level
    // and its countdown and become its saved duration; its clock is elapsedSeconds.
    virtual double activeSeconds() const = 0;
    virtual FocusLevel focusLevel() const = 0;
    // The plateau hint: true for one tick at most once a calendar day.
    virtual bool plateau() const = 0;
    // When the running session first reached deep1.
    virtual std::optional<QDateTime> deep1ReachedTime() const = 0;
    // Weighted seconds in the deep-work categories after the first 25 active minutes.
    virtual double currentDeepWorkTotal() const = 0;
    // Unweighted seconds per category in the running session.
    virtual QMap<AppCategory, double> currentSessionActivityBreakdown() const = 0;
    // Unweighted seconds per usage key (application name or web domain) in the running session.
    virtual QMap<QString, double> currentSessionAppUsage() const = 0;
    // Seconds of active time until the next countdown mark (25, 50 and 90 active
    // minutes); nothing from 90 active minutes on.
    virtual std::optional<double> timeToNextLevel() const = 0;
    // The application or site being worked in and its category (kept while the
    // program itself is in front).
    virtual std::optional<QString> effectiveDisplayName() const = 0;
    virtual std::optional<AppCategory> effectiveDisplayCategory() const = 0;
    // The program itself is the effective activity.
    virtual bool isInTamlo() const = 0;
    // The running session's place text and category.
    virtual std::optional<QString> sessionLocationDisplayString() const = 0;
    virtual std::optional<LocationCategory> sessionLocationCategory() const = 0;
    // When the running session started; nothing while none runs. Not published.
    virtual std::optional<QDateTime> sessionStartTime() const { return std::nullopt; }

    // --- Derived values, computed on each read ---------------------------------

    // Saved sessions that started today (local calendar), newest first.
    virtual QList<FocusSession> todaysSessions() const = 0;
    // Saved sessions that started at or after the same clock time the period's
    // number of calendar days ago, newest first.
    virtual QList<FocusSession> sessionsInPeriod(AnalyticsPeriod period) const = 0;
    // Each category's share of elapsedSeconds in percent; empty while nothing elapsed.
    QMap<AppCategory, double> categoryPercentages() const;
    // The level is deep1, deep2 or deep3.
    bool isInDeepFocus() const;

    // --- Operations of other components ----------------------------------------

    // The launch sync hands the engine the merged history, and raises the flag while
    // it runs so that a change of person does not reload the history meanwhile.
    virtual void setSessionHistory(QList<FocusSession> sessions) = 0;
    virtual bool isSyncDataOnLaunchRunning() const = 0;
    virtual void setSyncDataOnLaunchRunning(bool running) = 0;

    // Called with each saved session, right after it went to the store; not once
    // tracking has stopped for the quit.
    virtual void setOnSessionEnd(SessionEndHandler handler) = 0;

    // Sleep, wake and termination: pause the running session; on wake, end a paused
    // session whose continuation window is over; at termination or power-off, end and
    // save the running session.
    virtual void pauseSession() = 0;
    virtual void checkContinuationWindow() = 0;
    virtual void endCurrentSessionIfActive() = 0;
    // The program ends: the tick stops for good, so no session starts (nor is told to
    // friends) once the termination save has begun. A running session stays for
    // endCurrentSessionIfActive, which then saves it without the session-end handler.
    virtual void stopTracking() = 0;

signals:
    void sessionHistoryChanged();
    void isSessionActiveChanged();
    void elapsedSecondsChanged();
    void activeSecondsChanged();
    void focusLevelChanged();
    void plateauChanged();
    void deep1ReachedTimeChanged();
    void currentDeepWorkTotalChanged();
    void currentSessionActivityBreakdownChanged();
    void currentSessionAppUsageChanged();
    void timeToNextLevelChanged();
    void effectiveDisplayNameChanged();
    void effectiveDisplayCategoryChanged();
    void isInTamloChanged();
    void sessionLocationDisplayStringChanged();
    void sessionLocationCategoryChanged();

protected:
    // Stores a published value; its change signal follows only when the value
    // differs from the one held.
    template <typename T, typename U> void publish(T &member, U &&value, void (FocusEngineInterface::*changed)())
    {
        if (member == value)
            return;
        member = std::forward<U>(value);
        emit(this->*changed)();
    }
};

// The derived lists as plain functions, shared by the engine and its fakes.

// Sessions whose start falls on now's local calendar day, newest first.
QList<FocusSession> sessionsOnDayOf(const QList<FocusSession> &sessions, const QDateTime &now);
// Sessions that started at or after cutoff, newest first.
QList<FocusSession> sessionsStartingFrom(const QList<FocusSession> &sessions, const QDateTime &cutoff);
// Newest first by start time; equal starts keep their order.
void sortNewestFirst(QList<FocusSession> &sessions);
// Each entry as a percentage of elapsed; empty when elapsed is not above 0.
QMap<AppCategory, double> categoryPercentages(const QMap<AppCategory, double> &breakdown, double elapsed);

} // namespace tamlo
