// The first-run flow as a person meets it: the container with its dots and steps,
// the buttons, and the late continue callbacks that must never skip a step.
#include "ui/onboarding/OnboardingContainerView.h"

#include "FakeAuthManager.h"
#include "FakeClock.h"
#include "FakeLocationProvider.h"
#include "FakeUrlOpener.h"
#include "KeyboardWalk.h"
#include "ManualScheduler.h"
#include "ViewTest.h"
#include "location/LocationCaptureService.h"
#include "tracking/WebsiteTrackingServer.h"
#include "ui/components/DashFlameVisualization.h"
#include "ui/components/FocusMemory.h"
#include "ui/components/GoogleSignInButton.h"
#include "ui/components/TextLabel.h"
#include "ui/onboarding/FeaturePreviewMocks.h"
#include "ui/onboarding/OnboardingButtons.h"
#include "ui/onboarding/OnboardingFeatureShowcaseStep.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingSteps.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

using namespace tamlo;

namespace {

// Container fixture: a LocationCaptureService and a WebsiteTrackingServer run over the fake
// provider, clock and scheduler.
class OnboardingViews : public test::ViewTest
{
protected:
    // The fake provider is kept by raw pointer before the capture service takes ownership, so the
    // checks can report permission answers to it.
    OnboardingViews()
    {
        auto provider = std::make_unique<test::FakeLocationProvider>();
        location = provider.get();
        capture = std::make_unique<LocationCaptureService>(std::move(provider));
    }

    // Builds the container on the fixture's services, the capture service handed over through a
    // lookup; shown at 800 × 500 so layout and focus are live, and each finish bumps the counter.
    std::unique_ptr<OnboardingContainerView> makeContainer()
    {
        OnboardingServices services{scheduler,
                                    &opener,
                                    &auth,
                                    &server,
                                    [this] { return static_cast<LocationCaptureServiceInterface *>(capture.get()); },
                                    QStringLiteral("https://tamlo.app/extension")};
        auto view = std::make_unique<OnboardingContainerView>(services, [this] { ++finished; });
        view->resize(800, 500);
        view->show();
        return view;
    }

    // Pending events run first so a queued step swap has happened; the result is null when the
    // shown step is of another type.
    template <typename Step> Step *step(const OnboardingContainerView &view)
    {
        QCoreApplication::processEvents();
        return qobject_cast<Step *>(view.currentStepView());
    }

