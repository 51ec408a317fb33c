// The settings screen in the states a person meets: up to date, an update found,
// a check under way, a copy that cannot update itself, an export done and failed, a
// switch that could not change; the delete confirmation, the deletion result and
// the privacy policy sheet.
#include "ScreenRegistry.h"
#include "StillAuthManager.h"

#include "analytics/AnalyticsService.h"
#include "platform/BundleInfo.h"
#include "platform/DesktopIntegration.h"
#include "platform/FileRevealer.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "ui/mainwindow/MainWindowController.h"
#include "ui/mainwindow/MainWindowView.h"
#include "ui/settings/PrivacyPolicyView.h"
#include "ui/settings/SettingsView.h"
#include "ui/updates/UpdateStateBannerSource.h"
#include "updates/UpdateNotificationManager.h"
#include "updates/UpdaterControllerInterface.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <functional>

namespace tamlo::screenshots {

namespace {

// Every settings state below is captured at this fixed size with no margin, so the tall settings
// window shows whole rather than at its size hint.
constexpr QSize kSettingsSize(640, 1250);

// Any attempt to change the login item fails with the same message, and isLoginItemRegistered
// reports only the `registered` field. The launch-at-login-failed state uses both: it clears
// `registered`, then asks for launch at login, which this class refuses.
class StillDesktop final : public DesktopIntegration
{
public:
    std::optional<QString> setLoginItemRegistered(bool) override
    {
        return QStringLiteral("Could not write /home/ada/.config/autostart/com.quellhaven.tamlo.desktop: Permission "
                              "denied");
    }
    bool isLoginItemRegistered() const override { return registered; }
    bool ensureUrlSchemeHandler(const QStringList &) override { return true; }
    bool registered = true;
};

// Revealing a file does nothing, so the exported state can show its result without opening any
// program.
class NoFileManager final : public FileRevealer
{
public:
    void revealFile(const QString &) override {}
};

// Checks and installs do nothing, so the update state stays wherever a screen's prepare function
// left it through the UpdateNotificationManager. With canInstall false, the manager is handed a
// non-empty reason to show.
class StillUpdater final : public UpdaterControllerInterface
{
public:
    void checkForUpdates() override {}
    void installUpdate() override {}
    bool canInstallUpdates() const override { return canInstall; }
    QString installUnavailableReason() const override
    {
        return canInstall ? QString() : QStringLiteral("Tamlo runs from a build folder: updates come with the source.");
    }
    bool canInstall = true;
};

// Everything a settings screen is made with, kept with the screen.
struct Kept : QObject
{
    // The auth manager is not loading, has no error and has an address, so it counts as signed in.
    // Kept is parented to the screen's owner, so everything below is deleted with the screen.
    explicit Kept(ScreenContext &context)
        : auth(false, std::nullopt, nullptr, QStringLiteral("ada.lovelace@example.com"))
    {
        setParent(context.owner);
        // The bundle folder gets an Info.json with version 1.4.1, build 212 and analytics
        // settings. If the file cannot be opened, nothing is written and the bundle is made from a
        // folder without it.
        QFile info(bundleFolder.path() + QStringLiteral("/Info.json"));
        if (info.open(QIODevice::WriteOnly)) {
            info.write(QJsonDocument(QJsonObject{{"CFBundleShortVersionString", "1.4.1"},
                                                 {"CFBundleVersion", "212"},
                                                 {"POSTHOG_API_KEY", "phc_screens"},
                                                 {"POSTHOG_HOST", "http://127.0.0.1:9"}})
                           .toJson());
            info.close();
        }
        // Made only after the file is written, so the file is already in the folder whenever
        // BundleInfo reads it.
        bundle = std::make_unique<BundleInfo>(bundleFolder.path());
        // The manager believes it runs 1.4.1 and keeps its flags in memory-only defaults, so no
        // screen reads or changes real settings. As a child of Kept, it is deleted with it.
        updates = new UpdateNotificationManager({defaults, context.clock, scheduler}, QStringLiteral("1.4.1"), this);
        // Set before any prepare function runs, so canInstallUpdates and the unavailable reason
        // always come from this object's `canInstall`.
        updates->setUpdaterController(&updater);
        analytics = new AnalyticsService({network, context.clock, scheduler, defaults, *bundle}, this);
        analytics->configure();
    }

    // The positional order must match SettingsViewModel::Services. The deletion and export hooks
    // never call their completions, and the account-deletion manager factory returns null, so no
    // account action runs from a screen. Only the clock is taken from the context.
    SettingsViewModel::Services services(ScreenContext &context)
    {
        return {context.clock,
                defaults,
                *bundle,
                desktop,
                files,
                updates,
                &auth,
                analytics,
                [] { return nullptr; },
                [](QObject *, const AccountDeletionManager::DeletionCompletion &) {},
                [](QObject *, const AccountDeletionManager::ExportCompletion &) {},
                [] {}};
    }

