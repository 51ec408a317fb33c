#pragma once

#include "engine/FocusSession.h"
#include "insights/ComprehensiveInsightData.h"
#include "insights/GeneratedInsight.h"
#include "insights/StructuredInsight.h"
#include "insights/WeeklyHeadlines.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tamlo {

// The insight generator as the views use it: the weekly run and the single request.
// AIInsightEngine implements it; tests hand in a fake. Main thread.
class AIInsightEngineInterface
{
public:
    using InsightCompletion = std::function<void(std::optional<StructuredInsight>)>;
    using WeeklyCompletion = std::function<void(WeeklyHeadlines)>;

    virtual ~AIInsightEngineInterface() = default;

    // The completion runs exactly once, later, on the main thread.
    virtual void generateWeeklyHeadlines(const QList<FocusSession> &sessions, const AppPreferences &preferences,
                                         WeeklyCompletion completion) = 0;

    // The completion runs once, with nothing when no insight came.
    virtual void generateSonnetInsight(const QList<FocusSession> &sessions,
                                       const QList<GeneratedInsight> &previousInsights,
                                       const AppPreferences &preferences, const std::optional<QString> &insightType,
                                       InsightCompletion completion) = 0;
};

} // namespace tamlo
