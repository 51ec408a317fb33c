// The Dashboard tab at two widths and in one column: idle, a warm-up session and a
// deep-3 session at its peak with a co-working group; the five flames side by side;
// the checklist at 0/4 and 4/4.
#include "ScreenRegistry.h"
#include "StillFriendService.h"

#include "location/UserPlaceOverrideStore.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "ui/components/DashFlameVisualization.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/mainwindow/dashboard/DashboardView.h"
#include "ui/mainwindow/dashboard/GettingStartedChecklistCard.h"

#include "FakeAppTracker.h"
#include "FakeFocusEngine.h"

#include <QFile>
#include <QGridLayout>
#include <QTemporaryDir>

namespace tamlo::screenshots {

namespace {

struct Scene
{
    FocusLevel level = FocusLevel::idle; // idle: no session
    double elapsed = 0;
    std::optional<double> toNext;
    int sessionsToday = 0;
    bool coWorking = false;
    bool allDone = false; // every checklist item ticked off
};

QList<FocusSession> todaysWork(const Clock &clock, int count)
{
    QList<FocusSession> sessions;
    const QDateTime start = QDateTime(clock.now().toLocalTime().date(), QTime(8, 0)).toUTC();
    for (int i = count - 1; i >= 0; --i) {
        FocusSession session;
        session.id = QUuid::createUuid();
        session.startTime = start.addSecs(i * 40 * 60);
        session.endTime = session.startTime.addSecs(25 * 60 + i * 60);
        session.activeDuration = 22 * 60;
        session.maxLevel = FocusLevel(1 + i % 4);
        session.primaryCategory = AppCategory::coding;
        sessions << session;
    }
    return sessions;
}

DashboardServices services(ScreenContext &context, const Scene &scene)
{
    auto *engine = new test::FakeFocusEngine(context.owner);
    engine->clock.set(context.clock.now());
    engine->setSessionHistory(todaysWork(context.clock, scene.sessionsToday));
    if (scene.level != FocusLevel::idle) {
        engine->setSessionActive(true);
        engine->setFocusLevel(scene.level);
        engine->setElapsedSeconds(scene.elapsed);
        engine->setTimeToNextLevel(scene.toNext);
        engine->setEffectiveDisplay(QStringLiteral("Visual Studio Code"), AppCategory::coding);
        engine->setSessionLocation(QStringLiteral("Home office"), std::nullopt);
    }
    auto *defaults = new UserDefaults(makeMemoryDefaultsStorage());
    QObject::connect(context.owner, &QObject::destroyed, [defaults] { delete defaults; });
    auto *onboarding = new OnboardingManager(*defaults, context.owner);

    DashboardServices result;
    result.clock = &context.clock;
    result.scheduler = &Scheduler::main();
    result.focusViewModel = engine;
    result.appTracker = new test::FakeAppTracker(context.owner);
    result.onboardingManager = onboarding;
    if (scene.allDone) {
        onboarding->setHasViewedInsights(true);
        auto *friends = new StillFriendService(context.owner);
        FriendProfile ana;
        ana.id = QUuid::createUuid();
        ana.displayName = QStringLiteral("Ana");
        friends->friendList = {ana};
        result.friendService = friends;
        // Two labelled places in a file of the screen's own.
        auto *folder = new QTemporaryDir;
        QObject::connect(context.owner, &QObject::destroyed, [folder] { delete folder; });
        QFile file(folder->filePath(QString::fromLatin1(UserPlaceOverrideStore::kFileName)));
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"a": {"clusterKey": "a", "category": "home", "createdAt": 0},
                           "b": {"clusterKey": "b", "category": "office", "createdAt": 0}})");
        file.close();
        result.placeOverrides = new UserPlaceOverrideStore(file.fileName(), context.owner);
    }
    return result;
}

QWidget *dashboard(ScreenContext &context, const Scene &scene)
{
    auto *page = new DashboardView(services(context, scene));
    if (scene.coWorking) {
        GroupSession group;
        group.id = QUuid::createUuid();
        group.status = QStringLiteral("active");
        group.createdAt = context.clock.now().addSecs(-(42 * 60 + 7));
        GroupParticipant ana{group.id, QUuid::createUuid(), group.createdAt, std::nullopt, QStringLiteral("Ana")};
        GroupParticipant ben{group.id, QUuid::createUuid(), group.createdAt, std::nullopt, QStringLiteral("Ben")};
        // Shown once the page appeared and copied the (absent) services' state.
        QObject::connect(page->model(), &DashboardViewModel::socialStateChanged, page->model(),
                         [model = page->model(), group, ana, ben] {
                             if (!model->socialState().activeGroup)
                                 model->setSocialState({group, {ana, ben}, {}});
                         });
    }
    return page;
}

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

QWidget *checklist(ScreenContext &context, bool allDone)
{
    Scene scene;
    scene.allDone = allDone;
    scene.sessionsToday = allDone ? 1 : 0;
    auto *card = new GettingStartedChecklistCard(services(context, scene));
    card->setFixedWidth(420);
    return card;
}

} // namespace

void addDashboardScreens(ScreenList &screens)
{
    const auto add = [&screens](const QString &name, Scene scene, QSize size) {
        screens.add(
            QStringLiteral("dashboard/") + name, [scene](ScreenContext &context) { return dashboard(context, scene); },
            size, 0);
    };
    add(QStringLiteral("idle-1000"), {}, QSize(1000, 900));
    add(QStringLiteral("warm-up-1000"), {FocusLevel::warmUp, 12 * 60 + 34, 12 * 60 + 26, 3}, QSize(1000, 1000));
    add(QStringLiteral("deep3-peak-1400"), {FocusLevel::deep3, 2 * 3600 + 5 * 60 + 9, std::nullopt, 8, true, true},
        QSize(1400, 1000));
    add(QStringLiteral("deep3-one-column-820"), {FocusLevel::deep3, 95 * 60, std::nullopt, 6, true, false},
        QSize(820, 1500));
    screens.add(QStringLiteral("dashboard/flames"), flames);
    screens.add(QStringLiteral("dashboard/checklist-0of4"),
                [](ScreenContext &context) { return checklist(context, false); });
    screens.add(QStringLiteral("dashboard/checklist-4of4"),
                [](ScreenContext &context) { return checklist(context, true); });
}

} // namespace tamlo::screenshots