    // Presses Continue through the first three steps and passes the sign-in.
    void walkToLocation(OnboardingContainerView &view)
    {
        // Signed in first, so the sign-in step moves on by itself as soon as it appears.
        auth.setAuthenticated(true);
        // Three Continue clicks: welcome, flame and showcase, each on the first OnboardingButton
        // of the shown step.
        for (int i = 0; i < 3; ++i) {
            OnboardingButton *button = view.currentStepView()->findChild<OnboardingButton *>();
            ASSERT_NE(button, nullptr) << i;
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        // The third click reached the sign-in step, which passed on to location at once.
        ASSERT_NE(step<OnboardingLocationStep>(view), nullptr);
    }

    void connectBrowser(const QString &browser, const QString &connection)
    {
        server.handleMessage(QStringLiteral(R"({"type":"ping","browser":"%1"})").arg(browser).toUtf8(), connection,
                             [](const QString &) {});
    }

    // Declaration order is construction order: the clock before the scheduler, and both before the
    // server that takes them.
    test::FakeClock clock;
    test::ManualScheduler scheduler{clock};
    test::FakeUrlOpener opener;
    test::FakeAuthManager auth;
    WebsiteTrackingServer server{clock, scheduler, 0};
    // Not owned; it lives inside the capture service.
    test::FakeLocationProvider *location;
    std::unique_ptr<LocationCaptureService> capture;
    // Times the container's finish callback ran.
    int finished = 0;
};

} // namespace

TEST_F(OnboardingViews, AFirstStartShowsTheWelcomeWithOnlyTheFirstDotLit)
{
    auto view = makeContainer();
    EXPECT_EQ(view->flow()->currentStep(), 0);
    EXPECT_NE(step<OnboardingWelcomeStep>(*view), nullptr);
    // Seven dots, the sign-in step among them.
    EXPECT_EQ(view->progressDots()->count(), 7);
    EXPECT_EQ(view->progressDots()->current(), 0);
    EXPECT_EQ(view->progressDots()->accessibleDescription(), QStringLiteral("Step 1 of 7"));
    // The container's minimum is at least 800 × 500.
    EXPECT_GE(view->minimumWidth(), 800);
    EXPECT_GE(view->minimumHeight(), 500);
}

TEST_F(OnboardingViews, TheWholeFlowFromWelcomeToGetStarted)
{
    auto view = makeContainer();
    walkToLocation(*view);
    // The location step is index 4, said as step 5.
    EXPECT_EQ(view->progressDots()->accessibleDescription(), QStringLiteral("Step 5 of 7"));

    // Both optional steps are skipped.
    QTest::mouseClick(step<OnboardingLocationStep>(*view)->skipButton(), Qt::LeftButton);
    auto *extension = step<OnboardingBrowserExtensionStep>(*view);
    ASSERT_NE(extension, nullptr);
    QTest::mouseClick(extension->skipButton(), Qt::LeftButton);
    auto *complete = step<OnboardingCompleteStep>(*view);
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(finished, 0);

    // Each tap finishes once; the flow itself stays where it is.
    QTest::mouseClick(complete->finishButton(), Qt::LeftButton);
    QTest::mouseClick(complete->finishButton(), Qt::LeftButton);
    // Two taps run the finish callback twice.
    EXPECT_EQ(finished, 2);
    // Index 6 is the completion step.
    EXPECT_EQ(view->flow()->currentStep(), 6);
}

TEST_F(OnboardingViews, SignedInAlreadyPassesTheSignInStepExactlyOnce)
{
    auth.setAuthenticated(true);
    auto view = makeContainer();
    // From 0, 1 and 2 to the sign-in step, which moves on to location by itself since the account
    // is already signed in.
    view->flow()->advance(0);
    view->flow()->advance(1);
    view->flow()->advance(2);
    EXPECT_NE(step<OnboardingLocationStep>(*view), nullptr);
    EXPECT_EQ(view->flow()->currentStep(), 4);
    // A later sign-in event or activation moves nothing.
    auth.setAuthenticated(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->flow()->currentStep(), 4);
}

TEST_F(OnboardingViews, SignInStepWaitsForTheSignInAndShowsItsErrors)
{
    auto view = makeContainer();
    // advance from 0, 1 and 2 in turn stops on the sign-in step, index 3, not signed in.
    for (int i = 0; i < 3; ++i)
        view->flow()->advance(i);
    auto *signIn = step<OnboardingLoginStep>(*view);
    ASSERT_NE(signIn, nullptr);
    // No error to show yet.
    EXPECT_TRUE(signIn->errorLabel()->isHidden());

    QTest::mouseClick(signIn->signInButton(), Qt::LeftButton);
    EXPECT_EQ(auth.signInCalls, 1);
    // Loading: the button looks disabled, as looksEnabled judges it.
    EXPECT_FALSE(looksEnabled(signIn->signInButton()));
    auth.setLoading(false);
    auth.setErrorMessage(QStringLiteral("Sign-in was cancelled"));
    // The cancelled sign-in makes the button usable again and shows the error.
    EXPECT_TRUE(signIn->signInButton()->isEnabled());
    EXPECT_FALSE(signIn->errorLabel()->isHidden());
    EXPECT_EQ(signIn->errorLabel()->text(), QStringLiteral("Sign-in was cancelled"));
    // An error does not move the flow.
    EXPECT_EQ(view->flow()->currentStep(), 3);

    auth.setAuthenticated(true);
    // The account arriving moves on to location.
    EXPECT_NE(step<OnboardingLocationStep>(*view), nullptr);
}

// --- Late continue callbacks -------------------------------------------------------

TEST_F(OnboardingViews, SkipDuringThePermissionPromptIsNotFollowedByASecondMove)
{
    auto view = makeContainer();
    walkToLocation(*view);
    auto *locationStep = step<OnboardingLocationStep>(*view);
    // Pressing Enable Location asks the provider and the step waits.
    QTest::mouseClick(locationStep->mainButton(), Qt::LeftButton);
    EXPECT_EQ(locationStep->mainButton()->title(), QStringLiteral("Requesting..."));
    EXPECT_FALSE(locationStep->mainButton()->isEnabled());
    // Skip moves on while the request is open.
    QTest::mouseClick(locationStep->skipButton(), Qt::LeftButton);
    EXPECT_EQ(view->flow()->currentStep(), 5);

    // The answer arrives while the left step may still exist, then its pause ends.
    location->reportAuthorization(LocationAuthorizationStatus::authorizedAlways);
    // Time passes on both sides of an event pass; whatever the left step still had pending must
    // not move the flow past 5.
    scheduler.advance(1);
    QCoreApplication::processEvents();
    scheduler.advance(1);
    EXPECT_EQ(view->flow()->currentStep(), 5);
    EXPECT_NE(step<OnboardingBrowserExtensionStep>(*view), nullptr);
}

TEST_F(OnboardingViews, TheResultButtonWithinThePauseMovesOnOnlyOnce)
{
    auto view = makeContainer();
    walkToLocation(*view);
    auto *locationStep = step<OnboardingLocationStep>(*view);
    QTest::mouseClick(locationStep->mainButton(), Qt::LeftButton);
    location->reportAuthorization(LocationAuthorizationStatus::authorizedAlways);
    // The grant shows the enabled look and starts the 0.8 s pause.
    EXPECT_EQ(locationStep->mainButton()->title(), QStringLiteral("Location Enabled"));
    EXPECT_EQ(locationStep->mainButton()->icon(), QStringLiteral("checkmark.circle.fill"));
    // Half-way through the pause the result button moves on at once.
    scheduler.advance(0.4);
    QTest::mouseClick(locationStep->mainButton(), Qt::LeftButton);
    EXPECT_EQ(view->flow()->currentStep(), 5);
    // 0.4 + 0.4 = 0.8 s: the first pause ends, and its continuation from step 4 must not move step
    // 5 on.
    scheduler.advance(0.4);
    QCoreApplication::processEvents();
    scheduler.advance(1);
    EXPECT_EQ(view->flow()->currentStep(), 5);
}

TEST_F(OnboardingViews, AlreadyInstalledPressedWithinThePauseMovesOnOnlyOnce)
{
    // Connected before the container exists, so the extension step will find it already installed.
    connectBrowser("Chrome", "c1");
    auto view = makeContainer();
    walkToLocation(*view);
    QTest::mouseClick(step<OnboardingLocationStep>(*view)->skipButton(), Qt::LeftButton);
    auto *extension = step<OnboardingBrowserExtensionStep>(*view);
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->mainButton()->title(), QStringLiteral("Extension Already Installed"));
    // Pressing 0.5 s into its 1.2 s pause moves on at once.
    scheduler.advance(0.5);
    QTest::mouseClick(extension->mainButton(), Qt::LeftButton);
    EXPECT_EQ(view->flow()->currentStep(), 6);
    // 0.5 + 0.7 = 1.2 s: the pause ends now and must not move past the completion step.
    scheduler.advance(0.7);
    QCoreApplication::processEvents();
    scheduler.advance(1);
    // Still the completion screen, and onboarding is not finished behind its back.
    EXPECT_EQ(view->flow()->currentStep(), 6);
    EXPECT_NE(step<OnboardingCompleteStep>(*view), nullptr);
    EXPECT_EQ(finished, 0);
}

