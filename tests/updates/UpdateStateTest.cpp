/*
 * Tests UpdateStatus values and UpdateNotificationManager, which holds the update state shown to
 * the person. The manager restores that state from UserDefaults when it is built, changes it on
 * checks and on updater reports, and writes it back. The fixture runs each manager on a fake clock
 * and a manually advanced scheduler, with in-memory defaults and a fake updater that counts checks
 * and installs. Updater reports and banner dismissals take effect only after the event loop runs,
 * so tests call settle before checking state.
 */
#include "updates/UpdateNotificationManager.h"
#include "updates/UpdateStatus.h"

#include "platform/UserDefaults.h"

#include "FakeClock.h"
#include "FakeUpdaterController.h"
#include "ManualScheduler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace tamlo;
using namespace tamlo::test;

namespace {

// --- UpdateStatus -------------------------------------------------------------------

TEST(UpdateStatusTest, DisplayTexts)
{
    // Each case pairs a status with the exact text it must display.
    const std::pair<UpdateStatus, const char *> cases[] = {
        {UpdateStatus::updateAvailable(QStringLiteral("1.4.2")), "Update available: 1.4.2"},
        {UpdateStatus::error(QStringLiteral("The update check timed out.")), "Error: The update check timed out."},
        {UpdateStatus::unknown(), "Unknown"},
        {UpdateStatus::checking(), "Checking..."},
        {UpdateStatus::upToDate(), "Up to date"},
    };
    for (const auto &[status, text] : cases)
        EXPECT_EQ(status.displayText(), QString::fromUtf8(text));
}

TEST(UpdateStatusTest, EqualOnlyForTheSameCaseAndText)
{
    EXPECT_EQ(UpdateStatus::upToDate(), UpdateStatus::upToDate());
    // A default-constructed status equals unknown.
    EXPECT_EQ(UpdateStatus(), UpdateStatus::unknown());
    EXPECT_NE(UpdateStatus::error(QStringLiteral("a")), UpdateStatus::error(QStringLiteral("b")));
    EXPECT_EQ(UpdateStatus::error(QStringLiteral("a")), UpdateStatus::error(QStringLiteral("a")));
    EXPECT_NE(UpdateStatus::updateAvailable(QStringLiteral("2.1")),
              UpdateStatus::updateAvailable(QStringLiteral("2.2")));
    // The same text in another case is another status.
    EXPECT_NE(UpdateStatus::updateAvailable(QStringLiteral("x")), UpdateStatus::error(QStringLiteral("x")));
    EXPECT_NE(UpdateStatus::checking(), UpdateStatus::upToDate());
    EXPECT_EQ(UpdateStatus::updateAvailable(QStringLiteral("2.1")).availableVersion(), QStringLiteral("2.1"));
    // Only an updateAvailable status carries a version. An error whose text looks like a version
    // still has none.
    EXPECT_EQ(UpdateStatus::error(QStringLiteral("2.1")).availableVersion(), std::nullopt);
}

// --- UpdateNotificationManager ------------------------------------------------------

class UpdateStateTest : public ::testing::Test
{
protected:
    // The running version defaults to 2.0. Stored versions that are not newer than it are retired
    // when the manager is built.
    std::unique_ptr<UpdateNotificationManager> make(const QString &running = QStringLiteral("2.0"))
    {
        auto manager = std::make_unique<UpdateNotificationManager>(
            UpdateNotificationManager::Services{defaults, clock, scheduler}, running);
        manager->setUpdaterController(&updater);
        return manager;
    }

    // The reports land in a later turn of the main loop.
    static void settle() { QCoreApplication::processEvents(); }

