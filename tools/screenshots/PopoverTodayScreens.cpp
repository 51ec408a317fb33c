// Today in the popover: the Focus page's summary and session cards (a running
// session and six finished ones, one open), the Today page with a streak, both pages
// on an empty day, and a day of extreme records (long and right-to-left names, a
// 20-hour session, a session across midnight). The popover is drawn taller than it
// opens so the whole page shows.
#include "ScreenRegistry.h"

#include "FakeAppTracker.h"
#include "FakeFocusEngine.h"

#include "platform/Scheduler.h"
#include "ui/popover/MainPopoverView.h"
#include "ui/popover/TodaysSummarySection.h"
#include "ui/popover/TodaysSummaryStatsCard.h"

namespace tamlo::screenshots {

namespace {

struct TodayScene
{
    Tab tab = Tab::focus;
    bool running = false;
    bool sixSessions = false;
    bool streak = false;    // deep sessions on the three days before
    bool extreme = false;   // long names, a 20-hour session, one across midnight
    bool openCards = false; // the summary's details and one session card open
    int openIndex = 4;      // the open card's session in the history
};

QDateTime todayAt(const Clock &clock, int hour, int minute, int daysBack = 0)
{
    return QDateTime(clock.now().toLocalTime().date().addDays(-daysBack), QTime(hour, minute)).toUTC();
}

FocusSession session(const QDateTime &start, double wall, double active, std::optional<double> timeToDeep1,
                     FocusLevel level)
{
    FocusSession s;
    s.id = QUuid::createUuid();
    s.startTime = start;
    s.endTime = start.addSecs(qint64(wall));
    s.activeDuration = active;
    s.timeToDeep1 = timeToDeep1;
    s.maxLevel = level;
    return s;
}

// Six sessions this morning (the screens' clock stands at 10:00), newest last.
QList<FocusSession> sixThisMorning(const Clock &clock)
{
    struct Row
    {
        int hour, minute;
        double wall, active;
        std::optional<double> toDeep;
        FocusLevel level;
        bool fragmented;
        AppCategory category;
        const char *app;
        const char *place;
    };
    const Row rows[]{
        {6, 5, 1500, 1400, 700, FocusLevel::deep1, false, AppCategory::writing, "Notes", "Home"},
        {6, 40, 1800, 1500, std::nullopt, FocusLevel::warmUp, false, AppCategory::communication, "Mail", "Home"},
        {7, 15, 2400, 2300, 240, FocusLevel::deep2, true, AppCategory::research, "Browser", "Home"},
        {7, 58, 1500, 1200, 500, FocusLevel::deep1, false, AppCategory::coding, "Terminal", "Blue Bottle Coffee"},
        {8, 30, 2700, 2650, 280, FocusLevel::deep3, false, AppCategory::coding, "Code Editor", "Blue Bottle Coffee"},
        {9, 20, 1500, 1450, 320, FocusLevel::deep2, false, AppCategory::writing, "Notes", "Blue Bottle Coffee"},
    };
    QList<FocusSession> sessions;
    for (const Row &row : rows) {
        FocusSession s = session(todayAt(clock, row.hour, row.minute), row.wall, row.active, row.toDeep, row.level);
        s.wasFragmented = row.fragmented;
        s.primaryCategory = row.category;
        s.primaryApp = QString::fromUtf8(row.app);
        s.appUsageBreakdown = QMap<QString, double>{{QString::fromUtf8(row.app), row.active * 0.7},
                                                    {QStringLiteral("Browser"), row.active * 0.2},
                                                    {QStringLiteral("Chat"), row.active * 0.1}};
        s.finalPlaceName = QString::fromUtf8(row.place);
        sessions << s;
    }
    return sessions;
}

QList<FocusSession> streakDays(const Clock &clock)
{
    QList<FocusSession> sessions;
    for (int day = 1; day <= 3; ++day)
        sessions << session(todayAt(clock, 14, 0, day), 3600, 3400, 900, FocusLevel::deep2);
    return sessions;
}

QList<FocusSession> extremeDay(const Clock &clock)
{
    QList<FocusSession> sessions;
    // Twenty hours from yesterday 4:00 to midnight, and one across midnight: both yesterday's.
    FocusSession marathon = session(todayAt(clock, 4, 0, 1), 20 * 3600, 19 * 3600, 600, FocusLevel::deep3);
    marathon.primaryCategory = AppCategory::coding;
    sessions << marathon;
    sessions << session(todayAt(clock, 23, 40, 1), 3000, 2900, 400, FocusLevel::deep2);
    const QString longName = QStringLiteral("Extraordinarily Long Application Name ").repeated(5).left(200);
    FocusSession longOne = session(todayAt(clock, 7, 0), 5400, 5300, 200, FocusLevel::deep3);
    longOne.primaryCategory = AppCategory::contentCreation;
    longOne.primaryApp = longName;
    longOne.appUsageBreakdown =
        QMap<QString, double>{{longName, 4000}, {QStringLiteral("\U0001F525 Flame Studio"), 1300}};
    longOne.finalPlaceName = QStringLiteral("Café ").repeated(40) + QStringLiteral("\U0001F525");
    sessions << longOne;
    FocusSession rtl = session(todayAt(clock, 8, 45), 3600, 3500, 900, FocusLevel::deep2);
    rtl.primaryCategory = AppCategory::writing;
    rtl.primaryApp = QStringLiteral("محرر النصوص");
    rtl.appUsageBreakdown = QMap<QString, double>{{QStringLiteral("محرر النصوص"), 3500}};
    rtl.finalPlaceName = QStringLiteral("مقهى الزاوية");
    sessions << rtl;
    return sessions;
}

QWidget *makeToday(ScreenContext &context, const TodayScene &scene)
{
    auto *engine = new test::FakeFocusEngine(context.owner);
    engine->clock.set(context.clock.now());
    QList<FocusSession> history;
    if (scene.sixSessions)
        history << sixThisMorning(context.clock);
    if (scene.streak)
        history << streakDays(context.clock);
    if (scene.extreme)
        history << extremeDay(context.clock);
    engine->setSessionHistory(history);
    auto *tracker = new test::FakeAppTracker(context.owner);
    // The applications seen since launch, which the daily summary counts: three of
    // them productive, their time the Today page's deep work.
    if (scene.sixSessions || scene.streak) {
        const auto seen = [](const char *id, const char *name, AppCategory category, int minutes) {
            TrackedApp app;
            app.id = QString::fromLatin1(id);
            app.bundleIdentifier = app.id;
            app.name = QString::fromLatin1(name);
            app.category = category;
            app.totalTime = minutes * 60;
            return app;
        };
        tracker->setTrackedApps({seen("mail", "Mail", AppCategory::communication, 25),
                                 seen("browser", "Browser", AppCategory::research, 38),
                                 seen("terminal", "Terminal", AppCategory::other, 20),
                                 seen("code.editor", "Code Editor", AppCategory::coding, 70),
                                 seen("notes", "Notes", AppCategory::writing, 24)});
    }
    if (scene.running) {
        TrackedApp editor;
        editor.id = QStringLiteral("code.editor");
        editor.name = QStringLiteral("Code Editor");
        editor.category = AppCategory::coding;
        editor.startTime = context.clock.now().addSecs(-600);
        tracker->setCurrentApp(editor);
        // 40 minutes elapsed, 10m20s of them in a chat at half weight: 34m50s of
        // active time, deep from the 30th minute, 15m10s to the 50-minute mark.
        const QDateTime start = context.clock.now().addSecs(-2400);
        engine->setSessionStartTime(start);
        engine->setDeep1ReachedTime(start.addSecs(1800));
        engine->setEffectiveDisplay(editor.name, editor.category);
        engine->setSessionActive(true);
        engine->setElapsedSeconds(2400);
        engine->setActiveSeconds(2090);
        engine->setFocusLevel(FocusLevel::deep1);
        engine->setCurrentDeepWorkTotal(420);
        engine->setTimeToNextLevel(3000 - 2090);
        engine->setCurrentSessionActivityBreakdown(
            {{AppCategory::coding, 1300}, {AppCategory::research, 480}, {AppCategory::communication, 620}});
        engine->setSessionLocation(QStringLiteral("Blue Bottle Coffee"), std::nullopt);
    }
    auto *popover = new MainPopoverView(MainPopoverController::Services{context.clock, Scheduler::main()}, engine,
                                        tracker, nullptr);
    popover->controller().selectTab(scene.tab);
    if (scene.openCards) {
        popover->findChild<TodaysSummarySection *>()->statsCard()->setExpanded(true);
        popover->controller().setExpandedTodaysSessionId(history.value(scene.openIndex).id);
    }
    return popover;
}

} // namespace

void addPopoverTodayScreens(ScreenList &screens)
{
    const auto add = [&](const char *name, int height, TodayScene scene) {
        screens.add(
            QStringLiteral("popover/today/%1").arg(QLatin1String(name)),
            [scene](ScreenContext &context) { return makeToday(context, scene); },
            QSize(MainPopoverView::kWidth, height), 0);
    };
    add("focus-running-six-open", 1700, {Tab::focus, true, true, true, false, true});
    add("focus-six-closed", 1180, {Tab::focus, false, true, true});
    add("focus-empty", 580, {Tab::focus});
    add("today-streak", 600, {Tab::today, false, true, true});
    add("today-empty", MainPopoverView::kHeight, {Tab::today});
    add("history-from-view-all", MainPopoverView::kHeight, {Tab::history, true, true, true});
    add("focus-extreme-open", 1120, {Tab::focus, false, false, false, true, true, 2});
    add("today-extreme", 520, {Tab::today, false, false, false, true});
}

} // namespace tamlo::screenshots
