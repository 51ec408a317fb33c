#pragma once

#include "engine/FocusScore.h"
#include "insights/StructuredInsight.h"
#include "ui/mainwindow/insights/InsightsWindowRules.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tamlo {

class Clock;
class FocusEngineInterface;
class InsightCache;
class OnboardingManager;

// The main window's Insights page without widgets: what the insight cache held when
// the page last came on screen, which weekly card is open, and yesterday's score
// from the page's own score service. The page never writes insights: the popover
// does, and the page reads them again each time it comes on screen. Main thread.
class InsightsWindowModel : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        const Clock &clock;
        InsightCache *cache = nullptr;          // null: nothing cached
        QPointer<OnboardingManager> onboarding; // absent: no flag to set
        bool localMode = false;                 // no account service: no AI texts, nothing read
    };

    // viewModel: the focus engine whose history the score is computed from (may be null).
    InsightsWindowModel(const Services &services, FocusEngineInterface *viewModel, QObject *parent = nullptr);

    const std::optional<QString> &lookingAhead() const { return m_lookingAhead; }
    const QList<StructuredInsight> &weeklyInsights() const { return m_weeklyInsights; }
    const QStringList &observedPatterns() const { return m_observedPatterns; }
    const std::optional<QUuid> &expandedInsightId() const { return m_expandedInsightId; }
    const FocusScoreData &currentScore() const { return m_scoreService->currentScore(); }
    InsightsWindowSections sections() const;

    // Each time the page comes on screen: the cache read afresh, the checklist's
    // "viewed the insights" flag set, yesterday's score computed.
    void onAppear();
    // The three cache reads; what is missing or unreadable is empty.
    void loadCachedInsights();
    // A tap on a weekly card: the open card closes, a closed one opens and the
    // one open before closes.
    void toggleInsight(const QUuid &id, bool isExpanded);

signals:
    void insightsChanged();
    void expandedInsightChanged();
    void scoreChanged();

private:
    void setExpandedInsightId(const std::optional<QUuid> &id);

    InsightCache *m_cache;
    bool m_localMode;
    QPointer<OnboardingManager> m_onboarding;
    QPointer<FocusEngineInterface> m_viewModel;
    FocusScoreService *m_scoreService;

    std::optional<QString> m_lookingAhead;
    QList<StructuredInsight> m_weeklyInsights;
    QStringList m_observedPatterns;
    std::optional<QUuid> m_expandedInsightId;
};

} // namespace tamlo
