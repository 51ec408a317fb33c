/*
 * Builds the main window's pages and its first-run face from the window's shared services.
 * makeWindowPage picks the view for a tab. Where a needed service is absent, it falls back to a
 * MessagePage that says why. makeOnboardingFace wires the onboarding flow so that its end marks
 * onboarding complete. Callbacks handed to the views hold QPointer guards on the window state or
 * the onboarding manager, so a callback that runs after that object is gone does nothing.
 * MessagePage centres a symbol, an optional title and a wrapped line over the theme background.
 */
#include "ui/mainwindow/WindowPages.h"

#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/SystemClipboard.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/friends/FriendsManagementView.h"
#include "ui/mainwindow/MainWindowServices.h"
#include "ui/mainwindow/MainWindowState.h"
#include "ui/mainwindow/analytics/AnalyticsView.h"
#include "ui/mainwindow/dashboard/DashboardView.h"
#include "ui/mainwindow/dashboard/FriendsPanelRules.h"
#include "ui/mainwindow/insights/InsightsWindowView.h"

#include "ui/onboarding/OnboardingContainerView.h"
#include "ui/settings/SettingsView.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// A page that is not part of the program yet: its title and an honest line.
QWidget *comingPage(WindowTab tab, QWidget *parent)
{
    // Uses the tab's sidebar symbol and title, with the fixed coming-soon line as text;
    // makeWindowPage uses it for Settings without settings services and for any value outside the
    // enum.
    return new MessagePage(symbolName(tab), rawValue(tab), QString::fromLatin1(kComingSoon), parent);
}

// The Friends page, made with the window's social services, engine and tracker.
QWidget *friendsPage(const MainWindowServices &services, QWidget *parent)
{
    // Dereferences friendService, so the caller must have checked it; makeWindowPage only reaches
    // here when it is non-null.
    FriendsPageViewModel::Services page{*services.friendService, services.groupSessionService, services.activityService,
                                        services.focusViewModel, services.socialAccount,       systemClipboard(),
                                        services.clock,          services.scheduler,           services.appTracker};
    return new FriendsManagementView(page, parent);
}

} // namespace

QWidget *makeWindowPage(WindowTab tab, const MainWindowServices &services, MainWindowState *state, QWidget *parent)
{
    switch (tab) {
    case WindowTab::dashboard: {
        DashboardServices dashboard{services.clock, services.scheduler};
        dashboard.focusViewModel = services.focusViewModel;
        dashboard.appTracker = services.appTracker;
        dashboard.friendService = services.friendService;
        dashboard.activityService = services.activityService;
        dashboard.groupSessionService = services.groupSessionService;
        dashboard.authManager = services.authManager;
        dashboard.onboardingManager = services.onboardingManager;
        dashboard.countPlaceOverrides = services.countPlaceOverrides;
        // "Manage" and "Add Friends" go to the Friends tab.
        const QPointer<MainWindowState> window(state);
        dashboard.onManageFriends = [window] {
            if (window)
                window->setSelectedTab(WindowTab::friends);
        };
        return new DashboardView(dashboard, parent);
    }
    case WindowTab::analytics:
        return new AnalyticsView(AnalyticsServices{services.clock, services.focusViewModel}, parent);
    case WindowTab::insights:
        return new InsightsWindowView(
            new InsightsWindowModel(
                {services.clock, services.insightCache, services.onboardingManager, isLocalMode(services.authManager)},
                services.focusViewModel),
            parent);
    case WindowTab::friends:
        // Without a friend service the tab shows a message instead: local mode gets the
        // account-service line, any other mode the sign-in prompt. The empty title leaves only the
        // symbol and the text.
        if (!services.friendService) {
            const bool localMode = isLocalMode(services.authManager);
            return new MessagePage(QStringLiteral("person.2"), QString(),
                                   QString::fromLatin1(localMode ? kFriendsNeedAccountService : kFriendsSignInPrompt),
                                   parent);
        }
        return friendsPage(services, parent);
    case WindowTab::settings:
        // settingsServices is a callable that is checked for being set and then invoked each time
        // a Settings page is made; without it Settings shows the coming-soon page.
        if (services.settingsServices)
            return new SettingsWindowView(services.settingsServices(), parent);
        return comingPage(tab, parent);
    }
    // Reached only for a value outside the five enumerators, since every case above returns.
    return comingPage(tab, parent);
}

QWidget *makeOnboardingFace(const MainWindowServices &services, QWidget *parent)
{
    // Guarded like the dashboard's action: the completion callback marks onboarding finished only
    // if the manager still exists.
    const QPointer<OnboardingManager> onboarding = services.onboardingManager;
    return new OnboardingContainerView(
        OnboardingServices{services.scheduler, services.urlOpener, services.authManager.data(),
                           services.extensionServer.data(), services.locationCaptureService,
                           services.extensionStoreUrl},
        [onboarding] {
            if (onboarding)
                onboarding->setHasCompletedOnboarding(true);
        },
        parent);
}

MessagePage::MessagePage(const QString &symbol, const QString &title, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // The stretches above and below keep the symbol, title and line vertically centred at any page
    // height.
    column->addStretch(1);
    column->addWidget(new SymbolIcon(symbol, 32, withOpacity(Theme::textSecondary(), 0.5), this), 0, Qt::AlignHCenter);
    if (!title.isEmpty()) {
        column->addWidget(new TextLabel(title, systemFont(18, FontWeight::semibold), Theme::textPrimary(), this), 0,
                          Qt::AlignHCenter);
    }
    auto *line = new TextLabel(text, systemFont(14), Theme::textSecondary(), this);
    line->setWrappedCentered();
    column->addWidget(line);
    column->addStretch(1);
}

void MessagePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the whole widget with the theme background before the child widgets draw over it.
    painter.fillRect(rect(), Theme::background());
}

} // namespace tamlo

#include "moc_WindowPages.cpp"
