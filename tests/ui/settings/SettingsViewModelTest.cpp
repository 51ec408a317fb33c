// The settings screen's view model: the About rows against the real update state,
// launch at login against a temporary autostart folder, the export and deletion
// flows, the analytics switch and the place cache.
#include "ui/settings/SettingsViewModel.h"

#include "analytics/AnalyticsService.h"
#include "platform/BundleInfo.h"
#include "platform/Locations.h"
#include "platform/linux/XdgDesktopIntegration.h"
#include "updates/UpdateNotificationManager.h"

#include "FakeAuthManager.h"
#include "FakeClock.h"
#include "FakeFileRevealer.h"
#include "FakeLocationCategorizationManager.h"
#include "FakeUpdaterController.h"
#include "ManualScheduler.h"
#include "ScopedTimeZone.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTimeZone>

#include <memory>
#include <vector>

using namespace tamlo;
using namespace tamlo::settings;
using namespace tamlo::test;

namespace {

// The loop makes several passes because a result delivered on one turn can post further work. The
// tests call this after a completion fires to see effects that arrive "on a later turn".
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Members are destroyed in reverse order of declaration, so model, declared last, goes first,
// before the clock, defaults, fakes and vectors it was handed.
class SettingsViewModelTest : public ::testing::Test
{
protected:
    SettingsViewModelTest()
    {
        // The clock is fixed, so "Last checked" texts are computed from this moment and from later
        // clock.advance calls.
        clock.set(QDateTime(QDate(2026, 3, 2), QTime(9, 30), QTimeZone::utc()));
        // With no extra keys the bundle has no analytics key, so analytics made from it stays
        // unconfigured.
        writeBundle({});
        // The manager is given "2.4.1" as the running version, the same as the bundle's version.
        updates = std::make_unique<UpdateNotificationManager>(
            UpdateNotificationManager::Services{env.defaults(), clock, scheduler}, QStringLiteral("2.4.1"));
        // The fake updater counts checks and installs. The view model reaches it only through this
        // manager.
        updates->setUpdaterController(&updater);
        auth.setAuthenticated(true);
        auth.setCurrentUserEmail(QStringLiteral("jane.doe@example.com"));
    }

    // Version 2.4.1 build 57; with a key the analytics are configured (nothing is
    // sent: the scheduler is manual and fewer than twenty events wait).
    void writeBundle(const QJsonObject &extra)
    {
        QJsonObject info{{"CFBundleShortVersionString", "2.4.1"}, {"CFBundleVersion", "57"}};
        // Extra keys are inserted over the base object, so an extra key with the same name
        // replaces the base value.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            info.insert(it.key(), it.value());
        const QString folder = env.root() + "/bundle";
        QDir().mkpath(folder);
        QFile file(folder + "/Info.json");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(info).toJson());
        file.close();
        // The bundle object is replaced on each call. make() passes *bundle at construction, so
        // tests that rewrite the bundle call make() again afterwards.
        bundle = std::make_unique<BundleInfo>(folder);
    }

    void makeAnalytics(bool withKey)
    {
        if (withKey)
            writeBundle({{"POSTHOG_API_KEY", "phc_TestKey0123456789"}, {"POSTHOG_HOST", "http://127.0.0.1:9"}});
        analytics = std::make_unique<AnalyticsService>(
            AnalyticsService::Services{network, clock, scheduler, env.defaults(), *bundle});
        analytics->configure();
    }

    SettingsViewModel &make()
    {
        // Resetting first destroys the old model before the new one is built. A plain assignment
        // would construct the new model while the old one, and its connection to changes, still
        // existed.
        model.reset();
        model = std::make_unique<SettingsViewModel>(SettingsViewModel::Services{
            clock,
            env.defaults(),
            *bundle,
            desktop,
            revealer,
            updates.get(),
            &auth,
            analytics.get(),
            [this]() -> LocationCategorizationManagerInterface * { return hasPlaces ? &places : nullptr; },
            [this](QObject *, AccountDeletionManager::DeletionCompletion done) {
                // Completions are stored, not called. Each test decides when a request ends and
                // with what result.
                deletions.push_back(std::move(done));
            },
            [this](QObject *, AccountDeletionManager::ExportCompletion done) { exports.push_back(std::move(done)); },
            [this] { ++quits; },
            [this](QObject *, AccountDeletionManager::ExportCompletion done) {
                // Local exports go to their own vector, so a test can tell which export path ran.
                localExports.push_back(std::move(done));
            },
        });
        // The model is both sender and context, so this counter's connection ends when the model
        // is destroyed.
        QObject::connect(model.get(), &SettingsViewModel::changed, model.get(), [this] { ++changes; });
        return *model;
    }

