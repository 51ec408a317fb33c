// The Dashboard tab at two widths and in one column: idle, a warm-up session (also
// scrolled to its end and then tabbed into, which shows the first stop) and a deep-3
// session at its peak with a co-working group; the five flames side by side;
// the checklist at 0/4 and 4/4; the focus-depth card empty, with sessions, with a
// running session and under the pointer; the friends card signed out, without
// friends, and with a mixed list under a co-working banner.
#include "ScreenRegistry.h"
#include "StillFriendService.h"

#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "social/RealtimeActivityService.h"
#include "social/SocialAccountInterface.h"
#include "tracking/TrackedApp.h"
#include "ui/components/DashFlameVisualization.h"
#include "ui/components/TamloCard.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/mainwindow/dashboard/DashboardView.h"
#include "ui/mainwindow/dashboard/FocusDepthSection.h"
#include "ui/mainwindow/dashboard/FriendsPanel.h"
#include "ui/mainwindow/dashboard/GettingStartedChecklistCard.h"

#include "FakeAppTracker.h"
#include "FakeClock.h"
#include "FakeFocusEngine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace tamlo::screenshots {

namespace {

// Scene is filled positionally in addDashboardScreens, so field order matters. For example,
// {warmUp, 754, 746, 3} sets only level, elapsed, toNext and sessionsToday, and every later flag
// stays false.
struct Scene
{
    FocusLevel level = FocusLevel::idle; // idle: no session
    // These are seconds. services() gives the same value to the fake engine as both elapsed and
    // active time.
    double elapsed = 0;
    // Seconds until the next level. The deep-3 scenes pass nullopt.
    std::optional<double> toNext;
    // This is how many finished sessions todaysWork creates. It also scales the editor's tracked
    // time in services().
    int sessionsToday = 0;
    bool coWorking = false;
    bool allDone = false; // every checklist item ticked off
    bool inTamlo = false; // the program itself in front
    // Scrolled to its end, then Tab onto the page's first stop: the page shows it.
    bool tabbedInFromBelow = false;
};

// Builds count finished sessions on the clock's local day, newest first because i counts down.
// Session i starts at 8:00 plus 40·i minutes, lasts 25+i minutes and has 22 minutes active. For
// count 3 the list is 9:20 (27 min), 8:40 (26 min) and 8:00 (25 min).
QList<FocusSession> todaysWork(const Clock &clock, int count)
{
    QList<FocusSession> sessions;
    // 8:00 is taken on the local date and then converted to UTC, so the sessions fall on the day
    // the screen shows.
    const QDateTime start = QDateTime(clock.now().toLocalTime().date(), QTime(8, 0)).toUTC();
    for (int i = count - 1; i >= 0; --i) {
        FocusSession session;
        session.id = QUuid::createUuid();
        session.startTime = start.addSecs(i * 40 * 60);
        session.endTime = session.startTime.addSecs(25 * 60 + i * 60);
        session.activeDuration = 22 * 60;
        // The peak level cycles through FocusLevel(1) to FocusLevel(4). Only peaks other than
        // warmUp get a time to deep 1.
        session.maxLevel = FocusLevel(1 + i % 4);
        if (session.maxLevel != FocusLevel::warmUp)
            session.timeToDeep1 = 10 * 60;
        session.primaryCategory = AppCategory::coding;
        sessions << session;
    }
    return sessions;
}

// Builds the dashboard's services for one Scene. The engine, tracker, onboarding manager and
// friend service are children of context.owner. UserDefaults has no parent, so the connection
// below deletes it when the owner goes.
DashboardServices services(ScreenContext &context, const Scene &scene)
{
    auto *engine = new test::FakeFocusEngine(context.owner);
    // The engine's clock matches the screen's clock, so session times and the running session
    // agree with the page.
    engine->clock.set(context.clock.now());
    engine->setSessionHistory(todaysWork(context.clock, scene.sessionsToday));
    // An idle scene leaves the engine inactive, with only the history set.
    if (scene.level != FocusLevel::idle) {
        engine->setSessionActive(true);
        engine->setFocusLevel(scene.level);
        engine->setElapsedSeconds(scene.elapsed);
        engine->setActiveSeconds(scene.elapsed);
        engine->setTimeToNextLevel(scene.toNext);
        engine->setEffectiveDisplay(QStringLiteral("Visual Studio Code"), AppCategory::coding);
        engine->setInTamlo(scene.inTamlo);
        engine->setSessionLocation(QStringLiteral("Home office"), std::nullopt);
    }
    // Memory-backed storage, so no screen reads or writes the user's real settings.
    auto *defaults = new UserDefaults(makeMemoryDefaultsStorage());
    QObject::connect(context.owner, &QObject::destroyed, [defaults] { delete defaults; });
    auto *onboarding = new OnboardingManager(*defaults, context.owner);

    DashboardServices result{context.clock, Scheduler::main()};
    result.focusViewModel = engine;
    auto *tracker = new test::FakeAppTracker(context.owner);
    // The summary's deep work is the time of the deep-work applications seen today.
    if (scene.sessionsToday > 0) {
        TrackedApp editor;
        editor.id = QStringLiteral("code.editor");
        editor.name = QStringLiteral("Visual Studio Code");
        editor.category = AppCategory::coding;
        editor.totalTime = scene.sessionsToday * 18 * 60;
        TrackedApp chat;
        chat.id = QStringLiteral("chat");
        chat.name = QStringLiteral("Chat");
        chat.category = AppCategory::communication;
        chat.totalTime = 12 * 60;
        tracker->setTrackedApps({editor, chat});
    }
    result.appTracker = tracker;
    result.onboardingManager = onboarding;
    // allDone adds viewed insights, one friend (Ana) and two labelled places. checklist() also
    // gives it one session. Without allDone the friend service and the place count stay as
    // DashboardServices leaves them.
    if (scene.allDone) {
        onboarding->setHasViewedInsights(true);
        auto *friends = new StillFriendService(context.owner);
        FriendProfile ana;
        ana.id = QUuid::createUuid();
        ana.displayName = QStringLiteral("Ana");
        friends->friendList = {ana};
        result.friendService = friends;
        // Two labelled places.
        result.countPlaceOverrides = [] { return qsizetype(2); };
    }
    return result;
}

// Builds the whole DashboardView for a Scene, then adds the two scene options that need the live
// page: the co-working group and the tab-from-below focus.
QWidget *dashboard(ScreenContext &context, const Scene &scene)
{
    auto *page = new DashboardView(services(context, scene));
    if (scene.coWorking) {
        GroupSession group;
        group.id = QUuid::createUuid();
        group.status = QStringLiteral("active");
        // The group started 42 minutes 7 seconds before the screen's clock. Both participants
        // joined at that moment.
        group.createdAt = context.clock.now().addSecs(-(42 * 60 + 7));
        GroupParticipant ana{group.id, QUuid::createUuid(), group.createdAt, std::nullopt, QStringLiteral("Ana")};
        GroupParticipant ben{group.id, QUuid::createUuid(), group.createdAt, std::nullopt, QStringLiteral("Ben")};
        // Shown once the page appeared and copied the (absent) services' state.
        QObject::connect(page->model(), &DashboardViewModel::socialStateChanged, page->model(),
                         [model = page->model(), group, ana, ben] {
                             // The group is set only while none is active, so later signals leave
                             // the injected state alone instead of overwriting it again.
                             if (!model->socialState().activeGroup)
                                 model->setSocialState({group, {ana, ben}, {}});
                         });
    }
    if (scene.tabbedInFromBelow) {
        // Once shown, in the active window: the focus reaches only a widget on screen,
        // and Tab's reason only a window that has the focus. The activation gives the
        // page's first stop the focus, which is taken back for Tab to bring it.
        QTimer::singleShot(0, page, [page] {
            QApplication::setActiveWindow(page->window());
            if (QWidget *focused = QApplication::focusWidget())
                focused->clearFocus();
            // Scrolling to the bottom first means Tab's focus has to bring the checklist's dismiss
            // button back into view.
            if (auto *area = page->findChild<QScrollArea *>())
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            // The stop is found by its accessible name. If no button has that name, nothing gets
            // the focus and the page stays scrolled to its end.
            for (QAbstractButton *button : page->checklist()->findChildren<QAbstractButton *>()) {
                if (button->accessibleName() == QLatin1String("Dismiss Getting Started"))
                    button->setFocus(Qt::TabFocusReason);
            }
        });
    }
    return page;
}

// Lays out one 300-pixel cell per level from idle to deep 3, 1500 pixels in all, with the level's
// name centred under each flame.
QWidget *flames(ScreenContext &)
{
    // The flames are the row's own children, so their glows are cut only at its edges.
    auto *row = new QWidget;
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, 60, 0, 24);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(60);
    int column = 0;
    for (FocusLevel level :
         {FocusLevel::idle, FocusLevel::warmUp, FocusLevel::deep1, FocusLevel::deep2, FocusLevel::deep3}) {
        auto *flame = new DashFlameVisualization(level, row);
        flame->setFixedSize(300, DashFlameVisualization::kSessionHeight);
        grid->addWidget(flame, 0, column);
        grid->addWidget(new TextLabel(displayName(level), systemFont(12), Theme::textSecondary(), row), 1, column,
                        Qt::AlignHCenter);
        ++column;
    }
    return row;
}

