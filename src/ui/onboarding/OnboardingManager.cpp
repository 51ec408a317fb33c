/*
 * Keeps the three first-run flags in memory and in user defaults. The constructor reads each flag
 * once. Each setter sets the field, writes it to defaults and emits its signal, even when the
 * value is unchanged.
 */
#include "ui/onboarding/OnboardingManager.h"

#include "platform/UserDefaults.h"

namespace tamlo {

// The stored key names. Renaming one leaves the value saved under the old name unread, so that
// flag starts again from what boolValue gives for an absent key.
const QString OnboardingManager::kHasCompletedOnboardingKey = QStringLiteral("onboarding_completed_v2");
const QString OnboardingManager::kHasViewedInsightsKey = QStringLiteral("checklist_has_viewed_insights");
const QString OnboardingManager::kIsChecklistDismissedKey = QStringLiteral("checklist_dismissed_v2");

OnboardingManager::OnboardingManager(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_hasCompletedOnboarding(defaults.boolValue(kHasCompletedOnboardingKey))
    , m_hasViewedInsights(defaults.boolValue(kHasViewedInsightsKey))
    , m_isChecklistDismissed(defaults.boolValue(kIsChecklistDismissedKey))
{}

void OnboardingManager::setHasCompletedOnboarding(bool value)
{
    m_hasCompletedOnboarding = value;
    m_defaults.setBool(kHasCompletedOnboardingKey, value);
    emit hasCompletedOnboardingChanged();
}

void OnboardingManager::setHasViewedInsights(bool value)
{
    m_hasViewedInsights = value;
    m_defaults.setBool(kHasViewedInsightsKey, value);
    emit hasViewedInsightsChanged();
}

void OnboardingManager::setChecklistDismissed(bool value)
{
    m_isChecklistDismissed = value;
    m_defaults.setBool(kIsChecklistDismissedKey, value);
    emit isChecklistDismissedChanged();
}

} // namespace tamlo

#include "moc_OnboardingManager.cpp"