    TestEnvironment env;
    FakeClock clock;
    ManualScheduler scheduler{clock};
    FakeUpdaterController updater;
    std::unique_ptr<UpdateNotificationManager> updates;
    FakeAuthManager auth;
    FakeFileRevealer revealer;
    XdgDesktopIntegration desktop{Locations::current(), "com.quellhaven.tamlo", "Tamlo", "/usr/bin/tamlo"};
    std::unique_ptr<BundleInfo> bundle;
    QNetworkAccessManager network;
    std::unique_ptr<AnalyticsService> analytics;
    FakeLocationCategorizationManager places;
    // When false, the places provider returns nullptr.
    bool hasPlaces = true;
    std::vector<AccountDeletionManager::DeletionCompletion> deletions;
    std::vector<AccountDeletionManager::ExportCompletion> exports;
    std::vector<AccountDeletionManager::ExportCompletion> localExports;
    int quits = 0;
    int changes = 0;
    std::unique_ptr<SettingsViewModel> model;
};

TEST_F(SettingsViewModelTest, TheAboutCardFollowsTheUpdateState)
{
    SettingsViewModel &settings = make();
    EXPECT_EQ(settings.appVersion(), "2.4.1");
    EXPECT_EQ(settings.buildNumber(), "57");
    EXPECT_EQ(settings.statusText(), "Unknown");
    EXPECT_EQ(settings.statusSymbol().symbol, "questionmark.circle");
    // The text stays nullopt until some check has ended.
    EXPECT_EQ(settings.lastCheckedText(), std::nullopt) << "no check has ended yet";
    EXPECT_EQ(settings.updateOffer(), UpdateOffer{});

    settings.checkForUpdates();
    EXPECT_EQ(updater.checks, 1);
    EXPECT_TRUE(settings.isCheckingForUpdates());
    EXPECT_EQ(settings.statusText(), "Checking...");
    settings.checkForUpdates();
    // The second call happens while the first check runs, so it never reaches the updater.
    EXPECT_EQ(updater.checks, 1) << "one check at a time";

    const int before = changes;
    // The outcome is delivered like the updater's own callback. The assertions come after settle()
    // because the redraw and state change land on a later turn.
    updates->updaterDidFindUpdate("2.5.0");
    settle();
    EXPECT_GT(changes, before) << "the screen redraws";
    EXPECT_FALSE(settings.isCheckingForUpdates());
    EXPECT_EQ(settings.statusText(), "Update available: 2.5.0");
    EXPECT_EQ(settings.statusSymbol().symbol, "arrow.down.circle.fill");
    EXPECT_EQ(settings.updateOffer(), (UpdateOffer{"2.5.0", "Downloads and restarts Tamlo"}));
    // The clock has not moved since the outcome, so the text reads "0 sec. ago". Advancing it 300
    // s gives "5 min. ago", because the text is recomputed from the clock on each read.
    EXPECT_EQ(settings.lastCheckedText(), "| Last checked: 0 sec. ago");
    clock.advance(5 * 60);
    EXPECT_EQ(settings.lastCheckedText(), "| Last checked: 5 min. ago");

    // "Update to" hands over to the updater and changes nothing here.
    settings.installUpdate();
    EXPECT_EQ(updater.installs, 1);
    EXPECT_EQ(settings.statusText(), "Update available: 2.5.0");
    EXPECT_FALSE(settings.isCheckingForUpdates());

    // A new check hides the offer until it ends, though the update is still known.
    settings.checkForUpdates();
    // A running check empties the offer even though hasAvailableUpdate stays true. The abort then
    // turns the status into an error, which also offers nothing.
    EXPECT_EQ(settings.updateOffer(), UpdateOffer{});
    EXPECT_TRUE(updates->hasAvailableUpdate());
    updates->updaterDidAbort("The update check timed out.");
    settle();
    EXPECT_EQ(settings.statusText(), "Error: The update check timed out.");
    EXPECT_EQ(settings.statusSymbol().symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(settings.updateOffer(), UpdateOffer{});

    // Where Tamlo cannot install itself, the offer is only the reason.
    updater.canInstall = false;
    updates->updaterDidFindUpdate("2.5.0");
    settle();
    EXPECT_EQ(settings.updateOffer(), (UpdateOffer{std::nullopt, updater.unavailableReason}));
}

TEST_F(SettingsViewModelTest, WithoutAnUpdateStateTheCardStillDraws)
{
    // The view model receives a null update manager. Reading the status and calling check or
    // install must still work and change nothing.
    updates.reset();
    SettingsViewModel &settings = make();
    EXPECT_EQ(settings.statusText(), "Unknown");
    settings.checkForUpdates();
    settings.installUpdate();
    EXPECT_FALSE(settings.isCheckingForUpdates());
}

TEST_F(SettingsViewModelTest, LaunchAtLoginFollowsTheAutostartEntry)
{
    // The stored flag says on, but no entry exists: the switch says what will happen.
    env.defaults().setBool(SettingsViewModel::kLaunchAtLoginKey, true);
    EXPECT_FALSE(make().launchAtLogin());

    // Registering through desktop directly creates the entry before the model exists. The new
    // model reads it as on.
    ASSERT_EQ(desktop.setLoginItemRegistered(true), std::nullopt);
    SettingsViewModel &settings = make();
    EXPECT_TRUE(settings.launchAtLogin());

    settings.setLaunchAtLogin(false);
    EXPECT_FALSE(settings.launchAtLogin());
    // Turning the switch off removes the entry file and stores false. Turning it on again writes
    // both.
    EXPECT_FALSE(QFileInfo::exists(desktop.autostartEntryPath()));
    EXPECT_FALSE(env.defaults().boolValue(SettingsViewModel::kLaunchAtLoginKey));
    EXPECT_EQ(settings.launchAtLoginError(), std::nullopt);

    settings.setLaunchAtLogin(true);
    EXPECT_TRUE(settings.launchAtLogin());
    EXPECT_TRUE(QFileInfo::exists(desktop.autostartEntryPath()));
    EXPECT_TRUE(env.defaults().boolValue(SettingsViewModel::kLaunchAtLoginKey));
}

TEST_F(SettingsViewModelTest, ALaunchAtLoginChangeThatFailsGoesBackAndSaysWhy)
{
    const QString autostart = Locations::current().autostartFolder();
    QDir().mkpath(QFileInfo(autostart).absolutePath());
    // A regular file sits at the autostart folder's path, so the entry cannot be created inside
    // it.
    QFile blocker(autostart); // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    SettingsViewModel &settings = make();
    const int before = changes;
    settings.setLaunchAtLogin(true);
    // changed is emitted even on failure, so the screen redraws the switch back to off.
    EXPECT_GT(changes, before);
    EXPECT_FALSE(settings.launchAtLogin()) << "the switch goes back";
    ASSERT_TRUE(settings.launchAtLoginError());
    EXPECT_TRUE(settings.launchAtLoginError()->startsWith("Could not write " + desktop.autostartEntryPath()))
        << settings.launchAtLoginError()->toStdString();
    // On failure nothing is stored at all: the key is absent, not false.
    EXPECT_FALSE(env.defaults().contains(SettingsViewModel::kLaunchAtLoginKey));

    // Once the way is clear it works, and the error goes.
    ASSERT_TRUE(QFile::remove(autostart));
    settings.setLaunchAtLogin(true);
    EXPECT_TRUE(settings.launchAtLogin());
    EXPECT_EQ(settings.launchAtLoginError(), std::nullopt);

    // An entry that cannot be removed keeps the switch on.
    ASSERT_TRUE(QFile::remove(desktop.autostartEntryPath()));
    // A non-empty folder now stands at the entry's path, so removing the entry fails and an error
    // is set. The switch reads off because the path no longer holds a file.
    ASSERT_TRUE(QDir().mkpath(desktop.autostartEntryPath() + "/inside"));
    settings.setLaunchAtLogin(false);
    EXPECT_FALSE(settings.launchAtLogin()) << "a folder is no entry the desktop starts";
    EXPECT_TRUE(settings.launchAtLoginError());
}

TEST_F(SettingsViewModelTest, AnExportRunsOnceAndShowsItsFileOrItsError)
{
    SettingsViewModel &settings = make();
    settings.exportData();
    EXPECT_TRUE(settings.isExportingData());
    // This call comes while the first export runs, so no second request is made.
    settings.exportData();
    ASSERT_EQ(exports.size(), 1u) << "the row is disabled while an export runs";

    const QString file = env.root() + "/Downloads/tamlo-data-export-1772443800.json";
    // The completion is called synchronously, yet the state changes only after settle().
    exports[0](file);
    EXPECT_TRUE(settings.isExportingData()) << "the result arrives on a later turn";
    settle();
    EXPECT_FALSE(settings.isExportingData());
    EXPECT_EQ(settings.exportedFilePath(), file);
    EXPECT_EQ(settings.exportedFileName(), "tamlo-data-export-1772443800.json");
    EXPECT_EQ(settings.exportError(), std::nullopt);
    // On success the written file is handed to the revealer once.
    EXPECT_EQ(revealer.revealed, QStringList{file});

    // The next export clears the earlier result at once; a failure shows only its text.
    settings.exportData();
    EXPECT_EQ(settings.exportedFilePath(), std::nullopt);
    EXPECT_EQ(settings.exportError(), std::nullopt);
    ASSERT_EQ(exports.size(), 2u);
    exports[1](AccountDeletionFailure(AccountDeletionError::serverError("Export limit reached")));
    settle();
    EXPECT_FALSE(settings.isExportingData());
    EXPECT_EQ(settings.exportError(), "Export limit reached");
    EXPECT_EQ(settings.exportedFilePath(), std::nullopt);
    // A failure reveals nothing, so the count stays at one.
    EXPECT_EQ(revealer.revealed.size(), 1);

    // A late answer for a screen that was closed touches nothing.
    settings.exportData();
    // The model is destroyed while its export is pending. Its completion must then do nothing,
    // which the unchanged reveal count shows.
    model.reset();
    exports[2](file);
    settle();
    EXPECT_EQ(revealer.revealed.size(), 1);
}

// "Export My Data" is the account's export where there is an account service; in
// local mode it exports the sessions kept on this computer, so the privacy policy's
// "Settings → Export My Data" holds there too.
TEST_F(SettingsViewModelTest, TheExportIsTheAccountsOrThisComputers)
{
    // The rows show that the export path follows the account service alone. Without one, export is
    // local even when a sign-in is present, and account actions stay hidden.
    const struct
    {
        const char *name;
        bool accountService;
        bool signedIn;
        bool accountActions;
        bool local;
    } rows[] = {
        {"signed in", true, true, true, false},
        {"local mode", false, false, false, true},
        {"local mode, a sign-in somehow restored", false, true, false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auth.accountService = row.accountService;
        auth.setAuthenticated(row.signedIn);
        // Both vectors are cleared for each row, so the sizes checked below count only this row's
        // request.
        exports.clear();
        localExports.clear();
        SettingsViewModel &settings = make();
        EXPECT_EQ(settings.showsAccountActions(), row.accountActions);
        EXPECT_TRUE(settings.showsDataExport());
        settings.exportData();
        EXPECT_EQ(exports.size(), row.local ? 0u : 1u);
        ASSERT_EQ(localExports.size(), row.local ? 1u : 0u);
        const QString file = env.root() + "/Downloads/tamlo-data-export-1772443800.json";
        (row.local ? localExports : exports).front()(file);
        settle();
        EXPECT_EQ(settings.exportedFileName(), "tamlo-data-export-1772443800.json");
    }
}

TEST_F(SettingsViewModelTest, DeletingAsksFirstAndEndsInAnAlert)
{
    // The deletion date is said in Berlin's time (10:00 UTC is 12:00 there).
    const ScopedTimeZone berlin;
    SettingsViewModel &settings = make();
    settings.requestAccountDeletion();
    EXPECT_TRUE(settings.isShowingDeleteAccountAlert());
    settings.answerDeleteAccountAlert(false);
    EXPECT_FALSE(settings.isShowingDeleteAccountAlert());
    // Cancel closes the alert and sends no request.
    EXPECT_TRUE(deletions.empty()) << "Cancel sends nothing";

    settings.requestAccountDeletion();
    settings.answerDeleteAccountAlert(true);
    ASSERT_EQ(deletions.size(), 1u);
    // Nothing stops a second request while the first runs.
    settings.requestAccountDeletion();
    settings.answerDeleteAccountAlert(true);
    // Two confirmations give two independent requests.
    ASSERT_EQ(deletions.size(), 2u);

    deletions[0](AccountDeletionFailure(AccountDeletionError{AccountDeletionError::Kind::notAuthenticated, {}}));
    // Both completions fire before any settle(). Their alerts are queued in that order: the
    // failure first, then the scheduled deletion.
    deletions[1](QDateTime(QDate(2026, 4, 1), QTime(10, 0), QTimeZone::utc()));
    EXPECT_EQ(settings.currentAlert(), std::nullopt) << "the alerts come on a later turn";
    settle();

    ASSERT_TRUE(settings.currentAlert());
    EXPECT_EQ(settings.currentAlert()->messageText, "Deletion Request Failed");
    EXPECT_EQ(settings.currentAlert()->informativeText, "Not authenticated");
    settings.dismissAlert();
    settle();
    // Dismissing the failure alert brings up the next queued alert and does not sign out.
    EXPECT_TRUE(auth.signOuts.isEmpty()) << "a failed request keeps the person signed in";

    ASSERT_TRUE(settings.currentAlert());
    EXPECT_EQ(settings.currentAlert()->messageText, "Account Deletion Scheduled");
    EXPECT_TRUE(settings.currentAlert()->informativeText.contains("Apr 1, 2026, 12:00"));
    settings.dismissAlert();
    // currentAlert empties at once on dismiss, but the sign-out, with reason userInitiated,
    // happens only after settle().
    EXPECT_EQ(settings.currentAlert(), std::nullopt);
    settle();
    EXPECT_EQ(auth.signOuts, QList<SignOutReason>{SignOutReason::userInitiated});
}

TEST_F(SettingsViewModelTest, TheAccountCardReadsTheAddressWhenDrawnAndSignsOut)
{
    SettingsViewModel &settings = make();
    // email() reads the auth manager on each call.
    EXPECT_EQ(settings.email(), "jane.doe@example.com");
    // The screen does not follow the auth manager: a new address asks for no drawing,
    // and the next drawing reads it.
    QSignalSpy drawings(&settings, &SettingsViewModel::changed);
    auth.setCurrentUserEmail(std::nullopt);
    // The address changes without any changed signal, yet the next read returns the new value.
    EXPECT_EQ(drawings.count(), 0);
    EXPECT_EQ(settings.email(), std::nullopt);

    settings.signOut();
    // The sign-out is posted and runs only after settle(). Quitting, by contrast, is synchronous.
    EXPECT_TRUE(auth.signOuts.isEmpty()) << "in its own task";
    settle();
    EXPECT_EQ(auth.signOuts, QList<SignOutReason>{SignOutReason::userInitiated});

    settings.quitApplication();
    EXPECT_EQ(quits, 1);
}

TEST_F(SettingsViewModelTest, TheAnalyticsSwitch)
{
    const struct
    {
        bool configured;
        bool optedOut;
        bool enabled;
    } cases[] = {
        {true, false, true},
        {true, true, false},
        {false, false, false},
        {false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "configured " << c.configured << ", opted out " << c.optedOut);
        // The opt-out flag is stored before the service and model are made, so both start from it.
        env.defaults().setBool(AnalyticsService::kOptOutKey, c.optedOut);
        // The bundle is reset to have no key, so an unconfigured case does not inherit the key an
        // earlier case wrote.
        writeBundle({});
        makeAnalytics(c.configured);
        ASSERT_EQ(analytics->isConfigured(), c.configured);
        SettingsViewModel &settings = make();
        EXPECT_EQ(settings.isAnalyticsEnabled(), c.enabled);

        // Switching stores the choice either way; only a configured client follows it.
        settings.setAnalyticsEnabled(!c.enabled);
        EXPECT_EQ(env.defaults().boolValue(AnalyticsService::kOptOutKey), c.enabled);
        EXPECT_EQ(settings.isAnalyticsEnabled(), c.configured && !c.enabled);
        EXPECT_EQ(analytics->isOptedOut(), c.enabled);
    }

    // Without the service at all, the choice is still stored.
    analytics.reset();
    SettingsViewModel &settings = make();
    EXPECT_FALSE(settings.isAnalyticsEnabled());
    settings.setAnalyticsEnabled(false);
    EXPECT_TRUE(env.defaults().boolValue(AnalyticsService::kOptOutKey));
}

TEST_F(SettingsViewModelTest, ClearingThePlaceCacheConfirmsOnlyWhenItRan)
{
    hasPlaces = false;
    SettingsViewModel &settings = make();
    settings.clearLocationCache();
    // With no place manager, clearing does nothing and shows no confirmation.
    settle();
    EXPECT_FALSE(settings.isShowingClearCacheAlert());
    EXPECT_EQ(places.recategorizationCount(), 0);

    hasPlaces = true;
    settings.clearLocationCache();
    // Both calls are posted, so nothing has run yet. After settle() both have run, giving two
    // recategorizations, and the confirmation is shown.
    settings.clearLocationCache();
    EXPECT_EQ(places.recategorizationCount(), 0) << "in its own task";
    settle();
    EXPECT_EQ(places.recategorizationCount(), 2);
    EXPECT_TRUE(settings.isShowingClearCacheAlert());
}

TEST_F(SettingsViewModelTest, ThePrivacySheetOpensAndCloses)
{
    SettingsViewModel &settings = make();
    EXPECT_FALSE(settings.isShowingPrivacyPolicy());
    settings.showPrivacyPolicy();
    EXPECT_TRUE(settings.isShowingPrivacyPolicy());
    settings.privacyPolicyClosed();
    EXPECT_FALSE(settings.isShowingPrivacyPolicy());
}

} // namespace
