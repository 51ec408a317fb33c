// The first-run flags: read once when the manager is made, written on every
// assignment.
#include "ui/onboarding/OnboardingManager.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tamlo;

namespace {

using Getter = bool (OnboardingManager::*)() const;
using Setter = void (OnboardingManager::*)(bool);
using Signal = void (OnboardingManager::*)();

// One flag's stored key, getter, setter and change signal as member pointers, so a single loop
// checks the three flags alike; the key refers to the manager's static constant.
struct Flag
{
    const QString &key;
    Getter get;
    Setter set;
    Signal changed;
};

const Flag kFlags[] = {
    {OnboardingManager::kHasCompletedOnboardingKey, &OnboardingManager::hasCompletedOnboarding,
     &OnboardingManager::setHasCompletedOnboarding, &OnboardingManager::hasCompletedOnboardingChanged},
    {OnboardingManager::kHasViewedInsightsKey, &OnboardingManager::hasViewedInsights,
     &OnboardingManager::setHasViewedInsights, &OnboardingManager::hasViewedInsightsChanged},
    {OnboardingManager::kIsChecklistDismissedKey, &OnboardingManager::isChecklistDismissed,
     &OnboardingManager::setChecklistDismissed, &OnboardingManager::isChecklistDismissedChanged},
};

} // namespace

TEST(OnboardingFlags, KeepTheirKeys)
{
    // The stored keys are fixed: under a new key, values already saved would not be read.
    EXPECT_EQ(OnboardingManager::kHasCompletedOnboardingKey, QStringLiteral("onboarding_completed_v2"));
    EXPECT_EQ(OnboardingManager::kHasViewedInsightsKey, QStringLiteral("checklist_has_viewed_insights"));
    EXPECT_EQ(OnboardingManager::kIsChecklistDismissedKey, QStringLiteral("checklist_dismissed_v2"));
}

TEST(OnboardingFlags, AreReadOnceAndWrittenOnEveryAssignment)
{
    for (const Flag &flag : kFlags) {
        // Fresh in-memory storage for each flag, so no flag sees another's writes.
        UserDefaults defaults(makeMemoryDefaultsStorage());
        {
            // Scoped so this manager is gone before the value is written.
            const OnboardingManager fresh(defaults);
            EXPECT_FALSE((fresh.*flag.get)()) << flag.key.toStdString();
            EXPECT_FALSE(defaults.contains(flag.key)) << "made without writing";
        }

        // Written before the manager is made, so its constructor reads true.
        defaults.setBool(flag.key, true);
        OnboardingManager manager(defaults);
        EXPECT_TRUE((manager.*flag.get)());
        // Another writer's change after creation is not read.
        defaults.setBool(flag.key, false);
        EXPECT_TRUE((manager.*flag.get)());

        // Listens only to this flag's own signal.
        QSignalSpy changed(&manager, flag.changed);
        (manager.*flag.set)(true);
        EXPECT_TRUE(defaults.boolValue(flag.key)) << "an unchanged value is written too";
        // The signal fires once even though the value did not change.
        EXPECT_EQ(changed.count(), 1);
        // The other flags are left alone.
        for (const Flag &other : kFlags) {
            // Compared by address to skip the flag under check.
            if (&other != &flag) {
                EXPECT_FALSE(defaults.contains(other.key)) << other.key.toStdString();
            }
        }
    }
}