// With allDone false the card has no sessions and nothing done, which gives 0 of 4. With allDone
// true it gets one session plus the extras from services(), which gives 4 of 4. The card is fixed
// at 420 pixels wide.
QWidget *checklist(ScreenContext &context, bool allDone)
{
    Scene scene;
    scene.allDone = allDone;
    scene.sessionsToday = allDone ? 1 : 0;
    auto *card = new GettingStartedChecklistCard(services(context, scene));
    card->setFixedWidth(420);
    return card;
}

// --- The focus-depth card and the friends card on their own -------------------------

class NoSocialAccount final : public SocialAccountInterface
{
public:
    // Neither a client nor a user id, so the social services built on this account act as signed
    // out.
    BackendClient *supabaseClient() const override { return nullptr; }
    std::optional<QString> currentUserId() const override { return std::nullopt; }
};

// 3:10 PM in the screens' zone.
test::FakeClock *afternoonClock(ScreenContext &context)
{
    // The clock is fixed at 15:10 local on the screen clock's date. It is not a QObject child, so
    // owner's destroyed signal deletes it.
    auto *clock = new test::FakeClock(QDateTime(context.clock.now().toLocalTime().date(), QTime(15, 10)));
    QObject::connect(context.owner, &QObject::destroyed, [clock] { delete clock; });
    return clock;
}

