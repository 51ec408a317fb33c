/*
 * Generates AI-written insights from focus sessions. A weekly run picks its insight types (five
 * fixed ones, plus location when last week's place data passes a gate) and asks the client for all
 * of them at once. Every request shares the same session data and recent cached insight texts, and
 * all results gather in one shared WeeklyRun. The run reports once, when the last request has
 * answered or when the deadline fires, whichever comes first. Completions are posted to the main
 * thread's next turn. Single requests take the same requestInsight path, and buildAppPreferences
 * supplies a name-to-score map when the caller gives none.
 */
#include "insights/AIInsightEngine.h"

#include "insights/InsightCache.h"
#include "insights/InsightValidation.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace tamlo {

namespace {

// The types every weekly run asks for; weeklyInsightTypes may add location after them.
const QStringList &fixedInsightTypes()
{
    static const QStringList types{QStringLiteral("app_sabotage"), QStringLiteral("time_window"),
                                   QStringLiteral("session_quality"), QStringLiteral("weekly_momentum"),
                                   QStringLiteral("behavioral_patterns")};
    return types;
}

// Runs on the main thread's next turn; the caller's completion never runs inside
// the call that closed the run.
void post(std::function<void()> task)
{
    // Without an application object there is no event loop to queue on, so the task runs at once,
    // inside the caller.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    else
        task();
}

} // namespace

// The state of one weekly run, shared by its requests' completions and its deadline.
struct AIInsightEngine::WeeklyRun : InsightRunState
{
    WeeklyCompletion completion;
    bool allRequested = false; // every type has been handed to the client
    // Set when any request got a service reply before the deadline, so the caller can tell an
    // empty result from no answer at all.
    bool receivedReplies = false;
    // Guards against a second report: the last completion, the deadline and the destructor can
    // each reach the reporting code.
    bool reported = false;
    // Owned by the run; destroying the run destroys it, and report cancels it when the replies
    // finished first.
    std::unique_ptr<ScheduledTask> deadline;

    ~WeeklyRun()
    {
        // Every answer was lost without a word (its holder went away): report what
        // there is rather than never.
        if (!reported && completion) {
            WeeklyHeadlines result{accepted, receivedReplies};
            post([completion = std::move(completion), result] { completion(result); });
        }
    }
};

AIInsightEngine::AIInsightEngine(std::unique_ptr<SupabaseAIService> supabaseAI, Services services, QObject *parent)
    : QObject(parent)
    , m_supabaseAI(std::move(supabaseAI))
    , m_services(services)
{}

AIInsightEngine::~AIInsightEngine() = default;

// The window's lower bound is inclusive and measured from the injected clock; the input order is
// kept.
QList<FocusSession> AIInsightEngine::lastWeek(const QList<FocusSession> &sessions) const
{
    const QDateTime start = addSeconds(m_services.clock.now(), -kWeekSeconds);
    QList<FocusSession> week;
    for (const FocusSession &session : sessions) {
        if (session.startTime >= start)
            week.append(session);
    }
    return week;
}

// --- Weekly run

QStringList AIInsightEngine::weeklyInsightTypes(const QList<FocusSession> &sessions) const
{
    QStringList types = fixedInsightTypes();
    const auto places = LocationPatterns::compute(lastWeek(sessions));
    // No place statistics means no location type; the fixed types still go out.
    if (!places) {
        TAMLO_DEBUG(QStringLiteral("📍 [AIInsightEngine] No place data, location insight skipped"));
        return types;
    }
    // Example: 5 home sessions and 1 cafe session give 6 sessions and 2 categories but only 1
    // category with 2 or more sessions, so the gate stays closed.
    const auto wellVisited = std::count_if(places->byCategory.cbegin(), places->byCategory.cend(),
                                           [](const LocationCategoryStats &stats) { return stats.sessionCount >= 2; });
    const bool open = places->sessionsWithLocationCount >= 6 && places->categoriesCount >= 2 && wellVisited >= 2;
    TAMLO_DEBUG(QStringLiteral("📍 [AIInsightEngine] Location gate %1: %2 sessions, %3 categories, %4 with 2+ sessions")
                    .arg(open ? QStringLiteral("open") : QStringLiteral("closed"))
                    .arg(places->sessionsWithLocationCount)
                    .arg(places->categoriesCount)
                    .arg(wellVisited));
    if (open)
        types << QStringLiteral("location");
    return types;
}

