// The first-run flow at the main window's smallest size, each step in place, and
// the four feature preview mocks on their own.
#include "ScreenRegistry.h"
#include "StillAuthManager.h"

#include "location/LocationCaptureServiceInterface.h"
#include "platform/Scheduler.h"
#include "tracking/WebsiteTrackingServer.h"
#include "ui/onboarding/FeaturePreviewMocks.h"
#include "ui/onboarding/OnboardingContainerView.h"
#include "ui/onboarding/OnboardingFeatureShowcaseStep.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingSteps.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

namespace tamlo::screenshots {

namespace {

// Nothing is due while a picture is taken.
class StillScheduler final : public Scheduler
{
public:
    // A task that is never active and whose cancel does nothing.
    class Task final : public ScheduledTask
    {
    public:
        void cancel() override {}
        bool isActive() const override { return false; }
    };
    // Never calls the function, and singleShot below drops it too. No timer in the flow ever
    // fires, so every step stays where it was set.
    std::unique_ptr<ScheduledTask> schedule(Duration, bool, QObject *, std::function<void()>) override
    {
        return std::make_unique<Task>();
    }
    void singleShot(Duration, QObject *, std::function<void()>) override {}
};

// A location service that has been refused.
class RefusedLocation final : public LocationCaptureServiceInterface
{
public:
    using LocationCaptureServiceInterface::LocationCaptureServiceInterface;
    LocationAuthorizationStatus authorizationStatus() const override { return LocationAuthorizationStatus::denied; }
    // Answers the request at once with false, so the denied state follows straight from the press.
    void requestPermission(QObject *, std::function<void(bool)> completion) override { completion(false); }
    void startCapture() override {}
};

// One instance shared by all flow screens and built on first use. As a function-local static it
// outlives each screen's owner, which the server and services still point at.
StillScheduler &stillScheduler()
{
    static StillScheduler scheduler;
    return scheduler;
}

// step is the number of advance calls. connectedBrowsers are pinged after act. act receives the
// current step's view. signInError goes to the auth manager.
struct FlowSetup
{
    int step = 0;
    QStringList connectedBrowsers;
    std::function<void(OnboardingStepView *)> act;
    std::optional<QString> signInError;
};

QWidget *flowAt(ScreenContext &context, const FlowSetup &setup)
{
    // Built on the still scheduler, so nothing the server schedules runs.
    auto *server = new WebsiteTrackingServer(context.clock, stillScheduler(), 0, context.owner);
    auto *refused = new RefusedLocation(context.owner);
    OnboardingServices services{stillScheduler(),
                                nullptr,
                                new StillAuthManager(false, setup.signInError, context.owner),
                                server,
                                [refused] { return static_cast<LocationCaptureServiceInterface *>(refused); },
                                QStringLiteral("https://tamlo.app/extension")};
    auto *view = new OnboardingContainerView(services, [] {});
    // advance(0) through advance(step − 1). Step n leaves the flow at index n, so 4 lands on the
    // location step.
    for (int i = 0; i < setup.step; ++i)
        view->flow()->advance(i);
    // What the person did on the step, then the browsers that connected since.
    if (setup.act)
        setup.act(view->currentStepView());
    int connection = 0;
    for (const QString &browser : setup.connectedBrowsers) {
        // One ping per browser, each on its own connection id ("1", "2", …). The reply callback
        // discards what the server sends back.
        server->handleMessage(QStringLiteral(R"({"type":"ping","browser":"%1"})").arg(browser).toUtf8(),
                              QString::number(++connection), [](const QString &) {});
    }
    return view;
}

// Gives the focus as Tab does once the picture's window is shown (and active): to
// control, or to the step's main button.
void focusByKeyboard(OnboardingStepView *step, QWidget *control = nullptr)
{
    // With no control given, the step's main control gets the focus.
    QWidget *target = control ? control : step->mainControl();
    // The target is the context object, so the call is dropped if the target is deleted first.
    QTimer::singleShot(0, target, [target] {
        QApplication::setActiveWindow(target->window());
        // Clearing first makes setFocus a real focus change even when the target already held the
        // focus, so it arrives with TabFocusReason.
        target->clearFocus();
        target->setFocus(Qt::TabFocusReason);
    });
}

} // namespace

void addOnboardingScreens(ScreenList &screens)
{
    const QSize window(OnboardingContainerView::kMinimumWidth, OnboardingContainerView::kMinimumHeight);
    // setup is copied into the factory, which runs after this lambda has returned.
    const auto flow = [&screens](const QString &name, const FlowSetup &setup, QSize size) {
        screens.add(
            QStringLiteral("onboarding/") + name, [setup](ScreenContext &context) { return flowAt(context, setup); },
            size, 0);
    };
    // Positional: step 0, no browsers, no action, no sign-in error.
    flow(QStringLiteral("0-welcome"), {0, {}, {}}, window);
    flow(QStringLiteral("1-focus-flame"), {1, {}, {}}, window);
    flow(QStringLiteral("1-focus-flame-deep3"),
         {1,
          {},
          [](OnboardingStepView *step) { static_cast<OnboardingFocusFlameStep *>(step)->cycle()->selectLevel(4); }},
         window);
    flow(QStringLiteral("2-feature-showcase"), {2, {}, {}}, window);
    flow(QStringLiteral("2-feature-showcase-tab-focus"),
         {2,
          {},
          [](OnboardingStepView *step) {
              // The cast requires step 2 to be the feature showcase. tabs()[1] is its second tab.
              focusByKeyboard(step, static_cast<OnboardingFeatureShowcaseStep *>(step)->tabs()[1]);
          }},
         window);
    // Taller than the smallest window: there it scrolls; at the window's first size all of it shows.
    flow(QStringLiteral("2-feature-showcase-1000x680"), {2, {}, {}}, QSize(1000, 680));
    flow(QStringLiteral("3-sign-in"), {3, {}, {}}, window);
    // The keyboard's focus on the sign-in button: its ring inside the white.
    flow(QStringLiteral("3-sign-in-keyboard-focus"), {3, {}, [](OnboardingStepView *step) { focusByKeyboard(step); }},
         window);
    flow(QStringLiteral("3-sign-in-error"),
         {3,
          {},
          {},
          QStringLiteral("Failed to start Google sign in: The network connection was lost before the sign-in page "
                         "could open, and the browser reported that the address could not be reached at all.")},
         window);
    flow(QStringLiteral("4-location"), {4, {}, {}}, window);
    flow(QStringLiteral("4-location-denied"),
         {4, {}, [](OnboardingStepView *step) { static_cast<OnboardingLocationStep *>(step)->model()->pressButton(); }},
         window);
    flow(QStringLiteral("5-browser-extension"), {5, {}, {}}, window);
    flow(QStringLiteral("5-browser-extension-waiting"),
         {5,
          {},
          [](OnboardingStepView *step) {
              // appear then openExtensionStore leaves the step waiting for a browser. No ping
              // follows, because connectedBrowsers is empty.
              BrowserExtensionStepModel *model = static_cast<OnboardingBrowserExtensionStep *>(step)->model();
              model->appear();
              model->openExtensionStore();
          }},
         window);
    flow(QStringLiteral("5-browser-extension-connected"),
         {5,
          {QStringLiteral("Chrome")},
          [](OnboardingStepView *step) {
              // Same actions as the waiting screen. The single ping then arrives after them,
              // moving the step on from waiting.
              BrowserExtensionStepModel *model = static_cast<OnboardingBrowserExtensionStep *>(step)->model();
              model->appear();
              model->openExtensionStore();
          }},
         window);
    flow(QStringLiteral("6-complete"), {6, {}, {}}, window);

    screens.add(
        QStringLiteral("onboarding/mock-popover"),
        [](ScreenContext &) { return new MockMenuBarPreview(FocusLevel::deep2); }, {}, 48);
    screens.add(
        QStringLiteral("onboarding/mock-dashboard"), [](ScreenContext &) { return new MockDashboardPreview; }, {}, 48);
    screens.add(
        QStringLiteral("onboarding/mock-analytics"), [](ScreenContext &) { return new MockAnalyticsPreview; }, {}, 48);
    screens.add(
        QStringLiteral("onboarding/mock-insights"), [](ScreenContext &) { return new MockInsightsPreview; }, {}, 48);
}

} // namespace tamlo::screenshots
