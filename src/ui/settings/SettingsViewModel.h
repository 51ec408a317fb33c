#pragma once

#include "sync/AccountDeletionManager.h"
#include "ui/settings/SettingsRules.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace tamlo {

class AnalyticsService;
class AuthManagerInterface;
class BundleInfo;
class Clock;
class DesktopIntegration;
class FileRevealer;
class LocationCategorizationManagerInterface;
class UpdateNotificationManager;
class UserDefaults;

// The settings screen without its widgets: the screen's own state (the flags of its
// alerts and sheet, the export's progress and result, the launch-at-login switch),
// what each card shows, and every action of the screen.
//
// The state starts afresh with each screen. The update rows follow the update
// state; everything else changes only through the actions here. The e-mail is read
// from the auth manager whenever the screen is drawn, which its changes alone do not
// cause. Completions of the deletion and export requests arrive on a
// later turn of the main thread and never after the screen is gone. Nothing here
// waits: the alerts are state the view shows without blocking the event loop.
// Main thread only.
class SettingsViewModel : public QObject
{
    Q_OBJECT
public:
    static const QString kLaunchAtLoginKey; // "launchAtLogin"

    using RequestDeletion = std::function<void(QObject *context, AccountDeletionManager::DeletionCompletion)>;
    using ExportUserData = std::function<void(QObject *context, AccountDeletionManager::ExportCompletion)>;

    struct Services
    {
        const Clock &clock;
        UserDefaults &defaults;
        const BundleInfo &bundle;
        DesktopIntegration &desktop;
        FileRevealer &fileRevealer;
        // Each may be absent (a build or a test without it); the screen then shows
        // what it can and the action does nothing.
        QPointer<UpdateNotificationManager> updateManager;
        QPointer<AuthManagerInterface> authManager;
        QPointer<AnalyticsService> analytics;
        // The place pipeline, absent until start-up has made it.
        std::function<LocationCategorizationManagerInterface *()> placePipeline;
        // The account's deletion and export requests (AccountDeletionManager's).
        RequestDeletion requestDeletion;
        ExportUserData exportUserData;
        // Ends the program ("Quit Tamlo").
        std::function<void()> quit;
        // The export without an account service (local mode): the sessions kept on
        // this computer (AccountDeletionManager::exportLocalData).
        ExportUserData exportLocalData;
    };

    explicit SettingsViewModel(Services services, QObject *parent = nullptr);
    ~SettingsViewModel() override;

    // --- About
    QString appVersion() const;
    QString buildNumber() const;
    UpdateStatus updateStatus() const;
    settings::StatusSymbol statusSymbol() const;
    QString statusText() const;
    // "| Last checked: 5 min. ago" once a check has ended.
    std::optional<QString> lastCheckedText() const;
    bool isCheckingForUpdates() const;
    settings::UpdateOffer updateOffer() const;
    void checkForUpdates();
    void installUpdate();

    // --- General
    bool launchAtLogin() const { return m_launchAtLogin; }
    // Why the last change of the switch did not happen.
    std::optional<QString> launchAtLoginError() const { return m_launchAtLoginError; }
    void setLaunchAtLogin(bool on);

    // --- Account
    // Sign-out and deletion, which need an account service: not in local mode.
    bool showsAccountActions() const;
    std::optional<QString> email() const;
    void signOut();
    // "Delete Account": asks for confirmation first.
    void requestAccountDeletion();
    bool isShowingDeleteAccountAlert() const { return m_showingDeleteAccountAlert; }
    // The confirmation's answer: "Delete" (true) sends the request, "Cancel" nothing.
    void answerDeleteAccountAlert(bool deleteAccount);
    void deleteAccount();
    void handleDeletionResult(AccountDeletionResult<QDateTime> result);
    void showDeletionAlert(const AccountDeletionResult<QDateTime> &result);
    // The result alert on screen, oldest first when more than one request ended.
    std::optional<settings::SettingsAlert> currentAlert() const;
    // "OK" on the current alert; after a scheduled deletion the person is signed out.
    void dismissAlert();
    void quitApplication();

    // --- Privacy & Data
    bool isShowingPrivacyPolicy() const { return m_showingPrivacyPolicy; }
    void showPrivacyPolicy();
    void privacyPolicyClosed();
    bool isExportingData() const { return m_isExportingData; }
    std::optional<QString> exportedFilePath() const { return m_exportedFilePath; }
    // The exported file's name, without its folder.
    std::optional<QString> exportedFileName() const;
    std::optional<QString> exportError() const { return m_exportError; }
    // "Export My Data": the account's data with an account service, the sessions kept
    // on this computer in local mode (shown there when that export is at hand).
    bool showsDataExport() const;
    void exportData();
    void revealExportedFile(const AccountDeletionResult<QString> &result);
    bool isAnalyticsEnabled() const;
    void setAnalyticsEnabled(bool on);

    // --- Location Detection
    bool isShowingClearCacheAlert() const { return m_showingClearCacheAlert; }
    void clearLocationCache();

signals:
    // Anything the screen shows changed.
    void changed();

private:
    const ExportUserData &dataExport() const;

    Services m_services;
    bool m_showingClearCacheAlert = false;
    bool m_showingPrivacyPolicy = false;
    bool m_showingDeleteAccountAlert = false;
    bool m_isExportingData = false;
    std::optional<QString> m_exportedFilePath;
    std::optional<QString> m_exportError;
    bool m_launchAtLogin = false;
    std::optional<QString> m_launchAtLoginError;
    std::deque<settings::SettingsAlert> m_alerts;
};

} // namespace tamlo
