#pragma once

#include <QObject>

#include <functional>
#include <optional>

namespace tamlo {

// The steps of the first-run flow, in the order they are shown.
enum class OnboardingStep {
    welcome = 0,
    focusFlame = 1,
    featureShowcase = 2,
    signIn = 3,
    location = 4,
    browserExtension = 5,
    completion = 6,
};

inline constexpr int kOnboardingStepCount = 7;

// The number of steps: all of them, or without the sign-in step in local mode
// (nothing to sign in to).
int onboardingStepCount(bool withSignIn);

// The step an index shows, with or without the sign-in step; nothing for an index
// that no step handles.
std::optional<OnboardingStep> onboardingStep(int index, bool withSignIn = true);

// A progress dot is lit for every step reached so far, the current one included.
bool isProgressDotLit(int dotIndex, int currentStep);

// Where the first-run flow stands: the index of the step on screen, moved forward
// one step at a time and never back, and the finish that marks onboarding complete.
//
// Steps move the flow on from callbacks that may come late (a permission answer, a
// pause after a result, a browser that connects); an advance therefore names the
// step that asks for it and is taken only while that step is on screen. A late
// call from a step already left does nothing, so no step is ever skipped.
// Main thread only.
class OnboardingFlow : public QObject
{
    Q_OBJECT
public:
    explicit OnboardingFlow(std::function<void()> finish, int totalSteps = kOnboardingStepCount,
                            QObject *parent = nullptr);

    int currentStep() const { return m_currentStep; }
    int totalSteps() const { return m_totalSteps; }

    // Moves on by one step when from is the step on screen; true when it moved.
    bool advance(int from);

    // Marks onboarding complete; the step index stays as it is.
    void finishOnboarding();

signals:
    void currentStepChanged(int step);

private:
    std::function<void()> m_finish;
    int m_totalSteps;
    int m_currentStep = 0;
};

} // namespace tamlo