void AIInsightEngine::generateWeeklyHeadlines(const QList<FocusSession> &sessions, const AppPreferences &preferences,
                                              WeeklyCompletion completion)
{
    TAMLO_DEBUG(QStringLiteral("🧠 [AIInsightEngine] Weekly insights from %1 sessions").arg(sessions.size()));
    const QStringList types = weeklyInsightTypes(sessions);
    // Fetched once and shared by every request of this run; requestInsight later keeps only the
    // recent ones.
    const QList<GeneratedInsight> previous = m_services.cache.recentInsights(30);

    auto run = std::make_shared<WeeklyRun>();
    run->completion = std::move(completion);
    TAMLO_DEBUG(QStringLiteral("🚀 [AIInsightEngine] Requesting %1 insight types in parallel").arg(types.size()));
    for (const QString &type : types) {
        // outstanding is counted up before each request, and report waits for allRequested, so
        // completions that run during the loop cannot close the run early.
        ++run->outstanding;
        requestInsight(sessions, previous, preferences, type, [run, type](const Outcome &outcome) {
            // A reply that arrives after the deadline does not mark receivedReplies.
            if (outcome.replied && !run->timedOut)
                run->receivedReplies = true;
            collectTypeResult(type, outcome.insight, *run);
            if (run->allRequested && run->outstanding == 0)
                report(run);
        });
    }
    run->allRequested = true;
    // Every completion already ran during the loop, so the run reports now and no deadline is
    // scheduled.
    if (run->outstanding == 0) {
        report(run);
        return;
    }
    // The deadline holds the run weakly: the requests' completions keep it alive.
    run->deadline = m_services.scheduler.schedule(
        seconds(m_services.weeklyDeadline), false, nullptr, [weak = std::weak_ptr<WeeklyRun>(run)] {
            const auto held = weak.lock();
            if (!held || held->reported)
                return;
            // Set before report so that report does not cancel the task now running, and so later
            // replies are not counted as received.
            held->timedOut = true;
            TAMLO_DEBUG(
                QStringLiteral("⏰ [AIInsightEngine] Deadline passed with %1 insights").arg(held->accepted.size()));
            report(held);
        });
}

void AIInsightEngine::report(const std::shared_ptr<WeeklyRun> &run)
{
    if (run->reported)
        return;
    run->reported = true;
    // A timed-out run is being reported by its own deadline; only a run closed by its last reply
    // cancels the pending task.
    if (run->deadline && !run->timedOut)
        run->deadline->cancel();
    TAMLO_DEBUG(QStringLiteral("✅ [AIInsightEngine] %1 unique insights").arg(run->accepted.size()));
    WeeklyHeadlines result{run->accepted, run->receivedReplies};
    // completion is moved out, so the destructor finds it empty and posts nothing more.
    post([completion = std::move(run->completion), result] { completion(result); });
}

// --- Single request

void AIInsightEngine::generateSonnetInsight(const QList<FocusSession> &sessions,
                                            const QList<GeneratedInsight> &previousInsights,
                                            const AppPreferences &preferences,
                                            const std::optional<QString> &insightType, InsightCompletion completion)
{
    // The replied flag is dropped here; single-request callers get only the insight.
    requestInsight(sessions, previousInsights, preferences, insightType,
                   [completion = std::move(completion)](Outcome outcome) { completion(std::move(outcome.insight)); });
}

ComprehensiveInsightData AIInsightEngine::buildInsightData(const QList<FocusSession> &sessions,
                                                           const AppPreferences &preferences) const
{
    // An empty map is replaced by one built from the sessions themselves.
    const AppPreferences used = preferences.isEmpty() ? buildAppPreferences(sessions) : preferences;
    const QList<FocusSession> week = lastWeek(sessions);
    ComprehensiveInsightData data;
    data.timePatterns = TimePatterns::compute(week, used);
    data.appPatterns = AppPatterns::compute(week);
    data.sessionQuality = SessionQuality::compute(week);
    data.behavioralPatterns = BehavioralPatterns::compute(week);
    // Weekly trends get the whole history and the clock; every other pattern sees only the last
    // week.
    data.weeklyTrends = WeeklyTrends::compute(sessions, m_services.clock);
    data.locationPatterns = LocationPatterns::compute(week);
    return data;
}