TEST_F(OnboardingViews, TheExtensionStepWaitsAndMovesOnWhenABrowserConnects)
{
    auto view = makeContainer();
    walkToLocation(*view);
    QTest::mouseClick(step<OnboardingLocationStep>(*view)->skipButton(), Qt::LeftButton);
    auto *extension = step<OnboardingBrowserExtensionStep>(*view);
    // No waiting row before Add to Browser is pressed.
    EXPECT_FALSE(extension->showsWaitingRow());
    QTest::mouseClick(extension->mainButton(), Qt::LeftButton);
    // The store page opened once and waiting began.
    EXPECT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(extension->showsWaitingRow());

    connectBrowser("Firefox", "c1");
    EXPECT_FALSE(extension->showsWaitingRow());
    EXPECT_EQ(extension->mainButton()->title(), QStringLiteral("Extension Connected"));
    // After the 0.8 s pause the completion step shows.
    scheduler.advance(0.8);
    EXPECT_NE(step<OnboardingCompleteStep>(*view), nullptr);
}

// --- Steps and buttons ---------------------------------------------------------------

TEST_F(OnboardingViews, TheFlameStepStartsAtIdleAndStopsWhenLeft)
{
    auto view = makeContainer();
    // An active window, so focus moves take effect.
    QApplication::setActiveWindow(view.get());
    view->flow()->advance(0);
    auto *flame = step<OnboardingFocusFlameStep>(*view);
    ASSERT_NE(flame, nullptr);
    // The step opens on Idle wherever it shows the level: name, description, flame and menu bar
    // preview.
    EXPECT_EQ(flame->levelName()->text(), QStringLiteral("Idle"));
    EXPECT_EQ(flame->levelDescription()->text(), QStringLiteral("Not yet focused"));
    EXPECT_EQ(flame->flame()->level(), FocusLevel::idle);
    EXPECT_EQ(flame->menuBarPreview()->focusLevel(), FocusLevel::idle);
    EXPECT_TRUE(flame->isLevelDotLit(0));
    EXPECT_FALSE(flame->isLevelDotLit(1));

    // The fourth dot, index 3, is deep2, named Sustained deep focus.
    QTest::mouseClick(flame->levelDots()[3], Qt::LeftButton);
    EXPECT_EQ(flame->levelName()->text(), QStringLiteral("Sustained deep focus"));
    EXPECT_EQ(flame->menuBarPreview()->focusLevel(), FocusLevel::deep2);
    EXPECT_TRUE(flame->isLevelDotLit(3));
    EXPECT_FALSE(flame->isLevelDotLit(0));
    // The click leaves the timer's schedule alone: its next firing moves on.
    EXPECT_EQ(QApplication::focusWidget(), flame->levelDots()[3]);
    // The firing 2.5 s after appearing moves from the tapped 3 to 4.
    scheduler.advance(2.5);
    EXPECT_EQ(flame->levelName()->text(), QStringLiteral("Extended deep focus"));

    QTest::mouseClick(flame->continueButton(), Qt::LeftButton);
    EXPECT_EQ(view->flow()->currentStep(), 2);
    // No timer of the flame step is left behind.
    EXPECT_FALSE(flame->cycle()->isCycling());
}

