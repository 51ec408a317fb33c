// The popover's Insights page in the states a person meets: still building the
// profile, under seven active days, the full page with one weekly card open, right
// after a regeneration, texts far too long, and the page inside the popover.
#include "ScreenRegistry.h"

#include "FakeAIInsightEngine.h"
#include "FakeAppTracker.h"
#include "FakeFocusEngine.h"

#include "insights/InsightCache.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "ui/popover/InsightsPage.h"
#include "ui/popover/MainPopoverView.h"

namespace tamlo::screenshots {

namespace {

// What a page needs beyond itself, kept with the screen.
class InsightsScene final : public QObject
{
public:
    // defaults is declared before cache, so it is built first and can be handed to the cache's
    // constructor; reordering the two member declarations would pass the cache an object not yet
    // constructed.
    InsightsScene(const Clock &clock, QObject *owner)
        : QObject(owner)
        , defaults(makeMemoryDefaultsStorage())
        , cache(defaults, clock)
        , focus(new test::FakeFocusEngine(this))
    {
        // Pins the fake engine's clock to the screen's now, so the sessions that history() places
        // a number of calendar days before that moment read as past sessions for the engine too.
        focus->clock.set(clock.now());
    }

    // Each call builds a new page and model that read the scene's cache through a pointer, so
    // whatever makeInsightsPage saved before calling this is what loadInsights finds; the engine
    // factory hands out a new FakeAIInsightEngine every time it is invoked.
    InsightsPage *makePage(const Clock &clock)
    {
        return new InsightsPage(new InsightsPageModel(
            {clock, Scheduler::main(), &cache, [] { return std::make_unique<test::FakeAIInsightEngine>(); }}, focus));
    }

