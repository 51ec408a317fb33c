/*
 * Maps step indexes to steps and keeps the position of the first-run flow. Without the sign-in
 * step the count drops to 6, and each index from 3 up is shifted by one, so index 3 gives location
 * and index 5 gives completion. advance moves forward only when its caller is the step currently
 * on screen.
 */
#include "ui/onboarding/OnboardingFlow.h"

namespace tamlo {

int onboardingStepCount(bool withSignIn)
{
    return withSignIn ? kOnboardingStepCount : kOnboardingStepCount - 1;
}

std::optional<OnboardingStep> onboardingStep(int index, bool withSignIn)
{
    if (index < 0 || index >= onboardingStepCount(withSignIn))
        return std::nullopt;
    if (!withSignIn && index >= int(OnboardingStep::signIn))
        ++index;
    return OnboardingStep(index);
}

bool isProgressDotLit(int dotIndex, int currentStep)
{
    return dotIndex <= currentStep;
}

OnboardingFlow::OnboardingFlow(std::function<void()> finish, int totalSteps, QObject *parent)
    : QObject(parent)
    , m_finish(std::move(finish))
    , m_totalSteps(totalSteps)
{}

bool OnboardingFlow::advance(int from)
{
    // A call that names any other step is a late callback and does nothing.
    if (from != m_currentStep)
        return false;
    ++m_currentStep;
    emit currentStepChanged(m_currentStep);
    return true;
}

void OnboardingFlow::finishOnboarding()
{
    // With no finish callback set, this does nothing.
    if (m_finish)
        m_finish();
}

} // namespace tamlo

#include "moc_OnboardingFlow.cpp"