TEST_F(OnboardingViews, TheShowcaseSwitchesMockAndLineWithItsTabs)
{
    // On its own, with a continue action that does nothing.
    OnboardingFeatureShowcaseStep showcase([] {});
    showcase.resize(800, 600);
    showcase.show();
    EXPECT_EQ(showcase.selectedFeature(), 0);
    // The first tab shows the dashboard mock.
    EXPECT_NE(qobject_cast<MockDashboardPreview *>(showcase.preview()), nullptr);
    EXPECT_EQ(showcase.description()->text(),
              QStringLiteral("Your focus hub — stats, sessions, and activity at a glance"));
    EXPECT_TRUE(showcase.tabs()[0]->isChecked());

    // Each tab swaps in its own mock type.
    QTest::mouseClick(showcase.tabs()[1], Qt::LeftButton);
    EXPECT_NE(qobject_cast<MockAnalyticsPreview *>(showcase.preview()), nullptr);
    QTest::mouseClick(showcase.tabs()[2], Qt::LeftButton);
    EXPECT_NE(qobject_cast<MockInsightsPreview *>(showcase.preview()), nullptr);
    EXPECT_EQ(showcase.description()->text(), QStringLiteral("AI-powered observations about your work habits"));
    EXPECT_FALSE(showcase.tabs()[0]->isChecked());
    EXPECT_TRUE(showcase.tabs()[2]->isChecked());
    // The same tab again keeps it selected.
    QTest::mouseClick(showcase.tabs()[2], Qt::LeftButton);
    EXPECT_TRUE(showcase.tabs()[2]->isChecked());

    // The mock floats centred over its place in the column.
    QCoreApplication::processEvents();
    const QRect frame = showcase.preview()->geometry();
    // The insights mock keeps its fixed 260 × 260 frame and is centred within a pixel, allowing
    // for integer rounding.
    EXPECT_EQ(frame.size(), QSize(260, 260));
    EXPECT_NEAR(frame.center().x(), showcase.width() / 2.0, 1);
}

