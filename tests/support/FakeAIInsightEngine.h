#pragma once

#include "insights/AIInsightEngineInterface.h"

#include <QList>

#include <optional>

namespace tamlo::test {

// The insight generator held in the test's hand: it records every request and keeps
// its completion until the test answers it. A suite that includes it links
// tamlo_insights.
class FakeAIInsightEngine final : public AIInsightEngineInterface
{
public:
    struct WeeklyRequest
    {
        QList<FocusSession> sessions;
        WeeklyCompletion completion;
    };
    struct SingleRequest
    {
        QList<FocusSession> sessions;
        QList<GeneratedInsight> previousInsights;
        std::optional<QString> insightType;
        InsightCompletion completion;
    };

    void generateWeeklyHeadlines(const QList<FocusSession> &sessions, const AppPreferences &,
                                 WeeklyCompletion completion) override
    {
        weekly.append({sessions, std::move(completion)});
    }

    void generateSonnetInsight(const QList<FocusSession> &sessions, const QList<GeneratedInsight> &previousInsights,
                               const AppPreferences &, const std::optional<QString> &insightType,
                               InsightCompletion completion) override
    {
        single.append({sessions, previousInsights, insightType, std::move(completion)});
    }

    QList<WeeklyRequest> weekly;
    QList<SingleRequest> single;
};

} // namespace tamlo::test
