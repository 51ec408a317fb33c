/*
 * Backs the Insights page. onAppear reads the insight cache into three members and emits
 * insightsChanged, while the owned FocusScoreService computes yesterday's score; its
 * currentScoreChanged is forwarded as scoreChanged. The expanded card id changes only through
 * toggleInsight and loadCachedInsights, and each real change emits expandedInsightChanged once.
 */
#include "ui/mainwindow/insights/InsightsWindowModel.h"

#include "engine/FocusEngineInterface.h"
#include "insights/InsightCache.h"
#include "platform/Log.h"
#include "ui/onboarding/OnboardingManager.h"

namespace tamlo {

InsightsWindowModel::InsightsWindowModel(const Services &services, FocusEngineInterface *viewModel, QObject *parent)
    : QObject(parent)
    , m_cache(services.cache)
    , m_localMode(services.localMode)
    , m_onboarding(services.onboarding)
    , m_viewModel(viewModel)
    , m_scoreService(new FocusScoreService(services.clock, this))
{
    connect(m_scoreService, &FocusScoreService::currentScoreChanged, this, &InsightsWindowModel::scoreChanged);
}

InsightsWindowSections InsightsWindowModel::sections() const
{
    return insightsWindowSections(m_lookingAhead.has_value(), m_weeklyInsights.size(), m_observedPatterns.size(),
                                  m_localMode);
}

void InsightsWindowModel::onAppear()
{
    // m_localMode is fixed at construction, so in local mode the three members stay empty and only
    // the note section shows.
    if (!m_localMode)
        loadCachedInsights();
    if (m_onboarding)
        m_onboarding->setHasViewedInsights(true);
    // The engine is handed to the score service on each appearance, before the score is
    // calculated.
    m_scoreService->setViewModel(m_viewModel);
    TAMLO_DEBUG(QStringLiteral("✅ [FocusScoreService] Configured with viewModel"));
    m_scoreService->calculateYesterdayScore();
}

void InsightsWindowModel::loadCachedInsights()
{
    m_lookingAhead = m_cache ? m_cache->cachedLookingAhead() : std::nullopt;
    m_weeklyInsights = m_cache ? m_cache->cachedWeeklyStructuredInsights().value_or(QList<StructuredInsight>())
                               : QList<StructuredInsight>();
    m_observedPatterns = m_cache ? m_cache->cachedObservedPatterns().value_or(QStringList()) : QStringList();
    emit insightsChanged();
    // Every read gives the insights new ids: no card is open any more.
    setExpandedInsightId(std::nullopt);
}

void InsightsWindowModel::toggleInsight(const QUuid &id, bool isExpanded)
{
    setExpandedInsightId(isExpanded ? std::nullopt : std::optional<QUuid>(id));
}

void InsightsWindowModel::setExpandedInsightId(const std::optional<QUuid> &id)
{
    // An equal id emits nothing. Reloading with no card open, or toggling to the current state,
    // does not make the view walk its cards again.
    if (id == m_expandedInsightId)
        return;
    m_expandedInsightId = id;
    emit expandedInsightChanged();
}

} // namespace tamlo

#include "moc_InsightsWindowModel.cpp"