TEST_F(OnboardingViews, ALoadingButtonStillRunsItsActionAndKeysPressIt)
{
    int presses = 0;
    // The third argument marks it loading; a click still runs the action.
    OnboardingButton button(QStringLiteral("Requesting..."), std::nullopt, true, [&] { ++presses; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // The name screen readers hear, falling back to the text when no accessible name is set.
    EXPECT_EQ(button.accessibleName().isEmpty() ? button.text() : button.accessibleName(),
              QStringLiteral("Requesting..."));
    // A fixed 280 × 44 size.
    EXPECT_EQ(button.sizeHint(), QSize(280, 44));

    button.setFocus();
    // Return and Space each press it: three presses with the click.
    QTest::keyClick(&button, Qt::Key_Return);
    QTest::keyClick(&button, Qt::Key_Space);
    QTest::qWait(200); // the pressed look of a key press is animated
    EXPECT_EQ(presses, 3);

    // The skip button runs its action once per click and reads Skip.
    int skips = 0;
    OnboardingSkipButton skip([&] { ++skips; });
    skip.show();
    QTest::mouseClick(&skip, Qt::LeftButton);
    EXPECT_EQ(skips, 1);
    EXPECT_EQ(skip.text(), QStringLiteral("Skip"));
}

TEST_F(OnboardingViews, TheKeyboardWalksTheFlowAndLandsOnEachNewStep)
{
    auto view = makeContainer();
    QApplication::setActiveWindow(view.get());
    auto *welcome = step<OnboardingWelcomeStep>(*view);
    // Tab focus, as a keyboard user would arrive.
    welcome->continueButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(welcome->continueButton(), Qt::Key_Return);
    // Gives the animated key press time to finish.
    QTest::qWait(200);
    auto *flame = step<OnboardingFocusFlameStep>(*view);
    ASSERT_NE(flame, nullptr);
    // The focus moved into the new step: its main button.
    EXPECT_EQ(QApplication::focusWidget(), flame->continueButton());
    // Space on the new step's button continues too.
    QTest::keyClick(flame->continueButton(), Qt::Key_Space);
    QTest::qWait(200);
    EXPECT_EQ(view->flow()->currentStep(), 2);
}

// --- Keyboard and screen readers ---------------------------------------------------

TEST_F(OnboardingViews, EachStepPutsTheFocusOnItsMainButtonWhichSaysTheStep)
{
    // What each step's main button says, in order: step number, title and body.
    const QStringList said{
        QString::fromUtf8("Step 1 of 7. Welcome to Tamlo. Understand when, where, and how you focus best."),
        QString::fromUtf8(
            "Step 2 of 7. Your Focus, Visualized. Tamlo tracks your focus automatically. As you stay in a productive "
            "app, your flame grows."),
        QString::fromUtf8("Step 3 of 7. Everything You Need. A complete picture of your focus and productivity."),
        QString::fromUtf8("Step 4 of 7. Create Your Account. Sign in to sync your data and unlock all features."),
        QString::fromUtf8("Step 5 of 7. Discover Your Best Places. Enable location to find out where you focus best — "
                          "home, office, or "
                          "that quiet cafe."),
        QString::fromUtf8(
            "Step 6 of 7. Track What You Actually Browse. Instead of just seeing \"Chrome\" or \"Firefox\", Tamlo will "
            "track the actual websites you visit — like YouTube, GitHub, or Notion."),
        QString::fromUtf8(
            "Step 7 of 7. You're All Set. Tamlo is already running. Your dashboard will fill in as you work today."),
    };
    auto view = makeContainer();
    QApplication::setActiveWindow(view.get());
    for (int index = 0; index < said.size(); ++index) {
        // Any step, through the common OnboardingStepView base.
        OnboardingStepView *shown = step<OnboardingStepView>(*view);
        ASSERT_NE(shown, nullptr) << index;
        QAbstractButton *main = shown->mainControl();
        ASSERT_NE(main, nullptr) << index;
        // Arriving on a step puts the focus on its main control.
        EXPECT_EQ(QApplication::focusWidget(), main) << index;
        EXPECT_EQ(main->accessibleDescription(), said[index]);
        // The sign-in step, index 3, is passed by signing in; every other step by advancing from
        // its own index.
        if (index == 3)
            auth.setAuthenticated(true);
        else
            view->flow()->advance(index);
    }
    // The last advance, from 6, had no step to go to, so the completion step stays.
    EXPECT_NE(step<OnboardingCompleteStep>(*view), nullptr);
    // Without an account service the sign-in step is left out, and the count says so.
    EXPECT_EQ(onboardingStepAnnouncement(2, 6, "Title", "Line one\nline two."),
              "Step 2 of 6. Title. Line one line two.");
}

TEST_F(OnboardingViews, TheFlameStandsStillWhileTheKeyboardIsOnALevelAndNoLevelIsChecked)
{
    auto view = makeContainer();
    QApplication::setActiveWindow(view.get());
    view->flow()->advance(0);
    auto *flame = step<OnboardingFocusFlameStep>(*view);
    ASSERT_NE(flame, nullptr);
    // The cycle runs as the step appears.
    ASSERT_TRUE(flame->cycle()->isCycling());

    // The levels are plain buttons: the turning flame changes nothing a screen reader
    // hears of them.
    for (QAbstractButton *dot : flame->levelDots()) {
        EXPECT_FALSE(dot->isCheckable()) << dot->text().toStdString();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(dot);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Button);
        EXPECT_FALSE(accessible->state().checkable);
        EXPECT_FALSE(accessible->state().checked);
    }

    // On a level, the flame stands still; it shows the level pressed, and goes on
    // once the focus leaves the levels.
    flame->levelDots()[1]->setFocus(Qt::TabFocusReason);
    scheduler.advance(3 * 2.5);
    EXPECT_EQ(flame->cycle()->currentLevelIndex(), 0);
    // Return shows the level even while held.
    QTest::keyClick(flame->levelDots()[1], Qt::Key_Return);
    EXPECT_EQ(flame->cycle()->currentLevelIndex(), 1);
    scheduler.advance(3 * 2.5);
    EXPECT_EQ(flame->cycle()->currentLevelIndex(), 1);
    // Focus leaving the levels releases the hold; one full period from then moves 1 to 2.
    flame->continueButton()->setFocus(Qt::TabFocusReason);
    scheduler.advance(2.5);
    EXPECT_EQ(flame->cycle()->currentLevelIndex(), 2);
}

TEST_F(OnboardingViews, TheShowcaseTabsAreReadAsTabsTheShownOneSelected)
{
    OnboardingFeatureShowcaseStep showcase([] {});
    showcase.resize(800, 600);
    showcase.show();
    // Selected as screen readers see it; a missing interface counts as not selected.
    const auto selected = [&](int index) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(showcase.tabs()[index]);
        return accessible && accessible->state().selected;
    };
    for (QAbstractButton *tab : showcase.tabs()) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(tab);
        ASSERT_NE(accessible, nullptr);
        // Read as a page tab with a selected state, never as a checkable button, though the
        // widgets report isChecked.
        EXPECT_EQ(accessible->role(), QAccessible::PageTab) << tab->text().toStdString();
        EXPECT_EQ(accessible->text(QAccessible::Name), tab->text());
        EXPECT_FALSE(accessible->state().checkable);
    }
    EXPECT_TRUE(selected(0));
    EXPECT_FALSE(selected(1));
    showcase.tabs()[1]->setFocus(Qt::TabFocusReason);
    // Return on the focused tab selects it, and the selected state follows.
    QTest::keyClick(showcase.tabs()[1], Qt::Key_Return);
    EXPECT_EQ(showcase.selectedFeature(), 1);
    EXPECT_FALSE(selected(0));
    EXPECT_TRUE(selected(1));
}

