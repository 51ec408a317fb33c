#pragma once

#include <QObject>
#include <QString>

namespace tamlo {

class UserDefaults;

// The three first-run flags: whether the first-run flow was finished, and the two
// flags of the main window's getting-started checklist. Each is read once, when the
// manager is made, and written on every assignment (also one that does not change
// it); the in-memory value is the one the program goes by. Main thread only.
class OnboardingManager final : public QObject
{
    Q_OBJECT
public:
    static const QString kHasCompletedOnboardingKey; // "onboarding_completed_v2"
    static const QString kHasViewedInsightsKey;      // "checklist_has_viewed_insights"
    static const QString kIsChecklistDismissedKey;   // "checklist_dismissed_v2"

    // defaults must outlive the manager.
    explicit OnboardingManager(UserDefaults &defaults, QObject *parent = nullptr);

    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    void setHasCompletedOnboarding(bool value);

    bool hasViewedInsights() const { return m_hasViewedInsights; }
    void setHasViewedInsights(bool value);

    bool isChecklistDismissed() const { return m_isChecklistDismissed; }
    void setChecklistDismissed(bool value);

signals:
    void hasCompletedOnboardingChanged();
    void hasViewedInsightsChanged();
    void isChecklistDismissedChanged();

private:
    UserDefaults &m_defaults;
    bool m_hasCompletedOnboarding;
    bool m_hasViewedInsights;
    bool m_isChecklistDismissed;
};

} // namespace tamlo