// The end time is start plus minutes, and active is in seconds. A toDeep1 of nullopt marks a
// session that never reached deep 1.
FocusSession depthSession(const QDateTime &start, int minutes, std::optional<double> toDeep1, FocusLevel peak,
                          double active)
{
    FocusSession session;
    session.id = QUuid::createUuid();
    session.startTime = start;
    session.endTime = start.addSecs(minutes * 60);
    session.timeToDeep1 = toDeep1;
    session.maxLevel = peak;
    session.activeDuration = active;
    return session;
}

enum class DepthScene { empty, sessions, running, hover };

TamloCard *inCard(QWidget *content, int width)
{
    auto *card = new TamloCard(TamloCardStyle::standard, content);
    card->setFixedWidth(width);
    return card;
}

// Uses its own 15:10 clock, so every session ends before now: 8:10–9:05, 9:30–11:20 and
// 13:05–13:40. The running session began at 14:02, 68 minutes earlier. The hover time of 10:02:29
// falls inside the 9:30 session.
QWidget *depthCard(ScreenContext &context, DepthScene scene)
{
    test::FakeClock *clock = afternoonClock(context);
    auto *engine = new test::FakeFocusEngine(context.owner);
    engine->clock.set(clock->now());
    const QDate day = clock->now().toLocalTime().date();
    if (scene != DepthScene::empty) {
        // Newest first, as the engine lists today's sessions.
        engine->setSessionHistory({
            depthSession(QDateTime(day, QTime(13, 5)), 35, std::nullopt, FocusLevel::warmUp, 1800),
            depthSession(QDateTime(day, QTime(9, 30)), 110, 600, FocusLevel::deep2, 6000),
            depthSession(QDateTime(day, QTime(8, 10)), 55, 900, FocusLevel::deep1, 2900),
        });
    }
    if (scene == DepthScene::running) {
        engine->setSessionActive(true);
        engine->setFocusLevel(FocusLevel::deep3);
        engine->setSessionStartTime(QDateTime(day, QTime(14, 2)));
    }
    DashboardServices services{*clock, Scheduler::main()};
    services.focusViewModel = engine;
    // Unlike the full page, only a model is built here. The hover is applied after appear(), to
    // the same model the section reads.
    auto *model = new DashboardViewModel(services, context.owner);
    model->appear();
    if (scene == DepthScene::hover)
        model->hoverTimeline(QDateTime(day, QTime(10, 2, 29)));
    auto *card = inCard(new FocusDepthSection(*model), 560);
    card->contentLayout()->setSpacing(12);
    return card;
}

