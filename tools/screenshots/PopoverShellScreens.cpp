// The popover as the tray opens it: the shell with its tabs, the live focus card in
// its states (a paused session among them), the place row's four items, an insight
// toast and the update banner.
#include "ScreenRegistry.h"

#include "FakeAppTracker.h"
#include "FakeFocusEngine.h"

#include "insights/NotificationManager.h"
#include "platform/Scheduler.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/popover/LiveFocusCard.h"
#include "ui/popover/MainPopoverView.h"
#include "ui/updates/UpdateBannerView.h"

#include <QHBoxLayout>
#include <QTimer>

namespace tamlo::screenshots {

namespace {

// Place components that hold still.
class StillPlaces final : public PopoverPlaceSource
{
public:
    // Holds all three answers fixed, so the place row never changes after it is built.
    StillPlaces(LocationAuthorizationStatus status, std::optional<QString> place, bool busy)
        : m_status(status)
        , m_place(std::move(place))
        , m_busy(busy)
    {}
    LocationAuthorizationStatus authorizationStatus() const override { return m_status; }
    std::optional<QString> displayLocation() const override { return m_place; }
    bool isBusy() const override { return m_busy; }
    // Does nothing, so pressing the row's action leaves the status as given.
    void requestPermission() override {}

private:
    LocationAuthorizationStatus m_status;
    std::optional<QString> m_place;
    bool m_busy;
};

// The screens fill this aggregate by position, in declaration order. Inserting or moving a field
// shifts the meaning of every brace list in addPopoverShellScreens.
struct PopoverScene
{
    FocusLevel level = FocusLevel::idle;
    bool plateau = false;
    bool workedYesterday = false; // two 90-minute sessions yesterday: a score of 75
    LocationAuthorizationStatus status = LocationAuthorizationStatus::authorizedWhenInUse;
    std::optional<QString> place = QStringLiteral("Home");
    bool busy = false;
    bool toast = false;
    bool updateBanner = false;
    // The live card with the focus from the keyboard (Tab), its ring showing.
    bool cardFocused = false;
    // The session paused (19m 13s in, 5m 47s to the next level), to go on on return.
    bool paused = false;
};

// Two 90-minute sessions yesterday, each deep after 30 minutes: 25 for two deep
// hours, 30 for the average length, 20 for consistency.
QList<FocusSession> yesterdaysWork(const Clock &clock)
{
    QList<FocusSession> sessions;
    for (int hour : {9, 14}) {
        FocusSession session;
        session.id = QUuid::createUuid();
        // Yesterday's date in local time at the given hour, stored in UTC.
        session.startTime = QDateTime(clock.now().toLocalTime().date().addDays(-1), QTime(hour, 0)).toUTC();
        // 5400 s is 90 minutes, with no gap between active and wall time.
        session.endTime = session.startTime.addSecs(5400);
        session.activeDuration = 5400;
        // 1800 s, 30 minutes into the session.
        session.timeToDeep1 = 1800;
        session.maxLevel = FocusLevel::deep2;
        sessions << session;
    }
    return sessions;
}

QWidget *makePopover(ScreenContext &context, const PopoverScene &scene)
{
    auto *engine = new test::FakeFocusEngine(context.owner);
    engine->clock.set(context.clock.now());
    engine->setFocusLevel(scene.level);
    engine->setPlateau(scene.plateau);
    // Idle or paused both leave the session inactive, so the paused screen is at warm-up with no
    // active session.
    engine->setSessionActive(scene.level != FocusLevel::idle && !scene.paused);
    if (scene.paused) {
        // The start lies 1500 s back while 1153 s are counted as elapsed, so 347 s of wall time
        // are not counted.
        engine->setSessionStartTime(context.clock.now().addSecs(-(25 * 60)));
        engine->setElapsedSeconds(19 * 60 + 13);
        engine->setTimeToNextLevel(5 * 60 + 47);
    }
    if (scene.workedYesterday)
        engine->setSessionHistory(yesterdaysWork(context.clock));
    auto *tracker = new test::FakeAppTracker(context.owner);
    // Empty options, parented to the owner. It is always built so the popover has a notification
    // source, and it holds a notification only on the toast screen.
    auto *banners = new NotificationManager(context.clock, Scheduler::main(), {}, context.owner);
    if (scene.toast) {
        // A session insight stamped with the screen's current time, with an empty last field.
        banners->showNotification({QUuid::createUuid(),
                                   NotificationType::sessionInsight,
                                   QStringLiteral("Session insight"),
                                   QStringLiteral("This session ran longer than most of your recent focus sessions."),
                                   context.clock.now(),
                                   {}});
    }
    auto *popover = new MainPopoverView(MainPopoverController::Services{context.clock, Scheduler::main(), banners},
                                        engine, tracker, new StillPlaces(scene.status, scene.place, scene.busy));
    if (scene.updateBanner) {
        // Both callbacks are empty, so the banner's buttons do nothing.
        popover->setUpdateBanner(new UpdateBannerView(
            updateStateForScreen(context, QStringLiteral("1.4.2"), true), [] {}, [] {}));
    }
    if (scene.cardFocused) {
        // Once shown: the focus reaches only a widget on screen.
        QTimer::singleShot(0, popover, [popover] {
            popover->activateWindow();
            // Takes the first LiveFocusCard found. When none exists, the focus is left alone.
            if (auto *card = popover->findChild<LiveFocusCard *>())
                card->setFocus(Qt::TabFocusReason);
        });
    }
    return popover;
}

} // namespace

void addPopoverShellScreens(ScreenList &screens)
{
    const QSize size(MainPopoverView::kWidth, MainPopoverView::kHeight);
    const auto add = [&](const char *name, const PopoverScene &scene) {
        screens.add(
            QStringLiteral("popover/shell-%1").arg(QLatin1String(name)),
            [scene](ScreenContext &context) { return makePopover(context, scene); }, size, 0);
    };
    using Status = LocationAuthorizationStatus;
    // Every field at its default: idle, no plateau, a named place, no toast or banner.
    add("idle", {});
    add("warming-up", {FocusLevel::warmUp});
    // The second field sets plateau.
    add("deep3-plateau", {FocusLevel::deep3, true});
    // The third field turns on yesterday's two sessions, giving the score of 75.
    add("score-75", {FocusLevel::deep1, false, true});
    add("place-none", {FocusLevel::warmUp, false, false, Status::authorizedWhenInUse, std::nullopt});
    // Busy with no place yet.
    add("place-detecting", {FocusLevel::warmUp, false, false, Status::authorizedWhenInUse, std::nullopt, true});
    add("place-named",
        {FocusLevel::deep1, false, false, Status::authorizedWhenInUse, QStringLiteral("Blue Bottle Coffee")});
    add("place-denied", {FocusLevel::deep1, false, false, Status::denied, QStringLiteral("Home")});
    // A name of 200 repeated characters followed by an emoji and a right-to-left word, to strain
    // the place row's eliding.
    add("place-long-name", {FocusLevel::deep2, false, true, Status::authorizedAlways,
                            QString(QStringLiteral("Cafe ")).repeated(40) + QStringLiteral("\U0001F525 مقهى")});
    // The seventh field shows the toast. The sixth keeps busy off.
    add("toast", {FocusLevel::deep1, false, true, Status::authorizedWhenInUse, QStringLiteral("Home"), false, true});
    add("update-banner",
        {FocusLevel::warmUp, false, false, Status::authorizedWhenInUse, QStringLiteral("Home"), false, false, true});
    // The ninth field, cardFocused.
    add("card-keyboard-focus", {FocusLevel::deep1, false, true, Status::authorizedWhenInUse, QStringLiteral("Home"),
                                false, false, false, true});
    // The last field pauses the session. The warm-up level still shows while the engine reports no
    // active session.
    add("paused", {FocusLevel::warmUp, false, true, Status::authorizedWhenInUse, QStringLiteral("Home"), false, false,
                   false, false, true});
}

} // namespace tamlo::screenshots