    UserDefaults defaults;
    InsightCache cache;
    test::FakeFocusEngine *focus;
};

// Builds a finished session that reached deep1; the end time truncates seconds to whole seconds
// while activeDuration keeps the exact value, e.g. 2700.0 gives an end 45 minutes after start.
FocusSession worked(const QDateTime &start, double seconds)
{
    FocusSession session;
    session.id = QUuid::createUuid();
    session.startTime = start;
    session.endTime = start.addSecs(qint64(seconds));
    session.activeDuration = seconds;
    session.maxLevel = FocusLevel::deep1;
    return session;
}

// A session on each of the days before now (the screens' Tuesday 10 March: this week
// began on Sunday the 8th), and a few in February for the month's comparison.
QList<FocusSession> history(const Clock &clock, int days, bool february)
{
    QList<FocusSession> sessions;
    // One session per calendar day going back from now, each 300 s longer than the last: day 1 is
    // 2400 + 300 = 2700 s (45 min), day 7 is 4500 s (75 min), day 12 is 6000 s (100 min).
    for (int day = 1; day <= days; ++day)
        sessions << worked(calendarDaysBefore(clock.now(), day), 2400 + 300 * day);
    // The comparison sessions are fixed 5400 s (90 min) blocks at 9:00 local on three set days,
    // converted to UTC, so they do not move with the screen clock.
    if (february) {
        for (int day : {10, 17, 24})
            sessions << worked(QDateTime(QDate(2026, 2, day), QTime(9, 0)).toUTC(), 5400);
    }
    return sessions;
}

// Three complete cards, each with headline, what, how and action filled; the full state opens the
// second of them.
QList<StructuredInsight> aWeek()
{
    return {weeklyInsightForScreen(
                QStringLiteral("Mornings are your deep-work window"),
                QStringLiteral("4 of your 5 deep sessions started before 11:00, averaging 95 minutes."),
                QStringLiteral("You start with a clear plan and no messages open, so the first block reaches "
                               "deep focus within 10 minutes."),
                QStringLiteral("Keep 9:00 to 11:00 free of meetings next week.")),
            weeklyInsightForScreen(
                QStringLiteral("Slack breaks your afternoon momentum"),
                QStringLiteral("After 14:00 you switched to Slack 23 times, and focus dropped after 120m."),
                QStringLiteral("Each check pulls you out of the task; coming back takes about 12 minutes."),
                QStringLiteral("Batch messages at 15:00 and 17:00 only.")),
            weeklyInsightForScreen(QStringLiteral("Fridays fade early"),
                                   QStringLiteral("Friday sessions were 40% shorter than the rest of the week."),
                                   QStringLiteral("The week's loose ends pile up on Friday and split your attention."),
                                   QStringLiteral("Plan one 60 minute block for Friday morning."))};
}

// One value per registered page screen; the in-popover screen reuses full rather than having its
// own state.
enum class InsightsState { building, locked, full, lookingAheadOpen, regenerating, longTexts };

InsightsPage *makeInsightsPage(ScreenContext &context, InsightsState state)
{
    // The scene is parented to the context's owner, not to the page, so the cache and fake engine
    // that the page points into are freed together with the owner.
    auto *scene = new InsightsScene(context.clock, context.owner);
    InsightCache &cache = scene->cache;
    switch (state) {
    case InsightsState::building:
        // building and locked differ only in history (seven days with no February sessions versus
        // six days plus February); neither writes anything to the cache.
        scene->focus->setSessionHistory(history(context.clock, 7, false));
        break;
    case InsightsState::locked:
        scene->focus->setSessionHistory(history(context.clock, 6, true));
        break;
    case InsightsState::full:
    case InsightsState::lookingAheadOpen:
    case InsightsState::regenerating:
        scene->focus->setSessionHistory(history(context.clock, 12, true));
        // full, lookingAheadOpen and regenerating share the same twelve-day history, looking-ahead
        // text and observed pattern.
        cache.saveLookingAhead(QStringLiteral("You had 3 sessions before 10:00 this week. Your best hour is 10:00, "
                                              "when 80% of your deep focus happens."));
        cache.saveObservedPatterns({QStringLiteral("Mornings win")});
        // regenerating leaves the weekly cards out of the cache, so the page starts its
        // regeneration with no stored weekly insights.
        if (state != InsightsState::regenerating)
            cache.saveWeeklyStructuredInsights({aWeek(), true});
        break;
    case InsightsState::longTexts:
        scene->focus->setSessionHistory(history(context.clock, 7, false));
        // Sixty emoji-and-space pairs followed by 400 'w' characters with no break, so the text
        // ends in one unbroken word that cannot wrap at a space.
        cache.saveLookingAhead(QStringLiteral("\U0001F525 ").repeated(60) + QStringLiteral(". Your ") +
                               QString(400, QLatin1Char('w')));
        // One card whose headline and what are 2000 repeated characters, whose how is an escaped
        // non-Latin phrase repeated six times, and whose action mixes emoji with Latin text
        // repeated eight times.
        cache.saveWeeklyStructuredInsights(
            {{weeklyInsightForScreen(
                 QString(2000, QLatin1Char('H')), QString(2000, QLatin1Char('x')),
                 QStringLiteral("\u05D4\u05E8\u05D0\u05E9 \u05E9\u05DC\u05DA \u05D1\u05D1\u05D5\u05E7\u05E8 "
                                "\u05E2\u05D5\u05D1\u05D3 \u05D4\u05DB\u05D9 \u05D8\u05D5\u05D1 ")
                     .repeated(6),
                 QStringLiteral("\U0001F680\U0001F9E0 Ship it \u2728 ").repeated(8))},
             true});
        break;
    }
    // The page is created only after the cache is filled, and loadInsights runs before any toggle,
    // because the toggles look up ids in the model's cached lists.
    InsightsPage *page = scene->makePage(context.clock);
    InsightsPageModel &model = page->model();
    model.loadInsights();
    // Each toggle is guarded by a size or null check, so a state whose cache lacks the card shows
    // every card closed instead of indexing past the end of a list.
    if (state == InsightsState::full && model.cachedWeeklyInsights().size() > 1)
        model.toggleInsightExpansion(model.cachedWeeklyInsights()[1].id, false);
    if (state == InsightsState::lookingAheadOpen && model.cachedLookingAhead())
        model.toggleInsightExpansion(model.cachedLookingAhead()->id, false);
    if (state == InsightsState::longTexts && !model.cachedWeeklyInsights().isEmpty())
        model.toggleInsightExpansion(model.cachedWeeklyInsights().first().id, false);
    // regenerateInsights runs last, after the load, so the captured page shows whatever state the
    // regeneration has put it in.
    if (state == InsightsState::regenerating)
        model.regenerateInsights();
    return page;
}

} // namespace

// Lives outside the anonymous namespace so the window screens can build their cards with it; every
// card gets a new id and the same fixed UTC timestamp, independent of the screen clock.
StructuredInsight weeklyInsightForScreen(const QString &headline, const QString &what, const QString &how,
                                         const QString &action)
{
    StructuredInsight insight;
    insight.id = QUuid::createUuid();
    insight.headline = headline;
    insight.what = what;
    insight.how = how;
    insight.action = action;
    insight.timestamp = QDateTime(QDate(2026, 3, 9), QTime(8, 0), QTimeZone::utc());
    return insight;
}

void addInsightsScreens(ScreenList &screens)
{
    // Registers "popover/insights-<name>" at the popover's width; the lambda captures state by
    // value, so each screen builds its own scene and page when it is rendered.
    const auto add = [&](const char *name, InsightsState state) {
        screens.add(
            QStringLiteral("popover/insights-%1").arg(QLatin1String(name)),
            [state](ScreenContext &context) { return makeInsightsPage(context, state); },
            QSize(MainPopoverView::kWidth, 0), 0);
    };
    add("building", InsightsState::building);
    add("locked", InsightsState::locked);
    add("full", InsightsState::full);
    add("looking-ahead-open", InsightsState::lookingAheadOpen);
    add("regenerating", InsightsState::regenerating);
    add("long-texts", InsightsState::longTexts);

    // The full page where the person sees it: the popover on its Insights tab.
    screens.add(
        QStringLiteral("popover/insights-in-popover"),
        [](ScreenContext &context) {
            // The popover gets its own fake engine with no session history; the Insights page
            // placed in it builds a separate scene and engine through makeInsightsPage.
            auto *engine = new test::FakeFocusEngine(context.owner);
            engine->clock.set(context.clock.now());
            auto *popover = new MainPopoverView(MainPopoverController::Services{context.clock, Scheduler::main()},
                                                engine, new test::FakeAppTracker(context.owner), nullptr);
            // The page is installed before the tab is selected, so the selected tab already has
            // its Insights content in place.
            popover->setPage(PopoverPage::insights, makeInsightsPage(context, InsightsState::full));
            popover->controller().selectTab(Tab::insights);
            return popover;
        },
        QSize(MainPopoverView::kWidth, MainPopoverView::kHeight), 0);
}

} // namespace tamlo::screenshots
