#pragma once

#include "engine/FocusLevel.h"
#include "engine/FocusSession.h"
#include "insights/ExperimentSuggestion.h"
#include "insights/InsightNotification.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tamlo {

class Clock;
class FocusEngineInterface;
class Scheduler;
class ScheduledTask;

// What the gentle reminder reads of the focus engine's published state.
struct FocusEngineSnapshot
{
    bool isSessionActive = false;
    double elapsedSeconds = 0; // of the running session
    FocusLevel focusLevel = FocusLevel::idle;
    bool plateau = false;
};

// Holds the one in-app banner the popover shows and the current experiment
// suggestion. After a finished session it may show one session insight, and during
// a long deep session a gentle reminder. Nothing is posted to the desktop and
// nothing is stored: the cool-downs start empty at every launch. Main thread.
//
// A banner stays 6 seconds (10 for an update) and takes 0.3 seconds to hide. Those
// two steps belong to the banner they were scheduled for: showing another banner
// cancels them, so an earlier banner never hides or clears a later one.
class NotificationManager : public QObject
{
    Q_OBJECT
public:
    // A uniform draw from 0 up to but not including count (count is at least 1).
    using RandomIndex = std::function<int(int count)>;

    // Without a random source, the program's generator draws.
    NotificationManager(const Clock &clock, Scheduler &scheduler, RandomIndex random = {}, QObject *parent = nullptr);
    ~NotificationManager() override;

    // --- Published state ---------------------------------------------------------

    // The banner to show; nothing at start and after a dismissal has finished.
    const std::optional<InsightNotification> &currentNotification() const { return m_currentNotification; }
    // Whether the banner is on screen (false while it hides).
    bool isVisible() const { return m_isVisible; }
    // The experiment suggestion the popover keeps; nothing at start.
    const std::optional<ExperimentSuggestion> &currentExperiment() const { return m_currentExperiment; }
    void setCurrentExperiment(std::optional<ExperimentSuggestion> experiment);

    std::optional<QDateTime> lastSessionInsightTime() const { return m_lastSessionInsightTime; }
    std::optional<QDateTime> lastGentleReminderTime() const { return m_lastGentleReminderTime; }
    // Nothing records a dismissal yet, so this stays empty.
    std::optional<QDateTime> lastExperimentDismissTime() const { return m_lastExperimentDismissTime; }

    // --- Banners -------------------------------------------------------------------

    // Shows the banner at once, replacing the one on screen, and schedules its
    // dismissal after its display time.
    void showNotification(InsightNotification notification);
    // Hides the banner; it is cleared 0.3 seconds later unless another is shown first.
    void dismissNotification();

    // Run every second by the popover: after 150 minutes at deep2 or deep3 (120 with
    // the plateau hint), at most once every 4 hours, a reminder to pause.
    void checkGentleReminder(const FocusEngineInterface &engine);
    void checkGentleReminder(const FocusEngineSnapshot &engine);

    // After a finished session, more than 60 seconds after the last session banner:
    // the first banner of the five builders below, in their order. history is the
    // engine's session history, which already holds the finished session.
    void onSessionEnded(const FocusSession &session, const QList<FocusSession> &history);

    // The five builders of session banners; they change nothing. Only sessions other
    // than the finished one (by id) are compared with it.
    std::optional<InsightNotification> locationPatternInsight(const FocusSession &session,
                                                              const QList<FocusSession> &history) const;
    std::optional<InsightNotification> activityPatternInsight(const FocusSession &session,
                                                              const QList<FocusSession> &history) const;
    std::optional<InsightNotification> sessionLengthInsight(const FocusSession &session,
                                                            const QList<FocusSession> &history) const;
    std::optional<InsightNotification> entrySpeedInsight(const FocusSession &session,
                                                         const QList<FocusSession> &history) const;
    std::optional<InsightNotification> sessionQualityInsight(const FocusSession &session) const;

    // --- Experiments -----------------------------------------------------------------

    // A suggestion over the history, or nothing; the caller stores it with
    // setCurrentExperiment.
    std::optional<ExperimentSuggestion> generateExperimentSuggestion(const QList<FocusSession> &history) const;

signals:
    void currentNotificationChanged();
    void isVisibleChanged();
    void currentExperimentChanged();

private:
    void setCurrentNotification(std::optional<InsightNotification> notification);
    void setVisible(bool visible);
    void clearCurrentNotification();
    InsightNotification makeNotification(NotificationType type, QString title, QString message) const;
    // One of the texts, each equally likely.
    QString pickOne(std::initializer_list<QString> texts) const;

    const Clock &m_clock;
    Scheduler &m_scheduler;
    RandomIndex m_random;

    std::optional<InsightNotification> m_currentNotification;
    bool m_isVisible = false;
    std::optional<ExperimentSuggestion> m_currentExperiment;
    std::optional<QDateTime> m_lastSessionInsightTime;
    std::optional<QDateTime> m_lastGentleReminderTime;
    std::optional<QDateTime> m_lastExperimentDismissTime;

    // The shown banner's scheduled dismissal and its clearing step.
    std::unique_ptr<ScheduledTask> m_dismissTask;
    std::unique_ptr<ScheduledTask> m_clearTask;
};

} // namespace tamlo