enum class FriendsScene { signedOut, noFriends, mixed };

// signedOut gives no friend or activity service. noFriends gives both, with a code but an empty
// list. mixed adds five friends, live rows for four of them (Cleo has none), an active session and
// a four-person group.
QWidget *friendsCard(ScreenContext &context, FriendsScene scene)
{
    // static, so the account lives as long as the program, longer than any screen's services that
    // take it.
    static NoSocialAccount account;
    test::FakeClock *clock = afternoonClock(context);
    const QDateTime now = clock->now();
    auto *engine = new test::FakeFocusEngine(context.owner);
    engine->setSessionActive(scene == FriendsScene::mixed);
    DashboardServices services{*clock, Scheduler::main()};
    services.focusViewModel = engine;
    if (scene != FriendsScene::signedOut) {
        auto *friends = new StillFriendService(context.owner);
        friends->code = QStringLiteral("K7M2P9QA");
        services.friendService = friends;
        auto *activity = new RealtimeActivityService(
            {account, *clock, Scheduler::main(), NotificationCenter::defaultCenter()}, context.owner);
        services.activityService = activity;
        if (scene == FriendsScene::mixed) {
            const auto person = [](const QString &name) {
                return FriendProfile{QUuid::createUuid(), name, QStringLiteral("CODE"), std::nullopt};
            };
            const FriendProfile ana = person(QStringLiteral("Ana Souza")), ben = person(QStringLiteral("Ben Okafor")),
                                cleo = person(QStringLiteral("Cleo")), dan = person(QStringLiteral("Dan Whitfield")),
                                eve = person(QStringLiteral("Eve Lindqvist"));
            friends->friendList = {ana, ben, cleo, dan, eve};
            // updatedAt is `ago` seconds before the fixed clock. Ana is 5 minutes old, Dan 1
            // minute, Ben 20 seconds and Eve three days.
            const auto live = [&](const FriendProfile &who, ActivityStatus status, qint64 ago) {
                FriendLiveActivity row;
                row.userId = who.id;
                row.displayName = who.displayName;
                row.status = status;
                row.updatedAt = now.addSecs(-ago);
                return row;
            };
            FriendLiveActivity anaLive = live(ana, ActivityStatus::focusing, 300);
            anaLive.currentCategory = QStringLiteral("Coding");
            anaLive.currentApp = QStringLiteral("VS Code");
            anaLive.elapsedSeconds = 52 * 60;
            FriendLiveActivity danLive = live(dan, ActivityStatus::focusing, 60);
            danLive.currentCategory = QStringLiteral("Writing");
            // 1 h 14 min, which is 4440 seconds.
            danLive.elapsedSeconds = 1 * 3600 + 14 * 60;
            activity->setFriendActivities({{ana.id, anaLive},
                                           {dan.id, danLive},
                                           {ben.id, live(ben, ActivityStatus::idle, 20)},
                                           {eve.id, live(eve, ActivityStatus::offline, 3 * 86400)}});
        }
    }
    auto *model = new DashboardViewModel(services, context.owner);
    model->appear();
    auto *panel = new FriendsPanel(*model);
    // The group is set after appear(), starting from the model's current state, so the other
    // social fields stay as loaded. The group began 30 minutes before the clock.
    if (scene == FriendsScene::mixed) {
        GroupSession group;
        group.id = QUuid::createUuid();
        group.status = QStringLiteral("active");
        group.createdAt = now.addSecs(-1800);
        QList<GroupParticipant> people;
        for (const QString &name :
             {QStringLiteral("Ana"), QStringLiteral("Ben"), QStringLiteral("Cleo"), QStringLiteral("Dan")})
            people << GroupParticipant{group.id, QUuid::createUuid(), group.createdAt, std::nullopt, name};
        DashboardSocialState state = model->socialState();
        state.activeGroup = group;
        state.groupParticipants = people;
        model->setSocialState(state);
    }
    auto *card = inCard(panel, 380);
    card->contentLayout()->setSpacing(8);
    return card;
}

} // namespace