void AIInsightEngine::requestInsight(const QList<FocusSession> &sessions,
                                     const QList<GeneratedInsight> &previousInsights, const AppPreferences &preferences,
                                     const std::optional<QString> &insightType, std::function<void(Outcome)> completion)
{
    // Without a client the completion runs at once, inside this call, with a default Outcome.
    if (!m_supabaseAI) {
        TAMLO_DEBUG(QStringLiteral("⚠️ [AIInsightEngine] No AI client, no insight"));
        completion({});
        return;
    }
    TAMLO_DEBUG(QStringLiteral("🧠 [AIInsightEngine] Request with %1 sessions, type %2")
                    .arg(sessions.size())
                    .arg(insightType.value_or(QStringLiteral("none"))));
    const ComprehensiveInsightData data = buildInsightData(sessions, preferences);
    const QDateTime oldest = addSeconds(m_services.clock.now(), -kPreviousInsightSeconds);
    QStringList previousTexts;
    // Only cached insights newer than kPreviousInsightSeconds before now are sent, and only as
    // their texts.
    for (const GeneratedInsight &insight : previousInsights) {
        if (insight.timestamp > oldest)
            previousTexts << insight.text;
    }
    // The clock is read only after the QPointer shows the engine still exists.
    const Clock &clock = m_services.clock;
    m_supabaseAI->generateSonnetInsight(
        data, previousTexts, {}, insightType,
        [self = QPointer<AIInsightEngine>(this), &clock,
         completion = std::move(completion)](const SupabaseAIService::Result &result) {
            Outcome outcome;
            // replied is set before the engine check, so even an answer dropped because the engine
            // is gone still reports that the service replied.
            outcome.replied = std::holds_alternative<SupabaseAIService::SonnetInsightResponse>(result);
            if (!self) {
                TAMLO_DEBUG(QStringLiteral("⚠️ [AIInsightEngine] Engine released, answer dropped"));
                // completion still runs after the engine is destroyed, so a weekly run does not
                // stay waiting for this request.
                completion(outcome);
                return;
            }
            outcome.insight = handleSonnetResult(result, clock.now());
            completion(outcome);
        });
}

// --- Preferences

AppPreferences AIInsightEngine::buildAppPreferences(const QList<FocusSession> &sessions)
{
    AppPreferences preferences;
    // Each session whose primary category is deep work or leisure marks its usage keys and primary
    // app, lowercased, as 1 or -1. A later session overwrites an earlier one for the same name,
    // and sessions without a category or of another category add nothing.
    for (const FocusSession &session : sessions) {
        if (!session.primaryCategory)
            continue;
        const AppCategory category = *session.primaryCategory;
        const bool productive = isDeepWorkCategory(category);
        if (!productive && category != AppCategory::leisure)
            continue;
        const qint64 value = productive ? 1 : -1;
        if (session.appUsageBreakdown) {
            for (auto it = session.appUsageBreakdown->cbegin(); it != session.appUsageBreakdown->cend(); ++it)
                preferences.insert(it.key().toLower(), value);
        }
        if (session.primaryApp)
            preferences.insert(session.primaryApp->toLower(), value);
    }
    static const char *const productiveNames[] = {
        "xcode", "cursor", "visual studio code", "vscode",         "terminal", "iterm", "notion", "obsidian",
        "figma", "sketch", "adobe illustrator",  "adobe photoshop"};
    static const char *const distractingNames[] = {"twitter", "facebook", "instagram", "tiktok",
                                                   "youtube", "netflix",  "reddit",    "discord"};
    // The built-in names only fill gaps: value() returns a score already set, so youtube seen in a
    // deep-work session keeps 1 instead of -1.
    for (const char *name : productiveNames)
        preferences.insert(QString::fromLatin1(name), preferences.value(QString::fromLatin1(name), 1));
    for (const char *name : distractingNames)
        preferences.insert(QString::fromLatin1(name), preferences.value(QString::fromLatin1(name), -1));
    return preferences;
}

} // namespace tamlo

#include "moc_AIInsightEngine.cpp"
