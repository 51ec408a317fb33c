/*
 * Holds the Insights page's state: the cached looking-ahead insight, the observed patterns, the
 * week's structured insights and the set of opened cards. It takes them from the insight cache, or
 * asks an AI engine that is made on first use. loadInsights is the entry point; it loads at most
 * once per local day and, within the same day, only retries a weekly run whose result was not
 * stored. Engine callbacks are guarded by a QPointer and handled through later, a queued call on
 * this object. The weekly result is applied and announced by changed, while the looking-ahead and
 * pattern results only go into the cache for a later load.
 */
#include "ui/popover/InsightsPageModel.h"

#include "engine/FocusEngineInterface.h"
#include "insights/InsightCache.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"

#include <QSet>

namespace tamlo {

int activeDayCount(const QList<FocusSession> &sessions)
{
    // Counts distinct local calendar dates: two sessions on the same day count once, and no
    // sessions give 0.
    QSet<QDate> days;
    for (const FocusSession &session : sessions)
        days.insert(session.startTime.toLocalTime().date());
    return int(days.size());
}

QList<FocusSession> sessionsOfLastSevenDays(const QList<FocusSession> &sessions, const QDateTime &now)
{
    const QDateTime cutoff = calendarDaysBefore(now, 7);
    QList<FocusSession> week;
    for (const FocusSession &session : sessions) {
        // Sessions starting exactly at the cutoff are kept.
        if (session.startTime >= cutoff)
            week.append(session);
    }
    return week;
}

InsightsPageModel::InsightsPageModel(Services services, FocusEngineInterface *viewModel, QObject *parent)
    : QObject(parent)
    , m_clock(services.clock)
    , m_scheduler(services.scheduler)
    , m_cache(services.cache)
    , m_makeEngine(std::move(services.makeEngine))
    , m_localMode(services.localMode)
    , m_viewModel(viewModel)
{
    // A change to the session history is passed on as historyChanged; the page refreshes progress
    // on it.
    if (viewModel)
        connect(viewModel, &FocusEngineInterface::sessionHistoryChanged, this, &InsightsPageModel::historyChanged);
}

InsightsPageModel::~InsightsPageModel() = default;

QList<FocusSession> InsightsPageModel::history() const
{
    // Without a view model the history is empty, so every active-day check fails and nothing is
    // generated.
    return m_viewModel ? m_viewModel->sessionHistory() : QList<FocusSession>();
}

AIInsightEngineInterface *InsightsPageModel::engine()
{
    // The engine is made on first use and kept. With no factory, or a factory that returns null,
    // callers get nullptr and skip generation, and the next call tries the factory again.
    if (!m_engine && m_makeEngine)
        m_engine = m_makeEngine();
    return m_engine.get();
}

void InsightsPageModel::later(std::function<void()> step)
{
    // A queued invocation runs the step from this object's event loop after the current call
    // returns, even when called on that same thread.
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void InsightsPageModel::toggleInsightExpansion(const QUuid &id, bool wasOpen)
{
    // wasOpen comes from the card. Example: true removes the id, so the card closes on the next
    // follow.
    if (wasOpen)
        m_expandedInsightIDs.remove(id);
    else
        m_expandedInsightIDs.insert(id);
    emit changed();
}

ProgressData InsightsPageModel::progress() const
{
    return progressData(history(), m_clock.now());
}

// ---------------------------------------------------------------------------------
// The one-time load

void InsightsPageModel::loadInsights()
{
    // The day is taken in local time, so the daily reload happens at local midnight.
    const QDate today = m_clock.now().toLocalTime().date();
    // Loads on the first call and again whenever the local date has changed since the last load.
    if (!m_hasLoadedInsights || m_loadedDay != today) {
        // Local mode loads nothing but still marks the day as loaded and emits, so the page shows
        // its local-mode sections.
        if (!m_localMode) {
            m_cachedLookingAhead = lookingAheadInsight();
            m_cachedObservedPatterns = observedPatterns();
            generateWeeklyInsights();
        }
        m_hasLoadedInsights = true;
        m_loadedDay = today;
        emit changed();
        return;
    }
    // On the same day, only a weekly run whose result failed to be stored, and that is not already
    // running, is retried.
    if (!m_localMode && m_weeklyRunFailed && !m_isGeneratingWeeklyInsights) {
        generateWeeklyInsights();
        emit changed();
    }
}

std::optional<BehavioralInsight> InsightsPageModel::lookingAheadInsight()
{
    const QList<FocusSession> sessions = history();
    // With fewer active days than kRequiredActiveDays there is no looking-ahead insight, whatever
    // the cache holds.
    if (activeDayCount(sessions) < kRequiredActiveDays)
        return std::nullopt;
    const auto stored = [this]() -> std::optional<BehavioralInsight> {
        const std::optional<QString> text = m_cache ? m_cache->cachedLookingAhead() : std::nullopt;
        if (!text)
            return std::nullopt;
        return makeBehavioralInsight(*text, kLookingAheadIcon);
    };
    // Cached text wins, and no engine request is made.
    if (auto insight = stored())
        return insight;
    if (AIInsightEngineInterface *generator = engine()) {
        const QList<GeneratedInsight> previous = m_cache ? m_cache->recentInsights(30) : QList<GeneratedInsight>();
        const QPointer<InsightsPageModel> self(this);
        // The text is kept for the next time a page loads; this one does not change.
        generator->generateSonnetInsight(sessions, previous, {}, std::nullopt,
                                         [self](std::optional<StructuredInsight> insight) {
                                             if (!self || !insight)
                                                 return;
                                             self->later([self, text = combinedInsightText(*insight)] {
                                                 if (self->m_cache)
                                                     self->m_cache->saveLookingAhead(text);
                                             });
                                         });
    }
    // The save is queued through later, so it lands after this returns; this call sees the same
    // cache as before.
    return stored();
}

QList<BehavioralInsight> InsightsPageModel::observedPatterns()
{
    // Cached patterns are returned before the active-day check, so they show even with little
    // history.
    if (const std::optional<QStringList> stored = m_cache ? m_cache->cachedObservedPatterns() : std::nullopt) {
        QList<BehavioralInsight> patterns;
        for (const QString &text : *stored)
            patterns.append(makeBehavioralInsight(text, kObservedPatternIcon));
        return patterns;
    }
    const QList<FocusSession> sessions = history();
    if (activeDayCount(sessions) < kRequiredActiveDays)
        return {};
    // The request's list: what arrives is stored for today, and shows from the next load.
    auto requested = std::make_shared<QList<BehavioralInsight>>();
    if (AIInsightEngineInterface *generator = engine()) {
        const QPointer<InsightsPageModel> self(this);
        generator->generateSonnetInsight(sessionsOfLastSevenDays(sessions, m_clock.now()), {}, {}, std::nullopt,
                                         [self, requested](std::optional<StructuredInsight> insight) {
                                             if (!self || !insight)
                                                 return;
                                             self->later([self, requested, text = combinedInsightText(*insight)] {
                                                 // Each arrival appends to the shared list, and the
                                                 // whole list so far is saved to the cache.
                                                 requested->append(makeBehavioralInsight(text, kObservedPatternIcon));
                                                 QStringList messages;
                                                 for (const BehavioralInsight &pattern : *requested)
                                                     messages << pattern.message;
                                                 if (self->m_cache)
                                                     self->m_cache->saveObservedPatterns(messages);
                                             });
                                         });
    }
    return *requested;
}

// ---------------------------------------------------------------------------------
// The week's insights

void InsightsPageModel::generateWeeklyInsights()
{
    // A cached week is used as is, even while a run is in progress.
    if (const auto stored = m_cache ? m_cache->cachedWeeklyStructuredInsights() : std::nullopt) {
        m_cachedWeeklyInsights = *stored;
        return;
    }
    // Only one weekly run at a time; a second call leaves the current list alone.
    if (m_isGeneratingWeeklyInsights)
        return;
    const QList<FocusSession> sessions = history();
    if (activeDayCount(sessions) < kRequiredActiveDays) {
        // Too few active days empties the list, so the weekly section has nothing to show.
        m_cachedWeeklyInsights.clear();
        return;
    }
    AIInsightEngineInterface *generator = engine();
    // Without an engine the flags stay untouched and the current list stays as it is.
    if (!generator)
        return;
    // The flags are set before the request, and the result is always applied through a queued
    // call, so it can never arrive before them.
    m_isGeneratingWeeklyInsights = true;
    m_weeklyRunFailed = false;
    const QPointer<InsightsPageModel> self(this);
    generator->generateWeeklyHeadlines(sessionsOfLastSevenDays(sessions, m_clock.now()), {},
                                       [self](const WeeklyHeadlines &headlines) {
                                           if (!self)
                                               return;
                                           self->later([self, headlines] { self->applyWeeklyInsights(headlines); });
                                       });
}

void InsightsPageModel::applyWeeklyInsights(const WeeklyHeadlines &headlines)
{
    m_isGeneratingWeeklyInsights = false;
    // The headlines show even when storing them fails.
    m_cachedWeeklyInsights = headlines.insights;
    // An empty run that reached nobody is not the week's answer: the cache keeps
    // nothing and the next load asks again.
    m_weeklyRunFailed = m_cache && !m_cache->saveWeeklyStructuredInsights(headlines);
    // A failed store leaves m_weeklyRunFailed set, which makes the next same-day loadInsights run
    // the week again.
    if (m_weeklyRunFailed)
        TAMLO_DEBUG(QStringLiteral("⚠️ [Insights] The week's insights were not stored"));
    emit changed();
}

void InsightsPageModel::regenerateInsights()
{
    // Ignored while a cool-down is running, and always in local mode.
    if (m_isRegeneratingInsights || m_localMode)
        return;
    m_isRegeneratingInsights = true;
    m_cachedLookingAhead.reset();
    // generateWeeklyInsights checks the cache first, so a stored week comes straight back;
    // otherwise a new run starts.
    m_cachedWeeklyInsights.clear();
    generateWeeklyInsights();
    // The cool-down does not wait for the generation.
    m_cooldown = m_scheduler.schedule(seconds(kRegenerationCooldown), false, this, [this] {
        m_isRegeneratingInsights = false;
        emit changed();
    });
    // Emitted at once so the page shows the cleared insights and the regenerating state.
    emit changed();
}

} // namespace tamlo

#include "moc_InsightsPageModel.cpp"
