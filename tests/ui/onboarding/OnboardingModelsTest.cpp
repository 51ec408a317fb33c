// The rules of the first-run flow and its steps, without widgets: the step table,
// the flame cycle, the sign-in advance, the location permission request and the
// browser-extension wait, each on a manual clock.
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingStepModels.h"

#include "FakeAuthManager.h"
#include "FakeClock.h"
#include "FakeLocationProvider.h"
#include "FakeUrlOpener.h"
#include "ManualScheduler.h"
#include "location/LocationCaptureService.h"
#include "tracking/WebsiteTrackingServer.h"

#include <gtest/gtest.h>

using namespace tamlo;

namespace {

// A fake clock and a manual scheduler on it: advance(seconds) moves time and runs what has fallen
// due; the clock is declared first because the scheduler is built from it.
class OnboardingModels : public ::testing::Test
{
protected:
    test::FakeClock clock;
    test::ManualScheduler scheduler{clock};
};

} // namespace

// --- The flow ----------------------------------------------------------------------

TEST_F(OnboardingModels, StepTableCoversSevenStepsAndNothingElse)
{
    // -1 and 7 bracket the valid indices 0 to 6 and must map to no step.
    const std::pair<int, std::optional<OnboardingStep>> cases[] = {
        {-1, std::nullopt},
        {0, OnboardingStep::welcome},
        {1, OnboardingStep::focusFlame},
        {2, OnboardingStep::featureShowcase},
        {3, OnboardingStep::signIn},
        {4, OnboardingStep::location},
        {5, OnboardingStep::browserExtension},
        {6, OnboardingStep::completion},
        {7, std::nullopt},
    };
    for (const auto &[index, step] : cases)
        EXPECT_EQ(onboardingStep(index), step) << index;
}

// Local mode has nothing to sign in to: six steps, the sign-in left out.
TEST_F(OnboardingModels, WithoutASignInStepTheTableHasSixSteps)
{
    // The flag says whether the sign-in step is in the flow.
    EXPECT_EQ(onboardingStepCount(true), 7);
    EXPECT_EQ(onboardingStepCount(false), 6);
    // From index 3 on, each step sits one lower than in the full table: location at 3, not 4.
    const std::pair<int, std::optional<OnboardingStep>> cases[] = {
        {-1, std::nullopt},
        {0, OnboardingStep::welcome},
        {1, OnboardingStep::focusFlame},
        {2, OnboardingStep::featureShowcase},
        {3, OnboardingStep::location},
        {4, OnboardingStep::browserExtension},
        {5, OnboardingStep::completion},
        {6, std::nullopt},
    };
    for (const auto &[index, step] : cases)
        EXPECT_EQ(onboardingStep(index, false), step) << index;
}

TEST_F(OnboardingModels, DotsAreLitUpToTheCurrentStep)
{
    // On the location step exactly the first five of seven are lit.
    int lit = 0;
    // On step 4, dots 0 to 4 are lit: a dot is lit when it is at or before the current step.
    for (int dot = 0; dot < kOnboardingStepCount; ++dot)
        lit += isProgressDotLit(dot, 4) ? 1 : 0;
    EXPECT_EQ(lit, 5);
    // On the first step only its own dot is lit.
    EXPECT_TRUE(isProgressDotLit(0, 0));
    EXPECT_FALSE(isProgressDotLit(1, 0));
}

TEST_F(OnboardingModels, AnAdvanceIsTakenOnlyFromTheStepOnScreen)
{
    int finished = 0;
    OnboardingFlow flow([&] { ++finished; });
    QList<int> shown;
    // Records each index the flow announces, to check that only real moves are announced.
    QObject::connect(&flow, &OnboardingFlow::currentStepChanged, [&](int step) { shown << step; });

    // advance takes the step the caller is on: from 0 the flow goes to 1, then from 1 to 2.
    EXPECT_TRUE(flow.advance(0));
    EXPECT_TRUE(flow.advance(1));
    // A late call from a step already left, and one from a step not reached yet.
    EXPECT_FALSE(flow.advance(0));
    // 5 is ahead of the current step 2, so it is refused like the stale 0.
    EXPECT_FALSE(flow.advance(5));
    EXPECT_EQ(flow.currentStep(), 2);
    EXPECT_EQ(shown, (QList<int>{1, 2}));

    // Finishing marks completion and leaves the index alone.
    flow.finishOnboarding();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(flow.currentStep(), 2);
}

