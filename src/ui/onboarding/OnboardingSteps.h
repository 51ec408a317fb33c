#pragma once

#include "ui/onboarding/OnboardingStepModels.h"
#include "ui/onboarding/OnboardingStepView.h"

#include <QList>

#include <functional>

namespace tamlo {

class ActivitySpinner;
class DashFlameVisualization;
class GoogleSignInButton;
class MockMenuBarPreview;
class OnboardingButton;
class OnboardingSkipButton;
class Scheduler;
class TextLabel;

// Step 0: the greeting and one "Continue".
class OnboardingWelcomeStep : public OnboardingStepView
{
    Q_OBJECT
public:
    explicit OnboardingWelcomeStep(std::function<void()> onContinue, QWidget *parent = nullptr);

    OnboardingButton *continueButton() const { return m_continue; }
    QAbstractButton *mainControl() const override;

private:
    OnboardingButton *m_continue;
};

// Step 1: the flame of each level in turn, with its name, a line about it, a dot
// per level and the popover mock at the same level. The turning stops while the
// keyboard is on a dot, and the dots are plain buttons that show their level: the
// turning changes nothing a screen reader hears of them.
class OnboardingFocusFlameStep : public OnboardingStepView
{
    Q_OBJECT
public:
    OnboardingFocusFlameStep(Scheduler &scheduler, std::function<void()> onContinue, QWidget *parent = nullptr);

    FocusFlameCycle *cycle() const { return m_cycle; }
    DashFlameVisualization *flame() const { return m_flame; }
    MockMenuBarPreview *menuBarPreview() const { return m_preview; }
    TextLabel *levelName() const { return m_levelName; }
    TextLabel *levelDescription() const { return m_levelDescription; }
    const QList<QAbstractButton *> &levelDots() const { return m_dots; }
    // The dot of the level on show is lit.
    bool isLevelDotLit(int index) const;
    OnboardingButton *continueButton() const { return m_continue; }
    QAbstractButton *mainControl() const override;

protected:
    void appear() override;
    void disappear() override;

private:
    void follow();
    void followFocus();

    FocusFlameCycle *m_cycle;
    DashFlameVisualization *m_flame;
    TextLabel *m_levelName;
    TextLabel *m_levelDescription;
    QList<QAbstractButton *> m_dots;
    MockMenuBarPreview *m_preview;
    OnboardingButton *m_continue;
};

// Step 3: sign in with Google; the flow moves on by itself once signed in.
class OnboardingLoginStep : public OnboardingStepView
{
    Q_OBJECT
public:
    OnboardingLoginStep(AuthManagerInterface *authManager, std::function<void()> onContinue, QWidget *parent = nullptr);

    SignInStepModel *model() const { return m_model; }
    GoogleSignInButton *signInButton() const { return m_button; }
    TextLabel *errorLabel() const { return m_error; }
    QAbstractButton *mainControl() const override;

protected:
    void appear() override;
    // A sign-in error is what the button says while it shows.
    void announce() override;

private:
    void follow();

    SignInStepModel *m_model;
    GoogleSignInButton *m_button;
    TextLabel *m_error;
};

// Step 4: asks for the computer's location; shows the answer and moves on.
class OnboardingLocationStep : public OnboardingStepView
{
    Q_OBJECT
public:
    OnboardingLocationStep(LocationStepModel::CaptureServiceLookup captureService, Scheduler &scheduler,
                           std::function<void(bool granted)> onContinue, std::function<void()> onSkip,
                           QWidget *parent = nullptr);

    LocationStepModel *model() const { return m_model; }
    OnboardingButton *mainButton() const { return m_button; }
    OnboardingSkipButton *skipButton() const { return m_skip; }
    QAbstractButton *mainControl() const override;

private:
    void follow();

    LocationStepModel *m_model;
    OnboardingButton *m_button;
    OnboardingSkipButton *m_skip;
};

// Step 5: adds the browser extension and waits for it to connect.
class OnboardingBrowserExtensionStep : public OnboardingStepView
{
    Q_OBJECT
public:
    struct Services
    {
        Scheduler &scheduler;
        UrlOpener *urlOpener = nullptr;
        WebsiteTrackingServer *server = nullptr;
        QString storeUrl;
    };

    OnboardingBrowserExtensionStep(Services services, std::function<void()> onContinue, std::function<void()> onSkip,
                                   QWidget *parent = nullptr);

    BrowserExtensionStepModel *model() const { return m_model; }
    OnboardingButton *mainButton() const { return m_button; }
    OnboardingSkipButton *skipButton() const { return m_skip; }
    QAbstractButton *mainControl() const override;
    // The spinner and the waiting text.
    bool showsWaitingRow() const;

protected:
    void appear() override;

private:
    void follow();

    BrowserExtensionStepModel *m_model;
    ActivitySpinner *m_waitingSpinner;
    TextLabel *m_waitingText;
    OnboardingButton *m_button;
    OnboardingSkipButton *m_skip;
};

// Step 6: what comes next, and "Get Started".
class OnboardingCompleteStep : public OnboardingStepView
{
    Q_OBJECT
public:
    explicit OnboardingCompleteStep(std::function<void()> onFinish, QWidget *parent = nullptr);

    OnboardingButton *finishButton() const { return m_finish; }
    QAbstractButton *mainControl() const override;

private:
    OnboardingButton *m_finish;
};

} // namespace tamlo
