// The main window at its first size: the first-run face, the sign-in face, and the
// main layout with the sidebar shown and hidden, the Friends badge, the update
// banner slot and the signed-out Friends tab.
#include "ScreenRegistry.h"
#include "StillAuthManager.h"

#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "ui/mainwindow/MainLayout.h"
#include "ui/mainwindow/MainWindowController.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/mainwindow/Sidebar.h"
#include "ui/updates/UpdateStateBannerSource.h"
#include "updates/UpdateNotificationManager.h"

#include <QCoreApplication>
#include <QTimer>

#include <functional>

namespace tamlo::screenshots {

namespace {

// The update state after a check found 1.4.2, kept with the screen.
struct FoundUpdate : QObject
{
    // The manager is built with the member scheduler and reports 1.4.1 as the running version. The
    // banner source reads from that manager.
    FoundUpdate(ScreenContext &context, UserDefaults &defaults)
        : manager({defaults, context.clock, scheduler}, QStringLiteral("1.4.1"))
        , source(&manager)
    {
        // Parented to the owner, so the banner source the view points at lives as long as the
        // screen.
        setParent(context.owner);
        manager.updaterDidFindUpdate(QStringLiteral("1.4.2"));
        // Runs the state changes queued by the found update, so the banner already shows them when
        // the view reads it.
        QCoreApplication::processEvents();
    }

    // Declared before manager, which needs it while being built, and manager before source.
    // Reordering these members would hand over unbuilt objects.
    QtScheduler scheduler;
    UpdateNotificationManager manager;
    UpdateStateBannerSource source;
};

// The parts that vary between window screens. The defaults give an onboarded, signed-in window
// without an update.
struct Look
{
    bool onboarded = true;
    std::optional<QString> email = QStringLiteral("ana.bell@example.com");
    bool withUpdate = false;
    // Applied to the view's state after the view is built, to pick a tab, hide the sidebar or set
    // badges.
    std::function<void(MainWindowState &)> arrange;
    // The sidebar's popover button, with the focus from the keyboard.
    bool popoverButtonFocused = false;
};

QWidget *window(ScreenContext &context, const Look &look)
{
    // Deleted with the screen.
    auto *defaults = new UserDefaults(makeMemoryDefaultsStorage());
    // The connection has no context object, so the delete runs whenever the owner is destroyed.
    QObject::connect(context.owner, &QObject::destroyed, [defaults] { delete defaults; });
    auto *onboarding = new OnboardingManager(*defaults, context.owner);
    onboarding->setHasCompletedOnboarding(look.onboarded);

    MainWindowServices services{context.clock, Scheduler::main(), *defaults};
    // The address comes from the Look. The sign-in screen passes nullopt here.
    services.authManager = new StillAuthManager(false, std::nullopt, context.owner, look.email);
    services.onboardingManager = onboarding;
    if (look.withUpdate)
        services.updateBanner = &(new FoundUpdate(context, *defaults))->source;
    // An empty callback, so pressing the popover button does nothing in the picture.
    services.openPopover = [] {};
    auto *view = new MainWindowView(services);
    if (look.arrange)
        look.arrange(*view->state());
    if (look.popoverButtonFocused) {
        // Once shown: the focus reaches only a widget on screen.
        QTimer::singleShot(0, view, [view] {
            view->activateWindow();
            // mainLayout can be null, and the check skips the focus then.
            if (MainLayout *layout = view->mainLayout())
                layout->sidebar()->popoverButton()->setFocus(Qt::TabFocusReason);
        });
    }
    return view;
}

void addWindow(ScreenList &screens, const QString &name, const Look &look)
{
    // The Look is copied into the factory, because the caller's temporary is gone by the time the
    // screen is built.
    screens.add(
        QStringLiteral("mainwindow/") + name, [look](ScreenContext &context) { return window(context, look); },
        MainWindowController::kContentSize, 0);
}

} // namespace

void addMainWindowScreens(ScreenList &screens)
{
    // On a desktop without a tray: the first window says so above its content.
    screens.add(
        QStringLiteral("mainwindow/no-tray"),
        [](ScreenContext &context) -> QWidget * {
            auto *defaults = new UserDefaults(makeMemoryDefaultsStorage());
            QObject::connect(context.owner, &QObject::destroyed, [defaults] { delete defaults; });
            auto *onboarding = new OnboardingManager(*defaults, context.owner);
            onboarding->setHasCompletedOnboarding(true);
            MainWindowServices services{context.clock, Scheduler::main(), *defaults};
            services.authManager =
                new StillAuthManager(false, std::nullopt, context.owner, QStringLiteral("ana.bell@example.com"));
            services.onboardingManager = onboarding;
            // Tells the controller there is no tray, which this screen exists to show.
            services.trayMissing = true;
            services.quit = [] {};
            auto *controller = new MainWindowController(services, context.owner);
            // Shown with every optional collaborator null.
            controller->show(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            // The window's content, as a widget of the screen.
            QWidget *shown = controller->window();
            // Resetting the flags to Qt::Widget drops the top-level window flags, so the capture
            // can hold it like the other screens' widgets.
            shown->setWindowFlags(Qt::Widget);
            return shown;
        },
        MainWindowController::kContentSize, 0);
    // Designated initializers leave every other field at its default, so this differs only in not
    // being onboarded. The address stays set.
    addWindow(screens, QStringLiteral("onboarding"), {.onboarded = false});
    addWindow(screens, QStringLiteral("sign-in"), {.email = std::nullopt});
    addWindow(screens, QStringLiteral("sidebar-shown"), {});
    addWindow(screens, QStringLiteral("sidebar-popover-button-focused"), {.popoverButtonFocused = true});
    addWindow(screens, QStringLiteral("sidebar-hidden"),
              {.arrange = [](MainWindowState &state) { state.setShowSidebar(false); }});
    // Three pending requests give the Friends badge its count. Insights is hovered at the same
    // time.
    addWindow(screens, QStringLiteral("friends-badge"), {.arrange = [](MainWindowState &state) {
                  state.setPendingRequestCount(3);
                  state.setHoveredTab(WindowTab::insights);
              }});
    addWindow(screens, QStringLiteral("update-banner"), {.withUpdate = true});
    addWindow(screens, QStringLiteral("friends-signed-out"),
              {.arrange = [](MainWindowState &state) { state.setSelectedTab(WindowTab::friends); }});
    // An address of more than 200 characters ending in a character outside the basic plane. It is
    // paired with a three-digit badge on the Settings tab to strain truncation.
    addWindow(screens, QStringLiteral("long-address"),
              {.email = QString(200, u'x') + QStringLiteral(".\U0001F600@example.com"),
               .arrange = [](MainWindowState &state) {
                   state.setSelectedTab(WindowTab::settings);
                   state.setPendingRequestCount(128);
               }});
}

} // namespace tamlo::screenshots
