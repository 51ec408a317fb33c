// The main window's Insights page: locked, with only the looking-ahead text, full
// (six weekly cards, one open, and the observed patterns), and the score card at
// 19, 45 and 85.
#include "ScreenRegistry.h"

#include "FakeFocusEngine.h"

#include "insights/InsightCache.h"
#include "platform/UserDefaults.h"
#include "ui/mainwindow/Sidebar.h"
#include "ui/mainwindow/insights/InsightsWindowView.h"
#include "ui/onboarding/OnboardingManager.h"

#include <QTimer>

namespace tamlo::screenshots {

namespace {

// What a page needs beyond itself, kept with the screen.
class InsightsWindowScene final : public QObject
{
public:
    // onboarding also takes defaults, which is declared before both cache and onboarding and is
    // therefore constructed before either of them uses it.
    InsightsWindowScene(const Clock &clock, QObject *owner)
        : QObject(owner)
        , defaults(makeMemoryDefaultsStorage())
        , cache(defaults, clock)
        , onboarding(new OnboardingManager(defaults, this))
        , focus(new test::FakeFocusEngine(this))
    {
        focus->clock.set(clock.now());
    }

    UserDefaults defaults;
    InsightCache cache;
    OnboardingManager *onboarding;
    test::FakeFocusEngine *focus;
};

// One session yesterday at nine that reached deep focus after reachedDeep seconds
// (none: never).
FocusSession yesterday(const Clock &clock, double seconds, std::optional<double> reachedDeep)
{
    FocusSession session;
    session.id = QUuid::createUuid();
    // Starts at 9:00 on the local calendar day before now, so the session falls at nine in the
    // clock's local zone; with reachedDeep empty, timeToDeep1 stays empty and maxLevel stays at
    // warmUp.
    session.startTime = QDateTime(calendarDaysBefore(clock.now(), 1).toLocalTime().date(), QTime(9, 0));
    session.endTime = session.startTime.addSecs(qint64(seconds));
    session.activeDuration = seconds;
    session.timeToDeep1 = reachedDeep;
    session.maxLevel = reachedDeep ? FocusLevel::deep1 : FocusLevel::warmUp;
    return session;
}

// Yesterday's history that scores 19, 45 or 85.
QList<FocusSession> historyScoring(const Clock &clock, int score)
{
    // 19 comes from 38 minutes that never reached deep focus, 45 from 40 minutes reaching deep
    // after 15, 85 from 180 minutes reaching deep after 10; any other value yields no sessions.
    switch (score) {
    case 19:
        return {yesterday(clock, 38 * 60, std::nullopt)};
    case 45:
        return {yesterday(clock, 40 * 60, 15 * 60)};
    case 85:
        return {yesterday(clock, 180 * 60, 10 * 60)};
    }
    return {};
}

// Six cards with gaps: the third has no how, the fifth has neither how nor action, and the second
// has a what long enough to wrap over several lines.
QList<StructuredInsight> sixInsights()
{
    return {
        weeklyInsightForScreen(QStringLiteral("Mornings are your deep-work window"),
                               QStringLiteral("4 of your 5 deep sessions started before 11:00, averaging 95 minutes."),
                               QStringLiteral("You start with a clear plan and no messages open."),
                               QStringLiteral("Keep 9:00 to 11:00 free of meetings next week.")),
        weeklyInsightForScreen(
            QStringLiteral("Slack breaks your flow"),
            QStringLiteral("You opened Slack 23 times during deep sessions, and each visit cost about 12 minutes "
                           "of focus before you were back where you left off."),
            QStringLiteral("Each check pulls you out of the task; coming back takes a while."),
            QStringLiteral("Batch messages at 15:00 and 17:00 only.")),
        weeklyInsightForScreen(QStringLiteral("Short sessions get abandoned"),
                               QStringLiteral("Sessions under 20 minutes ended early 6 times out of 8."), QString(),
                               QStringLiteral("Start with a 25 minute block.")),
        weeklyInsightForScreen(QStringLiteral("Fridays fade early"),
                               QStringLiteral("Friday sessions were 40% shorter than the rest of the week."),
                               QStringLiteral("Loose ends pile up on Friday."),
                               QStringLiteral("Plan one long block on Friday.")),
        weeklyInsightForScreen(QStringLiteral("Deep work grows when you stay put"),
                               QStringLiteral("Your deepest sessions all happened at your desk at home."), QString(),
                               QString()),
        weeklyInsightForScreen(QStringLiteral("Steady progress"),
                               QStringLiteral("Three weeks in a row with more deep minutes than the last."),
                               QStringLiteral("Consistent starts compound."), QStringLiteral("Keep the streak going.")),
    };
}

// Five paragraphs separated by blank lines; the full state keeps only the first two of them.
const QString kLookingAhead = QStringLiteral("Protect Tuesday morning for the report: it is your strongest slot.\n\n"
                                             "Wednesday is packed with meetings, so keep deep work short there.\n\n"
                                             "Deep sessions averaged 52 minutes this week, up from 41.\n\n"
                                             "Try a single 90 minute block before lunch on Thursday.\n\n"
                                             "A fifth note repeats the first mark.");

enum class PageState { locked, lookingAheadOnly, full };

// locked leaves both the history and the cache empty, and lookingAheadOnly stores no weekly cards.
QWidget *makePage(ScreenContext &context, PageState state)
{
    auto *scene = new InsightsWindowScene(context.clock, context.owner);
    switch (state) {
    case PageState::locked:
        break;
    case PageState::lookingAheadOnly:
        scene->focus->setSessionHistory(historyScoring(context.clock, 45));
        scene->cache.saveLookingAhead(kLookingAhead);
        break;
    case PageState::full:
        scene->focus->setSessionHistory(historyScoring(context.clock, 85));
        // section with indexes 0 to 1 keeps the first two paragraphs, still joined by their blank
        // line.
        scene->cache.saveLookingAhead(kLookingAhead.section(QStringLiteral("\n\n"), 0, 1));
        scene->cache.saveWeeklyStructuredInsights({sixInsights(), true});
        scene->cache.saveObservedPatterns(
            {QStringLiteral("Mornings win\n\nThree of your five deepest sessions began before ten."),
             QStringLiteral("Music helps\n\nSessions with a playlist ran 18 minutes longer.")});
        break;
    }
    // The model holds the scene's cache and onboarding manager by pointer; the scene stays alive
    // because it is parented to the context's owner.
    auto *view = new InsightsWindowView(
        new InsightsWindowModel({context.clock, &scene->cache, scene->onboarding}, scene->focus));
    if (state == PageState::full) {
        // Opened once the page has come on screen (which closes every card).
        QTimer::singleShot(0, view, [view] {
            const QList<StructuredInsight> &insights = view->model().weeklyInsights();
            if (insights.size() > 1)
                view->model().toggleInsight(insights[1].id, false);
        });
    }
    return view;
}

} // namespace

void addInsightsWindowScreens(ScreenList &screens)
{
    // The detail column of the window at its first size.
    const int width = 1000 - Sidebar::kWidth;
    const auto add = [&](const char *name, PageState state, int height) {
        screens.add(
            QStringLiteral("mainwindow/insights-%1").arg(QLatin1String(name)),
            [state](ScreenContext &context) { return makePage(context, state); }, QSize(width, height), 0);
    };
    add("locked", PageState::locked, 680);
    add("looking-ahead", PageState::lookingAheadOnly, 680);
    add("full", PageState::full, 1280);

    // Score cards are built on their own from the same histories, scored for the day before now,
    // and registered at the default size as "mainwindow/insights-score-<score>".
    for (int score : {19, 45, 85}) {
        screens.add(QStringLiteral("mainwindow/insights-score-%1").arg(score), [score](ScreenContext &context) {
            auto *card = new InsightsScoreCard;
            const QList<FocusSession> history = historyScoring(context.clock, score);
            card->setScore(FocusScoreCalculator::calculateScore(history, calendarDaysBefore(context.clock.now(), 1),
                                                                context.clock));
            return card;
        });
    }
}

} // namespace tamlo::screenshots