// --- Focus flame -------------------------------------------------------------------

TEST_F(OnboardingModels, FlameCycleStartsAtIdleAndComesBackAfterFiveFirings)
{
    FocusFlameCycle cycle(scheduler);
    EXPECT_EQ(cycle.currentLevel(), FocusLevel::idle);
    EXPECT_EQ(cycle.currentName(), QStringLiteral("Idle"));
    EXPECT_EQ(cycle.currentDescription(), QStringLiteral("Not yet focused"));

    // Appearing starts a timer that fires every 2.5 s.
    cycle.appear();
    // 2.4 s is short of the first firing; 0.1 s more reaches it.
    scheduler.advance(2.4);
    EXPECT_EQ(cycle.currentLevelIndex(), 0);
    scheduler.advance(0.1);
    EXPECT_EQ(cycle.currentLevel(), FocusLevel::warmUp);
    EXPECT_EQ(cycle.currentDescription(), QStringLiteral("Starting to settle in"));
    // Three more firings take index 1 to 4, the last of the five levels.
    scheduler.advance(2.5 * 3);
    EXPECT_EQ(cycle.currentLevel(), FocusLevel::deep3);
    EXPECT_EQ(cycle.currentName(), QStringLiteral("Extended deep focus"));
    // The fifth firing wraps index 4 back to 0.
    scheduler.advance(2.5);
    EXPECT_EQ(cycle.currentLevel(), FocusLevel::idle);
}

TEST_F(OnboardingModels, ATappedLevelShowsAtOnceAndTheTimerKeepsItsSchedule)
{
    FocusFlameCycle cycle(scheduler);
    cycle.appear();
    scheduler.advance(1.0);
    // At 1.0 s a tap on index 3 shows it at once.
    cycle.selectLevel(3);
    EXPECT_EQ(cycle.currentName(), QStringLiteral("Sustained deep focus"));
    EXPECT_EQ(cycle.currentDescription(), QStringLiteral("Sustained concentration"));
    // The next firing is still 2.5 s after the step appeared.
    scheduler.advance(1.5);
    // The firing at 2.5 s moves on from the tapped level, 3 to 4.
    EXPECT_EQ(cycle.currentName(), QStringLiteral("Extended deep focus"));

    // Indices 5 and -1 lie outside 0 to 4 and are ignored; 4 stays.
    cycle.selectLevel(5);
    cycle.selectLevel(-1);
    EXPECT_EQ(cycle.currentLevelIndex(), 4);
}

