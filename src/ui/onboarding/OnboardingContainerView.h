#pragma once

#include "ui/onboarding/OnboardingStepModels.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace tamlo {

class AuthManagerInterface;
class OnboardingFlow;
class OnboardingStepView;
class Scheduler;
class TweenValue;
class UrlOpener;
class WebsiteTrackingServer;

// The bundle key of the extension's store page (a build setting, see cmake/).
inline constexpr auto kExtensionStoreUrlKey = "EXTENSION_STORE_URL";

// What the steps use of the program: time, the browser, the sign-in, the extension
// server's connected browsers, the place pipeline's permission request (looked up
// when it is asked, as the pipeline is built after the window opens) and the
// address of the extension's store page.
struct OnboardingServices
{
    Scheduler &scheduler;
    UrlOpener *urlOpener = nullptr;
    AuthManagerInterface *authManager = nullptr;
    WebsiteTrackingServer *extensionServer = nullptr;
    LocationStepModel::CaptureServiceLookup locationCaptureService;
    QString extensionStoreUrl;
};

// The row of progress dots: one per step, lit up to the current one; a newly lit
// dot fades to the accent colour. Screen readers hear "Step n of m".
class OnboardingProgressDots : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingProgressDots(int count, QWidget *parent = nullptr);

    int count() const { return m_count; }
    int current() const { return m_current; }
    void setCurrent(int current);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    int m_current = 0;
    int m_previous = 0;
    TweenValue *m_fade;
};

// The first-run flow: the progress dots over one step at a time, in a scroll area
// that fills the rest. It starts at the welcome step and moves forward only; the
// completion step's "Get Started" calls finish, which marks onboarding complete. In
// local mode (the auth manager has no account service) the sign-in step is left out.
// Each step, as it comes, puts the focus on its main button.
class OnboardingContainerView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 800;
    static constexpr int kMinimumHeight = 500;

    OnboardingContainerView(OnboardingServices services, std::function<void()> finish, QWidget *parent = nullptr);
    ~OnboardingContainerView() override;

    OnboardingFlow *flow() const { return m_flow; }
    OnboardingStepView *currentStepView() const;
    OnboardingProgressDots *progressDots() const { return m_dots; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showStep();
    OnboardingStepView *makeStep(int index);

    OnboardingServices m_services;
    bool m_withSignIn;
    OnboardingFlow *m_flow;
    OnboardingProgressDots *m_dots;
    QScrollArea *m_scroll;
    bool m_showingStep = false;
    int m_shownStep = -1;
};

} // namespace tamlo
