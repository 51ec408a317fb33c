/*
 * Drives the life cycle of the in-app banner and the two automatic banners. showNotification
 * stores the banner, shows it and schedules dismissNotification. dismissNotification hides the
 * banner and schedules clearCurrentNotification 0.3 s later, and each step emits its change
 * signal. Keeping each scheduled step in a unique_ptr lets a newer banner drop the pending steps
 * of the older one. The gentle reminder and the session insight each keep the time of their last
 * banner, in memory only, as a cool-down.
 */
#include "insights/NotificationManager.h"

#include "engine/FocusEngineInterface.h"
#include "insights/InsightMetrics.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/Uuid.h"

#include <QRandomGenerator>

#include <utility>

namespace tamlo {

namespace {

constexpr double kHideSeconds = 0.3;
constexpr double kSessionInsightSpacingSeconds = 60;
// 14400 seconds is the 4-hour spacing between gentle reminders.
constexpr double kGentleReminderSpacingSeconds = 14400;
constexpr qint64 kReminderMinutesWithPlateau = 120;
constexpr qint64 kReminderMinutes = 150;

int systemRandomIndex(int count)
{
    // bounded(n) draws from 0 to n - 1.
    return int(QRandomGenerator::global()->bounded(quint32(count)));
}

} // namespace

NotificationManager::NotificationManager(const Clock &clock, Scheduler &scheduler, RandomIndex random, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_random(random ? std::move(random) : RandomIndex(systemRandomIndex))
{
    // Banners are drawn inside the program; the desktop's notification service is
    // never used, so there is no permission to ask for.
}

NotificationManager::~NotificationManager() = default;

void NotificationManager::setCurrentExperiment(std::optional<ExperimentSuggestion> experiment)
{
    m_currentExperiment = std::move(experiment);
    emit currentExperimentChanged();
}

void NotificationManager::setCurrentNotification(std::optional<InsightNotification> notification)
{
    m_currentNotification = std::move(notification);
    emit currentNotificationChanged();
}

void NotificationManager::setVisible(bool visible)
{
    m_isVisible = visible;
    emit isVisibleChanged();
}

void NotificationManager::showNotification(InsightNotification notification)
{
    // The steps scheduled for the banner being replaced go with it.
    m_clearTask.reset();
    // The display time is read before the notification is moved away.
    const double displaySeconds = notificationDisplaySeconds(notification.type);
    setCurrentNotification(std::move(notification));
    setVisible(true);
    m_dismissTask = m_scheduler.schedule(seconds(displaySeconds), false, this, [this] { dismissNotification(); });
}

void NotificationManager::dismissNotification()
{
    // Dropping the pending timed dismissal means a manual dismissal is not followed by a second
    // one.
    m_dismissTask.reset();
    setVisible(false);
    m_clearTask = m_scheduler.schedule(seconds(kHideSeconds), false, this, [this] { clearCurrentNotification(); });
}

void NotificationManager::clearCurrentNotification()
{
    m_clearTask.reset();
    setCurrentNotification(std::nullopt);
}

void NotificationManager::checkGentleReminder(const FocusEngineInterface &engine)
{
    checkGentleReminder(
        FocusEngineSnapshot{engine.isSessionActive(), engine.elapsedSeconds(), engine.focusLevel(), engine.plateau()});
}

void NotificationManager::checkGentleReminder(const FocusEngineSnapshot &engine)
{
    if (!engine.isSessionActive)
        return;
    // Truncation means 7199 seconds is 119 minutes, which is still below the threshold.
    const qint64 minutes = wholeMinutes(engine.elapsedSeconds);
    if (minutes < kReminderMinutesWithPlateau)
        return;
    if (engine.focusLevel != FocusLevel::deep2 && engine.focusLevel != FocusLevel::deep3)
        return;
    const QDateTime now = m_clock.now();
    // The cool-down is checked before the plateau rule, and the clock is read only once the
    // cheaper checks pass.
    if (m_lastGentleReminderTime && secondsBetween(*m_lastGentleReminderTime, now) < kGentleReminderSpacingSeconds)
        return;
    // Between 120 and 149 minutes only the plateau hint allows a reminder; for example, 130
    // minutes at deep2 without the plateau shows nothing.
    if (minutes < kReminderMinutes && !engine.plateau)
        return;

    showNotification(makeNotification(
        NotificationType::gentleReminder, QStringLiteral("Gentle reminder"),
        pickOne({QStringLiteral("You've been in deep focus for a while. A short reset can help maintain momentum."),
                 QStringLiteral("Long stretch. Consider a brief pause if you need it.")})));
    // The time is recorded only when a reminder is actually shown.
    m_lastGentleReminderTime = now;
}

void NotificationManager::onSessionEnded(const FocusSession &session, const QList<FocusSession> &history)
{
    // Exactly 60 seconds still blocks; the next banner needs more than 60.
    if (m_lastSessionInsightTime &&
        secondsBetween(*m_lastSessionInsightTime, m_clock.now()) <= kSessionInsightSpacingSeconds)
        return;

    // Each builder runs only when the ones before it found nothing.
    std::optional<InsightNotification> banner = locationPatternInsight(session, history);
    if (!banner)
        banner = activityPatternInsight(session, history);
    if (!banner)
        banner = sessionLengthInsight(session, history);
    if (!banner)
        banner = entrySpeedInsight(session, history);
    if (!banner)
        banner = sessionQualityInsight(session);
    if (!banner)
        return;

    showNotification(std::move(*banner));
    m_lastSessionInsightTime = m_clock.now();
}

std::optional<ExperimentSuggestion>
NotificationManager::generateExperimentSuggestion(const QList<FocusSession> &history) const
{
    return tamlo::generateExperimentSuggestion(history, m_clock.now(), m_lastExperimentDismissTime);
}

InsightNotification NotificationManager::makeNotification(NotificationType type, QString title, QString message) const
{
    // The action is left empty.
    return {newUuid(), type, std::move(title), std::move(message), m_clock.now(), {}};
}

QString NotificationManager::pickOne(std::initializer_list<QString> texts) const
{
    const int count = int(texts.size());
    // A source that strays out of range still picks one of the texts.
    const int index = qBound(0, m_random(count), count - 1);
    return *(texts.begin() + index);
}

} // namespace tamlo

#include "moc_NotificationManager.cpp"