TEST_F(OnboardingModels, FlameCycleStopsWhenTheStepGoesAway)
{
    FocusFlameCycle cycle(scheduler);
    cycle.appear();
    cycle.appear(); // a second appearance starts no second timer
    // One firing gives index 1; two timers would have given 2.
    scheduler.advance(2.5);
    EXPECT_EQ(cycle.currentLevelIndex(), 1);
    cycle.disappear();
    EXPECT_FALSE(cycle.isCycling());
    scheduler.advance(60);
    EXPECT_EQ(cycle.currentLevelIndex(), 1);
    // Disappearing cancels the pending firing rather than leaving it queued.
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(OnboardingModels, AHeldCycleStandsStillAndGoesOnAFullTurnAfterRelease)
{
    FocusFlameCycle cycle(scheduler);
    // Held before the step appears, so appearing starts no timer.
    cycle.setHeld(true);
    cycle.appear();
    EXPECT_FALSE(cycle.isCycling());
    scheduler.advance(10);
    EXPECT_EQ(cycle.currentLevelIndex(), 0);
    cycle.selectLevel(2);
    scheduler.advance(10);
    EXPECT_EQ(cycle.currentLevelIndex(), 2);

    cycle.setHeld(false);
    EXPECT_TRUE(cycle.isCycling());
    // Release starts a full 2.5 s period from now, not from the appearance: 2.4 s leaves 2 and 2.5
    // s gives 3.
    scheduler.advance(2.4);
    EXPECT_EQ(cycle.currentLevelIndex(), 2);
    scheduler.advance(0.1);
    EXPECT_EQ(cycle.currentLevelIndex(), 3);

    // Released while the step is away: nothing turns until it appears.
    cycle.disappear();
    // A hold and release while away starts nothing; only appearing again can.
    cycle.setHeld(true);
    cycle.setHeld(false);
    EXPECT_FALSE(cycle.isCycling());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

// --- Sign-in -----------------------------------------------------------------------

TEST_F(OnboardingModels, SignedInAlreadyMovesOnOnceWhenTheStepAppears)
{
    test::FakeAuthManager auth;
    auth.setAuthenticated(true);
    int advances = 0;
    SignInStepModel model(&auth, [&] { ++advances; });
    // Making the model alone does not move on.
    EXPECT_EQ(advances, 0);
    model.appear();
    // A second appearance, an activation and another signed-in report all come after the advance
    // and add none.
    model.appear();
    model.applicationBecameActive();
    auth.setAuthenticated(true);
    EXPECT_EQ(advances, 1);
    EXPECT_TRUE(model.hasAdvanced());
}

TEST_F(OnboardingModels, SignInInTheBrowserMovesOnOnceWhateverArrivesFirst)
{
    test::FakeAuthManager auth;
    int advances = 0;
    SignInStepModel model(&auth, [&] { ++advances; });
    model.appear();
    // Not signed in: appearing and activating do not move on.
    model.applicationBecameActive();
    EXPECT_EQ(advances, 0);

    model.signIn();
    EXPECT_EQ(auth.signInCalls, 1);
    // While the sign-in runs the button is disabled and says so.
    EXPECT_FALSE(model.button().enabled);
    EXPECT_EQ(model.button().title, QStringLiteral("Signing in..."));
    model.signIn(); // disabled while loading
    EXPECT_EQ(auth.signInCalls, 1);

    // The program becomes active and the sign-in completes, in either order.
    auth.setLoading(false);
    auth.setAuthenticated(true);
    model.applicationBecameActive();
    EXPECT_EQ(advances, 1);
}

TEST_F(OnboardingModels, ACancelledSignInShowsWhyAndCanBeTriedAgain)
{
    test::FakeAuthManager auth;
    SignInStepModel model(&auth, [] {});
    int changes = 0;
    // Counts changes so the check knows the view was told of the error.
    QObject::connect(&model, &SignInStepModel::changed, [&] { ++changes; });
    model.signIn();
    auth.setLoading(false);
    // Loading ended with an error: the button is usable again with its first title.
    auth.setErrorMessage(QStringLiteral("Sign-in was cancelled"));
    EXPECT_GT(changes, 0);
    EXPECT_EQ(model.errorText(), QStringLiteral("Sign-in was cancelled"));
    EXPECT_TRUE(model.button().enabled);
    EXPECT_EQ(model.button().title, QStringLiteral("Sign in with Google"));
    // Trying again calls the auth manager a second time and clears the old error.
    model.signIn();
    EXPECT_EQ(auth.signInCalls, 2);
    EXPECT_EQ(model.errorText(), std::nullopt);
}

// --- Location ----------------------------------------------------------------------

TEST_F(OnboardingModels, LocationButtonFollowsTheRequest)
{
    // One request state and the button look it must give.
    struct Case
    {
        bool requesting;
        std::optional<bool> result;
        OnboardingButtonLook look;
    };
    // Idle, asking, granted and denied; only while asking is there no icon.
    const Case cases[] = {
        {false, std::nullopt, {"Enable Location", QStringLiteral("location.fill"), false, true}},
        {true, std::nullopt, {"Requesting...", std::nullopt, true, false}},
        {false, true, {"Location Enabled", QStringLiteral("checkmark.circle.fill"), false, true}},
        {false, false, {"Location Skipped", QStringLiteral("xmark.circle"), false, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(locationButtonLook(c.requesting, c.result), c.look) << c.look.title.toStdString();
}

namespace {

// The place pipeline's real capture service over a location service the test drives.
struct CaptureFixture
{
    // The provider starts at the given status; a raw pointer is kept before ownership moves to the
    // service so the checks can still drive it.
    explicit CaptureFixture(LocationAuthorizationStatus status)
    {
        auto owned = std::make_unique<test::FakeLocationProvider>(status);
        provider = owned.get();
        service = std::make_unique<LocationCaptureService>(std::move(owned));
    }
    // The model asks for the service through this when it needs it; it captures this, so the
    // fixture must outlive the model.
    LocationStepModel::CaptureServiceLookup lookup()
    {
        return [this] { return static_cast<LocationCaptureServiceInterface *>(service.get()); };
    }

    test::FakeLocationProvider *provider;
    std::unique_ptr<LocationCaptureService> service;
};

} // namespace

TEST_F(OnboardingModels, PermissionGrantedEarlierShowsEnabledAtOnceAndMovesOnAfterThePause)
{
    CaptureFixture capture(LocationAuthorizationStatus::authorizedAlways);
    QList<bool> continued;
    LocationStepModel model(capture.lookup(), scheduler, [&](bool granted) { continued << granted; });
    // The status is already authorizedAlways, so pressing settles the result without asking.
    model.pressButton();
    // No prompt: the service knew the answer.
    EXPECT_EQ(capture.provider->authorizationRequests(), 0);
    EXPECT_EQ(model.buttonLook().title, QStringLiteral("Location Enabled"));
    // Continuing waits a 0.8 s pause: nothing at 0.79 s, true at 0.8 s.
    scheduler.advance(0.79);
    EXPECT_TRUE(continued.isEmpty());
    scheduler.advance(0.01);
    EXPECT_EQ(continued, (QList<bool>{true}));
}

TEST_F(OnboardingModels, WithoutALocationServiceTheStepReportsNotGrantedAtOnce)
{
    QList<bool> continued;
    // A lookup that finds no service.
    LocationStepModel model([] { return nullptr; }, scheduler, [&](bool granted) { continued << granted; });
    model.pressButton();
    // Not granted, at once and without the pause: the scheduler never advanced.
    EXPECT_EQ(continued, (QList<bool>{false}));
    EXPECT_FALSE(model.isRequesting());
    EXPECT_EQ(model.buttonLook().title, QStringLiteral("Location Skipped"));
}

TEST_F(OnboardingModels, ADeniedPermissionIsShownAndMovesOnTheSameWay)
{
    // Nothing is known yet, so pressing asks the provider.
    CaptureFixture capture(LocationAuthorizationStatus::notDetermined);
    QList<bool> continued;
    LocationStepModel model(capture.lookup(), scheduler, [&](bool granted) { continued << granted; });
    model.pressButton();
    EXPECT_EQ(capture.provider->authorizationRequests(), 1);
    EXPECT_TRUE(model.isRequesting());
    // The asking look is the one locationButtonLook gives for requesting with no result.
    EXPECT_EQ(model.buttonLook(), locationButtonLook(true, std::nullopt));
    model.pressButton(); // disabled while asking: nothing
    EXPECT_EQ(capture.provider->authorizationRequests(), 1);

    // The denial ends the request; continuing with false follows after the same 0.8 s.
    capture.provider->reportAuthorization(LocationAuthorizationStatus::denied);
    EXPECT_EQ(model.buttonLook().title, QStringLiteral("Location Skipped"));
    EXPECT_EQ(model.buttonLook().icon, QStringLiteral("xmark.circle"));
    scheduler.advance(0.8);
    EXPECT_EQ(continued, (QList<bool>{false}));
}

TEST_F(OnboardingModels, ASilentLocationServiceLeavesTheStepAskingUntilItAnswers)
{
    CaptureFixture capture(LocationAuthorizationStatus::notDetermined);
    QList<bool> continued;
    LocationStepModel model(capture.lookup(), scheduler, [&](bool granted) { continued << granted; });
    model.pressButton();
    // Ten minutes pass with no time-out of the step's own.
    scheduler.advance(600);
    EXPECT_TRUE(model.isRequesting());
    EXPECT_FALSE(model.buttonLook().enabled);
    EXPECT_TRUE(continued.isEmpty());

    // The service's own give-up ("not determined" again) counts as not granted.
    capture.provider->reportAuthorization(LocationAuthorizationStatus::notDetermined);
    EXPECT_EQ(model.permissionResult(), false);
    scheduler.advance(0.8);
    EXPECT_EQ(continued, (QList<bool>{false}));
}

TEST_F(OnboardingModels, TheResultButtonContinuesWithTheResultAtOnce)
{
    CaptureFixture capture(LocationAuthorizationStatus::notDetermined);
    QList<bool> continued;
    LocationStepModel model(capture.lookup(), scheduler, [&](bool granted) { continued << granted; });
    model.pressButton();
    // The grant starts the 0.8 s pause; pressing the result button continues at once, with no
    // scheduler advance.
    capture.provider->reportAuthorization(LocationAuthorizationStatus::authorizedAlways);
    model.pressButton();
    EXPECT_EQ(continued, (QList<bool>{true}));
}

TEST_F(OnboardingModels, AnAnswerAfterTheStepWasLeftIsDropped)
{
    CaptureFixture capture(LocationAuthorizationStatus::notDetermined);
    QList<bool> continued;
    // On the heap so it can be destroyed while its request is open.
    auto model =
        std::make_unique<LocationStepModel>(capture.lookup(), scheduler, [&](bool granted) { continued << granted; });
    model->pressButton();
    model.reset();
    // The answer comes after the model is gone and the pause would have ended; no continuation
    // runs.
    capture.provider->reportAuthorization(LocationAuthorizationStatus::authorizedAlways);
    scheduler.advance(1);
    EXPECT_TRUE(continued.isEmpty());
}

// --- Browser extension -------------------------------------------------------------

TEST_F(OnboardingModels, ExtensionButtonAndWaitingRowFollowTheFlags)
{
    // Already installed, just connected, expected look: already installed wins when both are set.
    const std::tuple<bool, bool, ExtensionButtonLook> cases[] = {
        {false, false, {"Add to Browser", "puzzlepiece.extension", ExtensionButtonAction::openStore}},
        {true, false, {"Extension Already Installed", "checkmark.circle.fill", ExtensionButtonAction::continueFlow}},
        {false, true, {"Extension Connected", "checkmark.circle.fill", ExtensionButtonAction::continueFlow}},
        {true, true, {"Extension Already Installed", "checkmark.circle.fill", ExtensionButtonAction::continueFlow}},
    };
    for (const auto &[already, just, look] : cases)
        EXPECT_EQ(extensionButtonLook(already, just), look) << look.title.toStdString();

    // The waiting row shows only with the first flag set and the second clear.
    EXPECT_TRUE(showsExtensionWaitingRow(true, false));
    EXPECT_FALSE(showsExtensionWaitingRow(true, true));
    EXPECT_FALSE(showsExtensionWaitingRow(false, false));
}

TEST_F(OnboardingModels, OnlyWebAddressesWithAHostAreOpenedAsTheStorePage)
{
    // Only http and https with a well-formed host pass; no scheme, other schemes, a missing host
    // and a space in the host fail.
    const std::pair<const char *, bool> cases[] = {
        {"https://tamlo.app/extension", true},
        {"http://tamlo.app/extension", true},
        {"", false},
        {"tamlo.app/extension", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https://exa mple.com", false},
    };
    for (const auto &[text, opens] : cases)
        EXPECT_EQ(extensionStoreAddress(QString::fromUtf8(text)).has_value(), opens) << text;
}

namespace {

// Adds a tracking server on the fixture's clock and scheduler, a fake URL opener and the step
// model; members are built in order, so server and opener exist before the model and outlive it.
class ExtensionStep : public OnboardingModels
{
protected:
    // Sends the ping a browser extension sends on the named connection; replies are dropped.
    void connectBrowser(const QString &browser, const QString &connection)
    {
        server.handleMessage(QStringLiteral(R"({"type":"ping","browser":"%1"})").arg(browser).toUtf8(), connection,
                             [](const QString &) {});
    }

    WebsiteTrackingServer server{clock, scheduler, 0};
    test::FakeUrlOpener opener;
    int continued = 0;
    BrowserExtensionStepModel model{&server, &opener, QStringLiteral("https://tamlo.app/extension"), scheduler,
                                    [this] { ++continued; }};
};

} // namespace

TEST_F(ExtensionStep, ABrowserConnectedAlreadyMovesOnAfterOnePointTwoSeconds)
{
    // A browser is connected before the step appears, so it counts as already installed.
    connectBrowser("Chrome", "c1");
    model.appear();
    EXPECT_TRUE(model.alreadyConnected());
    EXPECT_EQ(model.buttonLook().title, QStringLiteral("Extension Already Installed"));
    // The pause here is 1.2 s: nothing at 1.19 s, one continue at 1.2 s.
    scheduler.advance(1.19);
    EXPECT_EQ(continued, 0);
    scheduler.advance(0.01);
    EXPECT_EQ(continued, 1);
}

TEST_F(ExtensionStep, AConnectionWhileWaitingShowsConnectedAndMovesOnOnce)
{
    model.appear();
    // In the Add to Browser state the press opens the store address and starts waiting.
    model.pressButton();
    EXPECT_EQ(opener.opened, (QList<QUrl>{QUrl("https://tamlo.app/extension")}));
    EXPECT_TRUE(model.waitingForConnection());
    EXPECT_TRUE(model.showsWaitingRow());

    connectBrowser("Chrome", "c1");
    EXPECT_FALSE(model.showsWaitingRow());
    EXPECT_EQ(model.buttonLook().title, QStringLiteral("Extension Connected"));
    // A second browser during the pause starts no second one.
    scheduler.advance(0.5);
    connectBrowser("Firefox", "c2");
    // 0.5 + 0.3 = 0.8 s after the first connection the one pause ends.
    scheduler.advance(0.3);
    EXPECT_EQ(continued, 1);
    // Five seconds more bring no second continue.
    scheduler.advance(5);
    EXPECT_EQ(continued, 1);
}

TEST_F(ExtensionStep, AConnectionBeforeAddToBrowserChangesNothing)
{
    model.appear();
    // Connected after appearing but before any waiting: neither just connected nor already
    // installed.
    connectBrowser("Chrome", "c1");
    EXPECT_FALSE(model.justConnected());
    EXPECT_EQ(model.buttonLook().title, QStringLiteral("Add to Browser"));

    // Waiting now, but the set is not empty: no row and no automatic move until it changes.
    model.pressButton();
    EXPECT_TRUE(model.waitingForConnection());
    EXPECT_FALSE(model.showsWaitingRow());
    scheduler.advance(5);
    EXPECT_EQ(continued, 0);
    // A new browser changes the set, which counts as just connected; 0.8 s later the flow
    // continues.
    connectBrowser("Firefox", "c2");
    EXPECT_TRUE(model.justConnected());
    scheduler.advance(0.8);
    EXPECT_EQ(continued, 1);
}

TEST_F(ExtensionStep, ADisconnectWhileWaitingBringsTheRowBackAndKeepsTheConnectedButton)
{
    model.appear();
    // Opens the store and starts waiting without a press.
    model.openExtensionStore();
    connectBrowser("Chrome", "c1");
    // The set is empty again, so the row returns while the connected state stays.
    server.handleDisconnect("c1");
    EXPECT_TRUE(model.showsWaitingRow());
    EXPECT_EQ(model.buttonLook().title, QStringLiteral("Extension Connected"));
}

TEST_F(ExtensionStep, AnInvalidStoreAddressOpensNothingAndStillWaits)
{
    // An address extensionStoreAddress rejects: nothing is opened, yet waiting starts.
    BrowserExtensionStepModel broken(&server, &opener, QStringLiteral("not an address"), scheduler, [] {});
    broken.openExtensionStore();
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(broken.waitingForConnection());
}

TEST_F(ExtensionStep, APauseStillRunningWhenTheStepIsLeftEndsWithIt)
{
    connectBrowser("Chrome", "c1");
    int late = 0;
    {
        // With a browser already connected, appearing schedules the 1.2 s pause; the model is then
        // destroyed with this scope.
        BrowserExtensionStepModel left(&server, &opener, QString(), scheduler, [&] { ++late; });
        left.appear();
    }
    // Two seconds pass the 1.2 s mark, and the destroyed model's pause runs nothing.
    scheduler.advance(2);
    EXPECT_EQ(late, 0);
}