    // Declared first because the bundle is built from its path; the directory goes away when Kept
    // is destroyed.
    QTemporaryDir bundleFolder;
    std::unique_ptr<BundleInfo> bundle;
    UserDefaults defaults{makeMemoryDefaultsStorage()};
    QtScheduler scheduler;
    QNetworkAccessManager network;
    StillUpdater updater;
    StillDesktop desktop;
    NoFileManager files;
    StillAuthManager auth;
    // Both are QObject children of Kept, created in the constructor, so they are never null once
    // it returns.
    UpdateNotificationManager *updates = nullptr;
    AnalyticsService *analytics = nullptr;
};

// A settings screen after `prepare` has put its state in place.
QWidget *settingsScreen(ScreenContext &context, const std::function<void(Kept &, SettingsView &)> &prepare)
{
    // Kept hangs from the owner, but the window is returned unparented, as Screen::make requires.
    auto *kept = new Kept(context);
    auto *window = new SettingsWindowView(kept->services(context));
    // Each state works on the window's own SettingsView and the same Kept whose services built it,
    // so changes to the updater or desktop reach this view.
    prepare(*kept, *window->settingsView());
    // Delivers what the preparation queued, so the captured view already shows the prepared state.
    QCoreApplication::processEvents();
    return window;
}

} // namespace

void addSettingsScreens(ScreenList &screens)
{
    const struct
    {
        const char *name;
        std::function<void(Kept &, SettingsView &)> prepare;
    } states[] = {
        {"settings/up-to-date",
         [](Kept &kept, SettingsView &) {
             // Without this, the up-to-date state might reach the view only after the screen is
             // captured.
             kept.updates->updaterDidNotFindUpdate();
             QCoreApplication::processEvents();
         }},
        {"settings/update-available",
         [](Kept &kept, SettingsView &) {
             kept.updates->updaterDidFindUpdate(QStringLiteral("1.4.2"));
             QCoreApplication::processEvents();
         }},
        {"settings/checking", [](Kept &kept, SettingsView &) { kept.updates->checkForUpdates(); }},
        {"settings/update-from-build-folder",
         [](Kept &kept, SettingsView &) {
             // Cleared before the update is found, so the banner and settings show the
             // build-folder reason instead of an install button.
             kept.updater.canInstall = false;
             kept.updates->updaterDidFindUpdate(QStringLiteral("1.4.2"));
             QCoreApplication::processEvents();
         }},
        {"settings/exported",
         [](Kept &kept, SettingsView &view) {
             kept.updates->updaterDidNotFindUpdate();
             QCoreApplication::processEvents();
             // Takes the path form of revealExportedFile, the success case; the state below passes
             // a failure instead.
             view.viewModel().revealExportedFile(
                 QStringLiteral("/home/ada/Downloads/tamlo-data-export-1773133200.json"));
         }},
        {"settings/export-error",
         [](Kept &kept, SettingsView &view) {
             // An aborted check and a failed export are combined, so one screen shows both error
             // texts.
             kept.updates->updaterDidAbort(QStringLiteral("The update check timed out."));
             QCoreApplication::processEvents();
             view.viewModel().revealExportedFile(AccountDeletionFailure(AccountDeletionError::serverError(
                 QStringLiteral("Your data could not be exported right now. Please try again in a few minutes; "
                                "if it keeps failing, write to support."))));
         }},
        {"settings/launch-at-login-failed",
         [](Kept &kept, SettingsView &view) {
             // Reported as unregistered, so asking for launch at login gets StillDesktop's error.
             // Analytics is also switched off in the same screen.
             kept.desktop.registered = false;
             view.viewModel().setLaunchAtLogin(true);
             view.viewModel().setAnalyticsEnabled(false);
         }},
    };
    // The lambda captures its own copy of prepare, so the screen does not depend on this table
    // after the function returns.
    for (const auto &state : states) {
        screens.add(
            QString::fromLatin1(state.name),
            [prepare = state.prepare](ScreenContext &context) { return settingsScreen(context, prepare); },
            kSettingsSize, 0);
    }

    // Alerts use the default size hint and margin, with no Kept, since they need no services.
    screens.add(QStringLiteral("settings/delete-confirmation"),
                [](ScreenContext &) -> QWidget * { return makeDeleteConfirmation(nullptr); });
    screens.add(QStringLiteral("settings/deletion-scheduled"), [](ScreenContext &context) -> QWidget * {
        // The deletion date is 30 days after the fixed clock, so it stays the same from run to
        // run.
        return makeResultAlert(settings::deletionResultAlert(context.clock.now().addDays(30), QLocale()), nullptr);
    });
    screens.add(QStringLiteral("settings/deletion-failed"), [](ScreenContext &) -> QWidget * {
        return makeResultAlert(settings::deletionResultAlert(AccountDeletionFailure(AccountDeletionError{
                                                                 AccountDeletionError::Kind::invalidConfiguration, {}}),
                                                             QLocale()),
                               nullptr);
    });
    // The main window's Settings tab, under the banner of a found update.
    screens.add(
        QStringLiteral("settings/main-window-tab"),
        [](ScreenContext &context) -> QWidget * {
            // A fresh Kept per screen; the update is found and its events delivered before the
            // window exists, so the banner starts in the found state.
            auto *kept = new Kept(context);
            kept->updates->updaterDidFindUpdate(QStringLiteral("1.4.2"));
            QCoreApplication::processEvents();
            // Owned by kept and marked complete before the window is built.
            auto *onboarding = new OnboardingManager(kept->defaults, kept);
            onboarding->setHasCompletedOnboarding(true);
            MainWindowServices services{context.clock, kept->scheduler, kept->defaults};
            services.authManager = &kept->auth;
            services.onboardingManager = onboarding;
            services.updateBanner = new UpdateStateBannerSource(kept->updates, kept);
            const Clock *clock = &context.clock;
            // The window asks for settings services later, so the lambda keeps kept and a pointer
            // to the fixed clock. It then rebuilds a context with kept as owner to reuse
            // Kept::services.
            services.settingsServices = [kept, clock] {
                ScreenContext again{*clock, kept};
                return kept->services(again);
            };
            auto *view = new MainWindowView(services);
            view->state()->setSelectedTab(WindowTab::settings);
            return view;
        },
        MainWindowController::kContentSize, 0);
    // An empty size means the policy sheet is captured at its size hint, with no margin.
    screens.add(
        QStringLiteral("settings/privacy-policy"), [](ScreenContext &) -> QWidget * { return new PrivacyPolicyView; },
        QSize(), 0);
}

} // namespace tamlo::screenshots
