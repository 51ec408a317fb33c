#pragma once

#include "engine/FocusSession.h"
#include "insights/AIInsightEngineInterface.h"
#include "insights/StructuredInsight.h"
#include "ui/popover/InsightsProgress.h"
#include "ui/shared/InsightsPageRules.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tamlo {

class Clock;
class FocusEngineInterface;
class InsightCache;
class ScheduledTask;
class Scheduler;

// The distinct local calendar days on which the sessions started.
int activeDayCount(const QList<FocusSession> &sessions);
// The sessions that started at or after the same clock time seven calendar days ago,
// in history order.
QList<FocusSession> sessionsOfLastSevenDays(const QList<FocusSession> &sessions, const QDateTime &now);

// The Insights page's state and loading, without widgets. It lives as long as the
// popover, which lives as long as the sign-in: the first time the page comes on
// screen each day it takes the looking-ahead text, the observed patterns and the
// week's insights from the insight cache (which keeps them per day and per week), or
// asks its engine (made when first needed and kept) to write them, and stores what
// comes back in the cache; a week's run that reached nobody is asked again the next
// time the page comes on screen. "ClearAndRegenerateInsights" regenerates the week's
// insights, at most once every two seconds. Every completion returns through the main thread's queue
// and is bound to this object: a reply for a page that is gone changes nothing.
// Main thread.
class InsightsPageModel : public QObject
{
    Q_OBJECT
public:
    using EngineMaker = std::function<std::unique_ptr<AIInsightEngineInterface>()>;

    static constexpr int kRequiredActiveDays = 7;
    static constexpr double kRegenerationCooldown = 2.0; // seconds

    struct Services
    {
        const Clock &clock;
        Scheduler &scheduler;   // the regeneration's cool-down
        InsightCache *cache;    // null: nothing stored, nothing read
        EngineMaker makeEngine; // null or giving null: no requests
        // Local mode: no account service, so no AI texts; nothing is read or asked
        // for, and the page says what they need.
        bool localMode = false;
    };

    // viewModel: the engine whose session history the page reads (may be null).
    InsightsPageModel(Services services, FocusEngineInterface *viewModel, QObject *parent = nullptr);
    ~InsightsPageModel() override;

    const std::optional<BehavioralInsight> &cachedLookingAhead() const { return m_cachedLookingAhead; }
    const QList<BehavioralInsight> &cachedObservedPatterns() const { return m_cachedObservedPatterns; }
    const QList<StructuredInsight> &cachedWeeklyInsights() const { return m_cachedWeeklyInsights; }
    bool isRegeneratingInsights() const { return m_isRegeneratingInsights; }
    bool isGeneratingWeeklyInsights() const { return m_isGeneratingWeeklyInsights; }
    bool hasLoadedInsights() const { return m_hasLoadedInsights; }
    bool isLocalMode() const { return m_localMode; }

    // Cards of both kinds that are open.
    bool isExpanded(const QUuid &id) const { return m_expandedInsightIDs.contains(id); }
    // Closes the card when it was open (as drawn), opens it otherwise.
    void toggleInsightExpansion(const QUuid &id, bool wasOpen);

    // The progress figures of the history as it is now.
    ProgressData progress() const;

    // Each time the page comes on screen: loads on the first time and on a new
    // calendar day (a new week begins on one), and asks for the week's insights again
    // after a run that reached nobody; otherwise does nothing.
    void loadInsights();
    // "ClearAndRegenerateInsights": the looking-ahead text goes for good, the week's
    // list is read or generated again. Ignored within two seconds of the last one.
    void regenerateInsights();

signals:
    // Any of the state above changed.
    void changed();
    // The engine's history changed: the progress figures may have.
    void historyChanged();

private:
    QList<FocusSession> history() const;
    AIInsightEngineInterface *engine();
    std::optional<BehavioralInsight> lookingAheadInsight();
    QList<BehavioralInsight> observedPatterns();
    void generateWeeklyInsights();
    void applyWeeklyInsights(const WeeklyHeadlines &headlines);
    // Runs step on this object's next turn of the main thread, never after it is gone.
    void later(std::function<void()> step);

    const Clock &m_clock;
    Scheduler &m_scheduler;
    InsightCache *m_cache;
    EngineMaker m_makeEngine;
    bool m_localMode;
    QPointer<FocusEngineInterface> m_viewModel;

    std::optional<BehavioralInsight> m_cachedLookingAhead;
    QList<BehavioralInsight> m_cachedObservedPatterns;
    QList<StructuredInsight> m_cachedWeeklyInsights;
    bool m_isRegeneratingInsights = false;
    QSet<QUuid> m_expandedInsightIDs;
    bool m_hasLoadedInsights = false;
    QDate m_loadedDay; // the local calendar day of the last load
    bool m_isGeneratingWeeklyInsights = false;
    bool m_weeklyRunFailed = false; // the last run stored nothing
    std::unique_ptr<ScheduledTask> m_cooldown;
    std::unique_ptr<AIInsightEngineInterface> m_engine; // last: released first
};

} // namespace tamlo