TEST_F(OnboardingViews, TheSignInButtonTakesEnterAndSaysItsErrors)
{
    auto view = makeContainer();
    QApplication::setActiveWindow(view.get());
    for (int i = 0; i < 3; ++i)
        view->flow()->advance(i);
    auto *signIn = step<OnboardingLoginStep>(*view);
    ASSERT_NE(signIn, nullptr);
    GoogleSignInButton *button = signIn->signInButton();
    // The sign-in button takes the focus when its step appears.
    EXPECT_EQ(QApplication::focusWidget(), button);

    // Enter starts the sign-in; the button, busy meanwhile, keeps the focus (presses
    // do nothing), and says the error that ended it.
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(auth.signInCalls, 1);
    EXPECT_FALSE(looksEnabled(button));
    EXPECT_EQ(QApplication::focusWidget(), button);
    // Return while busy does nothing.
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(auth.signInCalls, 1);
    auth.setLoading(false);
    auth.setErrorMessage(QStringLiteral("Supabase not configured"));
    EXPECT_EQ(signIn->errorLabel()->text(), QStringLiteral("Supabase not configured"));
    // The error is also the button's description, so a screen reader says it.
    EXPECT_EQ(button->accessibleDescription(), QStringLiteral("Supabase not configured"));
    EXPECT_EQ(QApplication::focusWidget(), button);
    // Keypad Enter starts a second attempt; loading is ended so Space can start a third.
    QTest::keyClick(button, Qt::Key_Enter);
    auth.setLoading(false);
    QTest::keyClick(button, Qt::Key_Space);
    QTest::qWait(200); // the pressed look of a key press is animated
    EXPECT_EQ(auth.signInCalls, 3);

    // Once the error is gone, the button says the step again.
    auth.setLoading(false);
    auth.setErrorMessage(std::nullopt);
    EXPECT_EQ(button->accessibleDescription(), signIn->announcement());
    // The sign-in is step 4 of the full seven.
    EXPECT_TRUE(button->accessibleDescription().startsWith("Step 4 of 7. Create Your Account."));
}

// Every step of the flow (the sign-in's with it), walked with Tab and with
// Shift+Tab round the whole window: no stop without a name or without the ring.
TEST_F(OnboardingViews, EveryStepHasOnlyNamedStopsWithTheRing)
{
    auto view = makeContainer();
    for (int index = 0; index < 7; ++index) {
        // Confirms each move below landed on the next index.
        ASSERT_EQ(view->flow()->currentStep(), index);
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            // Every focus stop met going round the window with this key.
            const QList<test::KeyboardStop> stops = test::walkFocusChain(view.get(), key);
            EXPECT_GE(stops.size(), 1) << "step " << index + 1;
            // faultyStops lists the bad stops as text; empty means none, and the list shows on
            // failure.
            EXPECT_EQ(test::faultyStops(stops).toStdString(), "")
                << "step " << index + 1 << (key == Qt::Key_Tab ? " Tab" : " Shift+Tab");
        }
        // Index 3 is passed by signing in, as in the announcement walk.
        if (index == 3)
            auth.setAuthenticated(true);
        else
            view->flow()->advance(index);
        // Lets the new step settle before it is walked.
        QCoreApplication::processEvents();
    }
}