    // The scheduler is built from the clock, so the clock must be declared first, since members
    // are initialised in declaration order.
    FakeClock clock;
    ManualScheduler scheduler{clock};
    UserDefaults defaults{makeMemoryDefaultsStorage()};
    FakeUpdaterController updater;
};

TEST_F(UpdateStateTest, RestoresTheStoredState)
{
    // The stored check date is one day back, so it cannot be mistaken for a date set during the
    // test.
    const QDateTime checked = clock.now().addDays(-1);
    struct Case
    {
        const char *name;
        // An empty optional means the key is not stored at all.
        std::optional<QVariant> flag;
        std::optional<QVariant> version;
        std::optional<QVariant> date;
        UpdateStatus status;
        bool available;
        std::optional<QString> pending;
        // keysKept says whether the stored version key survives construction.
        bool keysKept;
        std::optional<QDateTime> lastCheck;
    };
    // A flag without a version makes an update available and visible but gives no pending version.
    // A version without a flag is kept but not offered. Versions that are not newer than 2.0, or
    // that cannot be read as a version, are removed.
    const Case cases[] = {
        {"nothing stored", {}, {}, {}, UpdateStatus::unknown(), false, {}, true, {}},
        {"a newer version", true, QStringLiteral("2.1"), checked, UpdateStatus::updateAvailable(QStringLiteral("2.1")),
         true, QStringLiteral("2.1"), true, checked},
        {"flag without version", true, {}, {}, UpdateStatus::unknown(), true, {}, true, {}},
        {"version without flag", false, QStringLiteral("2.1"), {}, UpdateStatus::unknown(), false, {}, true, {}},
        // Installed since it was found: both keys go, no banner.
        {"the running version", true, QStringLiteral("2.0"), {}, UpdateStatus::unknown(), false, {}, false, {}},
        {"an older version", true, QStringLiteral("1.9.9"), {}, UpdateStatus::unknown(), false, {}, false, {}},
        {"not a version", true, QStringLiteral("soon"), {}, UpdateStatus::unknown(), false, {}, false, {}},
        {"a check date that is text",
         {},
         {},
         QStringLiteral("yesterday"),
         UpdateStatus::unknown(),
         false,
         {},
         true,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All keys are cleared so that each case starts from empty defaults.
        for (const QString &key : defaults.allKeys())
            defaults.removeObject(key);
        if (c.flag)
            defaults.setBool(UpdateNotificationManager::kHasUpdateKey, c.flag->toBool());
        if (c.version)
            defaults.setString(UpdateNotificationManager::kAvailableVersionKey, c.version->toString());
        // The date is stored either as a real date or as text. The text form must be ignored,
        // which leaves the last check date empty.
        if (c.date && c.date->typeId() == QMetaType::QDateTime)
            defaults.setDate(UpdateNotificationManager::kLastCheckDateKey, c.date->toDateTime());
        else if (c.date)
            defaults.setString(UpdateNotificationManager::kLastCheckDateKey, c.date->toString());

        const auto manager = make();
        EXPECT_EQ(manager->updateStatus(), c.status);
        EXPECT_EQ(manager->hasAvailableUpdate(), c.available);
        EXPECT_EQ(manager->pendingUpdateVersion(), c.pending);
        EXPECT_EQ(manager->lastCheckDate(), c.lastCheck);
        EXPECT_FALSE(manager->isCheckingForUpdates());
        EXPECT_FALSE(manager->bannerDismissedThisSession());
        EXPECT_EQ(manager->isBannerVisible(), c.available);
        // The version key remains only when one was stored and the case keeps it.
        EXPECT_EQ(defaults.contains(UpdateNotificationManager::kAvailableVersionKey), c.version && c.keysKept);
    }
}

TEST_F(UpdateStateTest, ACheckRunsOnceAndEndsWithTheOutcome)
{
    const auto manager = make();
    manager->checkForUpdates();
    manager->checkForUpdates(); // a second press while checking does nothing
    // Two presses during a check reach the updater only once.
    EXPECT_EQ(updater.checks, 1);
    EXPECT_TRUE(manager->isCheckingForUpdates());
    EXPECT_EQ(manager->updateStatus(), UpdateStatus::checking());

    // Advancing the clock makes the recorded check date the time of the answer rather than the
    // time the check started.
    clock.advance(1);
    manager->updaterDidFindUpdate(QStringLiteral("2.1"));
    EXPECT_EQ(manager->updateStatus(), UpdateStatus::checking()); // not inside the updater's call
    settle();
    EXPECT_EQ(manager->updateStatus(), UpdateStatus::updateAvailable(QStringLiteral("2.1")));
    EXPECT_FALSE(manager->isCheckingForUpdates());
    EXPECT_TRUE(manager->hasAvailableUpdate());
    EXPECT_EQ(manager->pendingUpdateVersion(), QStringLiteral("2.1"));
    EXPECT_EQ(manager->lastCheckDate(), clock.now());
    EXPECT_TRUE(defaults.boolValue(UpdateNotificationManager::kHasUpdateKey));
    EXPECT_EQ(defaults.string(UpdateNotificationManager::kAvailableVersionKey), QStringLiteral("2.1"));
    // The outcome is stored in all three keys, and the date is the time of the answer.
    EXPECT_EQ(defaults.date(UpdateNotificationManager::kLastCheckDateKey), clock.now());

    // The 3-second reset finds the flag cleared already; a new check may start.
    scheduler.advance(3);
    // Once the checking flag has been cleared, a new press does reach the updater.
    manager->checkForUpdates();
    EXPECT_EQ(updater.checks, 2);
}

TEST_F(UpdateStateTest, TheFlagClearsAfterThreeSecondsAndALateAnswerStillCounts)
{
    const auto manager = make();
    manager->checkForUpdates();
    // Advancing 2.9 s and then 0.1 s shows that the flag clears at exactly 3 s.
    scheduler.advance(2.9);
    EXPECT_TRUE(manager->isCheckingForUpdates());
    scheduler.advance(0.1);
    EXPECT_FALSE(manager->isCheckingForUpdates());
    EXPECT_EQ(manager->updateStatus(), UpdateStatus::checking()); // the status waits for the answer

    // The answer arrives after the flag has cleared and is still recorded, with the status and
    // date it sets.
    manager->updaterDidAbort(QStringLiteral("The update check timed out."));
    settle();
    EXPECT_EQ(manager->updateStatus(), UpdateStatus::error(QStringLiteral("The update check timed out.")));
    EXPECT_EQ(manager->lastCheckDate(), clock.now());
}

TEST_F(UpdateStateTest, NoUpdateRetiresAFoundOne)
{
    // A stored 2.1, newer than the running 2.0, gives a visible banner when the manager starts.
    defaults.setBool(UpdateNotificationManager::kHasUpdateKey, true);
    defaults.setString(UpdateNotificationManager::kAvailableVersionKey, QStringLiteral("2.1"));
    const auto manager = make();
    ASSERT_TRUE(manager->isBannerVisible());

    // From the updater's own schedule: no "checking" on the way.
    manager->updaterDidNotFindUpdate();
    settle();
    EXPECT_EQ(manager->updateStatus(), UpdateStatus::upToDate());
    EXPECT_FALSE(manager->hasAvailableUpdate());
    EXPECT_FALSE(manager->isBannerVisible());
    EXPECT_EQ(manager->pendingUpdateVersion(), std::nullopt);
    EXPECT_FALSE(defaults.contains(UpdateNotificationManager::kHasUpdateKey));
    EXPECT_FALSE(defaults.contains(UpdateNotificationManager::kAvailableVersionKey));
    // Both update keys are removed, and the check date is still stored.
    EXPECT_EQ(defaults.date(UpdateNotificationManager::kLastCheckDateKey), clock.now());
}

TEST_F(UpdateStateTest, AFailedCheckKeepsTheFoundUpdate)
{
    const auto manager = make();
    // Both reports are queued in the same turn. The abort is applied last and sets an error
    // status, but the found update and its stored version remain.
    manager->updaterDidFindUpdate(QStringLiteral("2.1"));
    manager->updaterDidAbort(QStringLiteral("The update's signature is not valid."));
    settle();
    EXPECT_EQ(manager->updateStatus(), UpdateStatus::error(QStringLiteral("The update's signature is not valid.")));
    EXPECT_TRUE(manager->hasAvailableUpdate());
    EXPECT_EQ(defaults.string(UpdateNotificationManager::kAvailableVersionKey), QStringLiteral("2.1"));
}

// After the updater refused the found update, the banners no longer offer "Restart
// to update" for it; they say what happened, and the stored offer is gone.
TEST_F(UpdateStateTest, ARefusedUpdateIsNoLongerOfferedAndTheBannerSaysWhy)
{
    const auto manager = make();
    manager->updaterDidFindUpdate(QStringLiteral("2.1"));
    settle();
    // The banner is dismissed before the refusal, yet it is visible again afterwards because the
    // refusal is news.
    manager->dismissBanner();
    manager->updaterDidRefuseUpdate(QStringLiteral("2.1"), QStringLiteral("The update's signature is not valid."));
    settle();
    EXPECT_FALSE(manager->hasAvailableUpdate());
    EXPECT_FALSE(defaults.contains(UpdateNotificationManager::kAvailableVersionKey));
    EXPECT_EQ(manager->refusedUpdate(),
              (UpdateRefusal{QStringLiteral("2.1"), QStringLiteral("The update's signature is not valid.")}));
    EXPECT_TRUE(manager->isBannerVisible()) << "news the person has not seen";
    // A new manager reading the same defaults finds no stored offer to restore.
    EXPECT_FALSE(make()->hasAvailableUpdate()) << "not offered at the next start either";

    // Progress replaces the news while an update comes in; a newer found one clears the refusal.
    manager->updaterProgress({UpdateProgress::Step::downloading, QStringLiteral("2.2"), 10, 100});
    settle();
    EXPECT_EQ(manager->installProgress()->received, 10);
    EXPECT_FALSE(manager->refusedUpdate());
    // An abort clears the progress, and nothing is left for the banner to show.
    manager->updaterDidAbort(QStringLiteral("The download of the update stopped."));
    settle();
    EXPECT_FALSE(manager->installProgress());
    EXPECT_FALSE(manager->hasBannerNews());
}

TEST_F(UpdateStateTest, TheBannerClosesForTheRunUntilTheNextFoundUpdate)
{
    const auto manager = make();
    // Counts every change of the dismissed flag, through the signal it emits.
    int dismissedSignals = 0;
    QObject::connect(manager.get(), &UpdateNotificationManager::bannerDismissedThisSessionChanged, manager.get(),
                     [&] { ++dismissedSignals; });
    manager->updaterDidFindUpdate(QStringLiteral("2.1"));
    settle();
    ASSERT_TRUE(manager->isBannerVisible());

    manager->dismissBanner();
    EXPECT_TRUE(manager->isBannerVisible()); // queued
    settle();
    EXPECT_FALSE(manager->isBannerVisible());
    EXPECT_TRUE(manager->hasAvailableUpdate());
    // The dismissal is not stored under that key, so it does not outlast the run.
    EXPECT_FALSE(defaults.contains(QStringLiteral("bannerDismissedThisSession")));

    // A newly found update clears the dismissal, so the banner shows again.
    manager->updaterDidFindUpdate(QStringLiteral("2.2"));
    settle();
    EXPECT_TRUE(manager->isBannerVisible());
    EXPECT_GE(dismissedSignals, 3);

    // A new start shows it again while the stored flag is set.
    manager->dismissBanner();
    settle();
    // A new manager restores the stored found update and starts undismissed, so the banner shows
    // even though it was dismissed in this run.
    EXPECT_TRUE(make()->isBannerVisible());
}

TEST_F(UpdateStateTest, InstallGoesToTheUpdaterWithoutTouchingTheState)
{
    const auto manager = make();
    manager->updaterDidFindUpdate(QStringLiteral("2.1"));
    settle();
    const UpdateStatus before = manager->updateStatus();
    // Installing is handed to the updater once and leaves the status unchanged.
    manager->installUpdate();
    EXPECT_EQ(updater.installs, 1);
    EXPECT_EQ(manager->updateStatus(), before);
    EXPECT_TRUE(manager->canInstallUpdates());

    // Whether updates can be installed, and the reason when they cannot, both come from the
    // updater controller.
    updater.canInstall = false;
    EXPECT_FALSE(manager->canInstallUpdates());
    EXPECT_EQ(manager->installUnavailableReason(), updater.unavailableReason);

    // With no updater set, install and check presses still run without one, and installing counts
    // as unavailable.
    manager->setUpdaterController(nullptr);
    manager->installUpdate();
    manager->checkForUpdates(); // without an updater the flag still clears after 3 s
    scheduler.advance(3);
    EXPECT_FALSE(manager->isCheckingForUpdates());
    EXPECT_FALSE(manager->canInstallUpdates());
}

} // namespace