void addDashboardScreens(ScreenList &screens)
{
    // Every screen built this way is named under "dashboard/" and gets the full page built from
    // its Scene by value.
    const auto add = [&screens](const QString &name, Scene scene, QSize size) {
        screens.add(
            QStringLiteral("dashboard/") + name, [scene](ScreenContext &context) { return dashboard(context, scene); },
            size, 0);
    };
    add(QStringLiteral("idle-1000"), {}, QSize(1000, 900));
    // 12:34 elapsed and 12:26 to go add up to 1500 seconds, and 3 sessions are already done today.
    add(QStringLiteral("warm-up-1000"), {FocusLevel::warmUp, 12 * 60 + 34, 12 * 60 + 26, 3}, QSize(1000, 1000));
    // The program itself in front: the clock runs on, the countdown at half pace.
    add(QStringLiteral("warm-up-tamlo-in-front-1000"),
        {FocusLevel::warmUp, 14 * 60 + 2, 11 * 60 + 42, 3, false, false, true}, QSize(1000, 1000));
    // The eighth field is tabbedInFromBelow. The window is only 600 pixels high.
    add(QStringLiteral("warm-up-tabbed-in-from-below-1000"),
        {FocusLevel::warmUp, 12 * 60 + 34, 12 * 60 + 26, 3, false, false, false, true}, QSize(1000, 600));
    // 2 h 5 min 9 s is 7509 seconds. The scene is deep 3 with no next level, 8 sessions,
    // co-working on and the checklist complete.
    add(QStringLiteral("deep3-peak-1400"), {FocusLevel::deep3, 2 * 3600 + 5 * 60 + 9, std::nullopt, 8, true, true},
        QSize(1400, 1000));
    // 820 pixels wide with 95 minutes elapsed. It has co-working but no completed checklist.
    add(QStringLiteral("deep3-one-column-820"), {FocusLevel::deep3, 95 * 60, std::nullopt, 6, true, false},
        QSize(820, 1500));
    screens.add(QStringLiteral("dashboard/flames"), flames);
    // The program itself in front and no place, as always in local mode: "· paused"
    // still follows the name.
    screens.add(
        QStringLiteral("dashboard/warm-up-tamlo-in-front-no-place-1000"),
        [](ScreenContext &context) {
            // Same scene as warm-up-tamlo-in-front. services() does not hand back the engine, so
            // it is found among owner's children and its location cleared after the page exists.
            QWidget *page = dashboard(context, {FocusLevel::warmUp, 14 * 60 + 2, 11 * 60 + 42, 3, false, false, true});
            context.owner->findChild<test::FakeFocusEngine *>()->setSessionLocation(std::nullopt, std::nullopt);
            return page;
        },
        QSize(1000, 1000), 0);
    screens.add(QStringLiteral("dashboard/checklist-0of4"),
                [](ScreenContext &context) { return checklist(context, false); });
    screens.add(QStringLiteral("dashboard/checklist-4of4"),
                [](ScreenContext &context) { return checklist(context, true); });
    const std::pair<const char *, DepthScene> depth[] = {{"empty", DepthScene::empty},
                                                         {"sessions", DepthScene::sessions},
                                                         {"running", DepthScene::running},
                                                         {"hover", DepthScene::hover}};
    for (const auto &[name, scene] : depth) {
        screens.add(QStringLiteral("dashboard/focus-depth-") + QLatin1String(name),
                    [scene = scene](ScreenContext &context) { return depthCard(context, scene); });
    }
    const std::pair<const char *, FriendsScene> friends[] = {{"signed-out", FriendsScene::signedOut},
                                                             {"no-friends", FriendsScene::noFriends},
                                                             {"mixed-group", FriendsScene::mixed}};
    for (const auto &[name, scene] : friends) {
        screens.add(QStringLiteral("dashboard/friends-") + QLatin1String(name),
                    [scene = scene](ScreenContext &context) { return friendsCard(context, scene); });
    }
}

} // namespace tamlo::screenshots
