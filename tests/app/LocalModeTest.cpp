// What the views show with and without an account service (a build with or without a
// backend address), signed in or not: the tray's menu, the main window's face and
// pages, the first-run flow's steps and the settings. Without an account service the
// person's own history shows at once and what needs an account is left out or says so.
#include "app/ApplicationMenu.h"

#include "analytics/AnalyticsService.h"
#include "platform/BundleInfo.h"
#include "platform/UserDefaults.h"
#include "ui/mainwindow/DetailColumn.h"
#include "ui/mainwindow/MainLayout.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/mainwindow/WindowPages.h"
#include "ui/mainwindow/dashboard/FriendsPanel.h"
#include "ui/mainwindow/dashboard/GettingStartedChecklistCard.h"
#include "ui/mainwindow/insights/InsightsWindowView.h"
#include "ui/onboarding/OnboardingContainerView.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingSteps.h"
#include "ui/popover/LoginView.h"
#include "ui/settings/SettingsView.h"
#include "updates/UpdateNotificationManager.h"

#include "FakeAuthManager.h"
#include "FakeClock.h"
#include "FakeDesktopIntegration.h"
#include "FakeFileRevealer.h"
#include "ManualScheduler.h"
#include "TestEnvironment.h"
#include "ViewTest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>

#include <memory>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// Collects the non-empty texts of labels visible relative to widget, so it works whether or not
// the widget is on screen; the order is findChildren's, and whatIsShown reads only the first text.
QStringList visibleTexts(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        if (label->isVisibleTo(widget) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// What one combination shows.
struct Shown
{
    bool popover = false; // the tray menu holds the popover, not the sign-in view
    RootFace face = RootFace::signIn;
    // Counted from the flow's progress dots.
    int onboardingSteps = 0;
    bool signInStep = false; // the fourth step asks to sign in
    // 0 when the dashboard has no checklist card.
    int checklistItems = 0;
    FriendsPanelBody friendsPanel = FriendsPanelBody::signInPrompt;
    QString friendsTab;          // the Friends tab's line without a friend service
    bool insightsNote = false;   // "AI insights need an account service" on the Insights tab
    bool accountActions = false; // Sign Out, Delete Account
    bool dataExport = false;     // Export My Data: the account's, or in local mode this computer's

    // Defaulted equality lets a whole row compare at once; PrintTo makes a failing comparison
    // print each field.
    friend bool operator==(const Shown &, const Shown &) = default;
};

// Enums are printed as their int values.
void PrintTo(const Shown &shown, std::ostream *out)
{
    *out << "{popover " << shown.popover << ", face " << int(shown.face) << ", steps " << shown.onboardingSteps
         << ", sign-in step " << shown.signInStep << ", checklist " << shown.checklistItems << ", friends panel "
         << int(shown.friendsPanel) << ", friends tab \"" << shown.friendsTab.toStdString() << "\", insights note "
         << shown.insightsNote << ", account actions " << shown.accountActions << ", data export " << shown.dataExport
         << "}";
}

class LocalModeTest : public ViewTest
{
protected:
    // Wires the fake auth and onboarding managers into the window's services; the settings
    // services come from a lambda, so each settings view gets a fresh set with null for several
    // services and do-nothing export callbacks.
    LocalModeTest()
    {
        services.authManager = &auth;
        services.onboardingManager = &onboarding;
        services.settingsServices = [this]() -> SettingsViewModel::Services {
            return {clock,
                    env.defaults(),
                    bundle,
                    desktop,
                    revealer,
                    nullptr,
                    &auth,
                    nullptr,
                    nullptr,
                    nullptr,
                    [](QObject *, const AccountDeletionManager::ExportCompletion &) {},
                    [] {},
                    [](QObject *, const AccountDeletionManager::ExportCompletion &) {}};
        };
    }

    // Builds fresh views on each call, so the auth state a row sets beforehand decides everything
    // read: tray menu first, then the first-run flow, then the main window after onboarding.
    Shown whatIsShown()
    {
        Shown shown;

        // The popover factory names its widget "popover" so the menu's root can be told apart from
        // the sign-in LoginView.
        ApplicationMenu menu(&auth, scheduler, [] {
            auto *popover = new QWidget;
            popover->setObjectName("popover");
            return popover;
        });
        menu.buildMenu();
        // Advancing by kRefreshDelay runs the menu's delayed refresh so rootView reflects the
        // current sign-in.
        scheduler.advance(ApplicationMenu::kRefreshDelay);
        shown.popover = menu.rootView() && menu.rootView()->objectName() == "popover";
        // Exactly one of the popover and a LoginView must be the root.
        EXPECT_NE(shown.popover, qobject_cast<LoginView *>(menu.rootView()) != nullptr);

        // The first run.
        onboarding.setHasCompletedOnboarding(false);
        {
            MainWindowView firstRun(services);
            firstRun.show();
            auto *flow = qobject_cast<OnboardingContainerView *>(firstRun.faceWidget());
            EXPECT_TRUE(flow);
            if (flow) {
                shown.onboardingSteps = flow->progressDots()->count();
                // Advancing steps 0 to 2 reaches the fourth step; settle lets the view switch
                // before currentStepView is read.
                for (int step = 0; step < 3; ++step)
                    flow->flow()->advance(step);
                settle();
                shown.signInStep = qobject_cast<OnboardingLoginStep *>(flow->currentStepView()) != nullptr;
            }
        }
        // The first-run window has been destroyed at the end of its scope; settling runs its
        // deferred work before the second window opens.
        settle();

        // After it: the face, then the pages.
        onboarding.setHasCompletedOnboarding(true);
        MainWindowView window(services);
        window.resize(1000, 680);
        window.show();
        settle();
        shown.face = window.face();
        MainLayout *layout = window.mainLayout();
        // Without a main layout (the sign-in face) the page fields keep their defaults, which is
        // why the signed-out backend row expects 0 items, the sign-in prompt, an empty tab line
        // and every flag false.
        if (!layout)
            return shown;
        // Selects a tab, settles so the detail column swaps its page, then returns that page.
        const auto page = [&](WindowTab tab) {
            window.state()->setSelectedTab(tab);
            settle();
            return layout->detailColumn()->page();
        };
        QWidget *dashboard = page(WindowTab::dashboard);
        if (auto *checklist = dashboard->findChild<GettingStartedChecklistCard *>())
            shown.checklistItems = int(checklist->items().size());
        if (auto *friends = dashboard->findChild<FriendsPanel *>()) {
            shown.friendsPanel = friends->body();
            EXPECT_TRUE(friends->signInPrompt()->isVisibleTo(friends));
        }
        const QStringList friendsTab = visibleTexts(page(WindowTab::friends));
        // value(0) gives an empty string when the tab shows no label.
        shown.friendsTab = friendsTab.value(0);
        if (auto *insights = qobject_cast<InsightsWindowView *>(page(WindowTab::insights))) {
            shown.insightsNote = insights->accountServiceNote()->isVisibleTo(insights);
            // The account-service note and the locked state never show together.
            EXPECT_NE(shown.insightsNote, insights->lockedState()->isVisibleTo(insights));
        }
        if (auto *settings = page(WindowTab::settings)->findChild<SettingsView *>()) {
            shown.accountActions = settings->signOutButton()->isVisibleTo(settings);
            EXPECT_EQ(settings->deleteAccountButton()->isVisibleTo(settings), shown.accountActions);
            shown.dataExport = settings->exportRow()->isVisibleTo(settings);
            // Quit shows in every combination.
            EXPECT_TRUE(settings->quitButton()->isVisibleTo(settings));
        }
        return shown;
    }

    // Members are built in declaration order: env comes before onboarding and services, which use
    // its defaults, and clock before scheduler, which takes it.
    TestEnvironment env;
    FakeClock clock;
    ManualScheduler scheduler{clock};
    FakeAuthManager auth;
    OnboardingManager onboarding{env.defaults()};
    FakeDesktopIntegration desktop;
    FakeFileRevealer revealer;
    BundleInfo bundle{QString()};
    MainWindowServices services{clock, scheduler, env.defaults()};
};

} // namespace

TEST_F(LocalModeTest, WhatTheViewsShowWithAndWithoutAnAccountService)
{
    const QString signInToFriends = QString::fromLatin1(kFriendsSignInPrompt);
    const QString friendsNeedAccount = QString::fromLatin1(kFriendsNeedAccountService);
    const struct
    {
        const char *label;
        bool accountService;
        bool signedIn;
        Shown shown;
    } rows[] = {
        {"a backend, nobody signed in",
         true,
         false,
         {false, RootFace::signIn, 7, true, 0, FriendsPanelBody::signInPrompt, {}, false, false, false}},
        {"a backend, signed in",
         true,
         true,
         {true, RootFace::mainLayout, 7, false, 4, FriendsPanelBody::signInPrompt, signInToFriends, false, true, true}},
        {"no backend",
         false,
         false,
         {true, RootFace::mainLayout, 6, false, 3, FriendsPanelBody::needsAccountService, friendsNeedAccount, true,
          false, true}},
        {"no backend, a sign-in somehow restored",
         false,
         true,
         {true, RootFace::mainLayout, 6, false, 3, FriendsPanelBody::needsAccountService, friendsNeedAccount, true,
          false, true}},
    };
    // All rows share one fixture and its fake auth; whatIsShown builds new views for each row, so
    // only accountService and the signed-in flag change between them.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        auth.accountService = row.accountService;
        auth.setAuthenticated(row.signedIn);
        // Compares the whole combination, so with no backend a restored sign-in must change
        // nothing: 6 steps, 3 checklist items and no account actions, as when signed out.
        EXPECT_EQ(whatIsShown(), row.shown);
    }
}
