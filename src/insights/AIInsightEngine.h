#pragma once

#include "engine/FocusSession.h"
#include "insights/ComprehensiveInsightData.h"
#include "insights/GeneratedInsight.h"
#include "insights/StructuredInsight.h"
#include "insights/SupabaseAIService.h"
#include "insights/WeeklyHeadlines.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tamlo {

class Clock;
class InsightCache;
class Scheduler;

// Writes the week's insights through the AI client: one request per insight type,
// each answer validated and repeats within the run dropped, the accepted insights
// reported once every type has answered or the deadline has passed.
//
// Main thread. A weekly run lives on its own: it still closes and reports when the
// engine is released meanwhile. Without an AI client every request ends at once
// with no insight.
class AIInsightEngine final : public QObject
{
    Q_OBJECT
public:
    using InsightCompletion = std::function<void(std::optional<StructuredInsight>)>;
    using WeeklyCompletion = std::function<void(WeeklyHeadlines)>;

    static constexpr double kWeekSeconds = 604800;             // the sessions a request describes
    static constexpr double kPreviousInsightSeconds = 2592000; // earlier texts sent back
    static constexpr double kWeeklyDeadline = 30;              // seconds a weekly run waits

    struct Services
    {
        const Clock &clock;
        Scheduler &scheduler; // the weekly deadline
        InsightCache &cache;  // earlier insights of a weekly run
        double weeklyDeadline = kWeeklyDeadline;
    };

    // supabaseAI may be null: the engine then produces no insights.
    AIInsightEngine(std::unique_ptr<SupabaseAIService> supabaseAI, Services services, QObject *parent = nullptr);
    ~AIInsightEngine() override;

    SupabaseAIService *supabaseAI() const { return m_supabaseAI.get(); }

    // "app_sabotage", "time_window", "session_quality", "weekly_momentum",
    // "behavioral_patterns", then "location" when the place gate opens: at least 6
    // sessions of the last week with a recognised place, in 2 or more categories, 2
    // of which have 2 or more sessions.
    QStringList weeklyInsightTypes(const QList<FocusSession> &sessions) const;

    // The weekly run. Returns once every request is handed to the AI client; the
    // completion runs exactly once, later, on the main thread, with zero to six
    // insights in the order they arrived.
    void generateWeeklyHeadlines(const QList<FocusSession> &sessions, const AppPreferences &preferences,
                                 WeeklyCompletion completion);

    // One request for one insight type (or none). The completion runs once: before
    // this returns when there is no AI client, otherwise when the client reports.
    void generateSonnetInsight(const QList<FocusSession> &sessions, const QList<GeneratedInsight> &previousInsights,
                               const AppPreferences &preferences, const std::optional<QString> &insightType,
                               InsightCompletion completion);

    // The metrics record of one request: the sessions of the last seven days (all
    // sessions for the weekly trends), with the given preferences or, when empty,
    // those derived from the sessions.
    ComprehensiveInsightData buildInsightData(const QList<FocusSession> &sessions,
                                              const AppPreferences &preferences) const;

    // Applications of productive sessions as 1, of leisure sessions as -1, then the
    // well-known names not yet set.
    static AppPreferences buildAppPreferences(const QList<FocusSession> &sessions);

private:
    struct WeeklyRun;
    // What a single request ended in: the insight, and whether the edge function
    // replied at all.
    struct Outcome
    {
        std::optional<StructuredInsight> insight;
        bool replied = false;
    };

    QList<FocusSession> lastWeek(const QList<FocusSession> &sessions) const;
    void requestInsight(const QList<FocusSession> &sessions, const QList<GeneratedInsight> &previousInsights,
                        const AppPreferences &preferences, const std::optional<QString> &insightType,
                        std::function<void(Outcome)> completion);
    static void report(const std::shared_ptr<WeeklyRun> &run);

    std::unique_ptr<SupabaseAIService> m_supabaseAI;
    Services m_services;
};

} // namespace tamlo
