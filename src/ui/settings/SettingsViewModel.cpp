/*
 * Backs the settings screen: getters read each card's content on demand from the injected
 * services, and actions change the screen's own flags, call a service and emit changed so the view
 * redraws. The update manager, auth manager and analytics service are guarded pointers checked at
 * each use, so a missing service yields a default value or a no-op. Deletion and export
 * completions first check that the model still exists, then apply their result on a later
 * event-loop turn. Deletion results queue as alerts shown oldest first, and dismissing one that
 * asks for it signs out.
 */
#include "ui/settings/SettingsViewModel.h"

#include "account/AuthManagerInterface.h"
#include "analytics/AnalyticsService.h"
#include "location/LocationCategorizationManagerInterface.h"
#include "platform/Clock.h"
#include "platform/DesktopIntegration.h"
#include "platform/FileRevealer.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "updates/UpdateNotificationManager.h"

#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>

#include <utility>

namespace tamlo {

// Key under which a launch-at-login change is also stored in user defaults, written only when the
// desktop accepted it.
const QString SettingsViewModel::kLaunchAtLoginKey = QStringLiteral("launchAtLogin");

SettingsViewModel::SettingsViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    // What the desktop will do at the next login, not what was once stored.
    , m_launchAtLogin(m_services.desktop.isLoginItemRegistered())
{
    // Each update-manager change the About card shows is relayed as changed; without a manager
    // nothing is connected and the rows keep their fallback values.
    if (UpdateNotificationManager *updates = m_services.updateManager) {
        for (auto signal :
             {&UpdateNotificationManager::updateStatusChanged, &UpdateNotificationManager::isCheckingForUpdatesChanged,
              &UpdateNotificationManager::lastCheckDateChanged, &UpdateNotificationManager::installAvailabilityChanged})
            connect(updates, signal, this, &SettingsViewModel::changed);
    }
}

SettingsViewModel::~SettingsViewModel() = default;

// ---------------------------------------------------------------------------------
// About

QString SettingsViewModel::appVersion() const
{
    return settings::appVersion(m_services.bundle);
}

QString SettingsViewModel::buildNumber() const
{
    return settings::buildNumber(m_services.bundle);
}

UpdateStatus SettingsViewModel::updateStatus() const
{
    // Without an update manager the status is UpdateStatus::unknown(), which statusSymbol and
    // statusText then render.
    return m_services.updateManager ? m_services.updateManager->updateStatus() : UpdateStatus::unknown();
}

settings::StatusSymbol SettingsViewModel::statusSymbol() const
{
    return settings::updateStatusSymbol(updateStatus());
}

QString SettingsViewModel::statusText() const
{
    return updateStatus().displayText();
}

std::optional<QString> SettingsViewModel::lastCheckedText() const
{
    // No manager and no finished check both give no text, so the view can hide the row.
    const std::optional<QDateTime> checked =
        m_services.updateManager ? m_services.updateManager->lastCheckDate() : std::nullopt;
    if (!checked)
        return std::nullopt;
    // The age is measured against the injected clock, not the system time.
    return QStringLiteral("| Last checked: ") + settings::relativeTimeShort(*checked, m_services.clock.now());
}

bool SettingsViewModel::isCheckingForUpdates() const
{
    return m_services.updateManager && m_services.updateManager->isCheckingForUpdates();
}

settings::UpdateOffer SettingsViewModel::updateOffer() const
{
    const UpdateNotificationManager *updates = m_services.updateManager;
    if (!updates)
        return {};
    // A default offer without a manager; otherwise the status, whether installing is possible and
    // the reason it is not are combined by the settings rules.
    return settings::updateOffer(updates->updateStatus(), updates->canInstallUpdates(),
                                 updates->installUnavailableReason());
}

void SettingsViewModel::checkForUpdates()
{
    if (m_services.updateManager)
        m_services.updateManager->checkForUpdates();
}

void SettingsViewModel::installUpdate()
{
    if (m_services.updateManager)
        m_services.updateManager->installUpdate();
}

// ---------------------------------------------------------------------------------
// General

void SettingsViewModel::setLaunchAtLogin(bool on)
{
    // An engaged optional carries the desktop's error message; empty means the registration took
    // effect.
    const std::optional<QString> error = m_services.desktop.setLoginItemRegistered(on);
    if (error) {
        // The switch shows what the desktop will do, so it goes back.
        log::print(QStringLiteral("⚠️ Launch at Login could not be ") +
                   (on ? QStringLiteral("switched on: ") : QStringLiteral("switched off: ")) + *error);
        m_launchAtLoginError = error;
        // Re-read from the desktop rather than assumed, so after the failed attempt the switch
        // matches the actual registration.
        m_launchAtLogin = m_services.desktop.isLoginItemRegistered();
    } else {
        m_launchAtLoginError.reset();
        m_launchAtLogin = on;
        // The preference is written only on success.
        m_services.defaults.setBool(kLaunchAtLoginKey, on);
    }
    emit changed();
}

// ---------------------------------------------------------------------------------
// Account

bool SettingsViewModel::showsAccountActions() const
{
    return !isLocalMode(m_services.authManager);
}

std::optional<QString> SettingsViewModel::email() const
{
    return m_services.authManager ? m_services.authManager->currentUserEmail() : std::nullopt;
}

void SettingsViewModel::signOut()
{
    // Only the auth manager is captured, as a guarded pointer, so the queued call does nothing if
    // it was destroyed in the meantime.
    const QPointer<AuthManagerInterface> auth = m_services.authManager;
    // Deferred to a later turn of the event loop, so sign-out runs after the current action has
    // finished and emitted its changes.
    QMetaObject::invokeMethod(
        this,
        [auth] {
            if (auth)
                auth->signOut(SignOutReason::userInitiated);
        },
        Qt::QueuedConnection);
}

void SettingsViewModel::requestAccountDeletion()
{
    m_showingDeleteAccountAlert = true;
    emit changed();
}

void SettingsViewModel::answerDeleteAccountAlert(bool deleteAccount)
{
    // The confirmation is hidden and announced whichever answer was given, before any request
    // starts.
    m_showingDeleteAccountAlert = false;
    emit changed();
    if (deleteAccount)
        this->deleteAccount();
}

void SettingsViewModel::deleteAccount()
{
    // Without a deletion service a confirmed deletion does nothing.
    if (!m_services.requestDeletion)
        return;
    // The completion may arrive after the model is deleted; the guarded pointer is then null and
    // the result is dropped.
    const QPointer<SettingsViewModel> self(this);
    m_services.requestDeletion(this, [self](AccountDeletionResult<QDateTime> result) {
        if (self)
            self->handleDeletionResult(std::move(result));
    });
}

void SettingsViewModel::handleDeletionResult(AccountDeletionResult<QDateTime> result)
{
    // Always on a later turn, also when the request failed at once.
    QMetaObject::invokeMethod(
        this, [this, result = std::move(result)] { showDeletionAlert(result); }, Qt::QueuedConnection);
}

void SettingsViewModel::showDeletionAlert(const AccountDeletionResult<QDateTime> &result)
{
    // Each result is appended, so several finished requests stack up and currentAlert shows the
    // oldest; the text is formatted for the current locale.
    m_alerts.push_back(settings::deletionResultAlert(result, QLocale()));
    emit changed();
}

std::optional<settings::SettingsAlert> SettingsViewModel::currentAlert() const
{
    if (m_alerts.empty())
        return std::nullopt;
    return m_alerts.front();
}

void SettingsViewModel::dismissAlert()
{
    if (m_alerts.empty())
        return;
    // Read before pop_front, which destroys the alert.
    const bool signsOut = m_alerts.front().signsOutAfter;
    m_alerts.pop_front();
    emit changed();
    // Sign-out comes after the alert is removed and changed emitted, and itself runs on a later
    // turn.
    if (signsOut)
        signOut();
}

void SettingsViewModel::quitApplication()
{
    if (m_services.quit)
        m_services.quit();
}

// ---------------------------------------------------------------------------------
// Privacy & Data

void SettingsViewModel::showPrivacyPolicy()
{
    m_showingPrivacyPolicy = true;
    emit changed();
}

void SettingsViewModel::privacyPolicyClosed()
{
    m_showingPrivacyPolicy = false;
    emit changed();
}

std::optional<QString> SettingsViewModel::exportedFileName() const
{
    if (!m_exportedFilePath)
        return std::nullopt;
    return QFileInfo(*m_exportedFilePath).fileName();
}

const SettingsViewModel::ExportUserData &SettingsViewModel::dataExport() const
{
    // Local mode picks the local-sessions export, otherwise the account's export; either function
    // may be empty.
    return isLocalMode(m_services.authManager) ? m_services.exportLocalData : m_services.exportUserData;
}

bool SettingsViewModel::showsDataExport() const
{
    // With an account service the export is always offered; in local mode only when a local export
    // function was supplied.
    return !isLocalMode(m_services.authManager) || bool(m_services.exportLocalData);
}

void SettingsViewModel::exportData()
{
    const ExportUserData &startExport = dataExport();
    // A second request while one runs is ignored, as is a request with no export function.
    if (m_isExportingData || !startExport)
        return;
    m_isExportingData = true;
    // The earlier error and file are cleared so the card shows only the running export.
    m_exportError.reset();
    m_exportedFilePath.reset();
    emit changed();
    const QPointer<SettingsViewModel> self(this);
    startExport(this, [self](AccountDeletionResult<QString> result) {
        // The completion may come after the model is gone; otherwise its result is handled on a
        // later turn of the event loop.
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self, [self, result = std::move(result)] { self->revealExportedFile(result); }, Qt::QueuedConnection);
    });
}

void SettingsViewModel::revealExportedFile(const AccountDeletionResult<QString> &result)
{
    m_isExportingData = false;
    // The result holds either a failure, whose description becomes the error, or the written
    // file's path, which is stored and passed to the file revealer.
    if (const auto *failure = std::get_if<AccountDeletionFailure>(&result)) {
        m_exportError = description(*failure);
    } else {
        m_exportedFilePath = std::get<QString>(result);
        m_services.fileRevealer.revealFile(*m_exportedFilePath);
    }
    emit changed();
}

bool SettingsViewModel::isAnalyticsEnabled() const
{
    const AnalyticsService *analytics = m_services.analytics;
    // Enabled only when the service exists, is configured and the person has not opted out.
    return analytics && analytics->isConfigured() && !analytics->isOptedOut();
}

void SettingsViewModel::setAnalyticsEnabled(bool on)
{
    // Without an analytics service the opt-out is written straight to the defaults under the
    // service's key.
    if (AnalyticsService *analytics = m_services.analytics)
        analytics->setOptedOut(!on);
    else
        m_services.defaults.setBool(AnalyticsService::kOptOutKey, !on);
    emit changed();
}

// ---------------------------------------------------------------------------------
// Location Detection

void SettingsViewModel::clearLocationCache()
{
    // Absent in two ways: no pipeline provider, or a provider that returns null before start-up
    // has built the pipeline; either makes the action a no-op.
    LocationCategorizationManagerInterface *pipeline = m_services.placePipeline ? m_services.placePipeline() : nullptr;
    if (!pipeline)
        return;
    const QPointer<LocationCategorizationManagerInterface> target(pipeline);
    // The recategorization and the alert happen on a later turn, and only if the pipeline still
    // exists then.
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            if (!target)
                return;
            target->forceRecategorize();
            m_showingClearCacheAlert = true;
            emit changed();
        },
        Qt::QueuedConnection);
}

} // namespace tamlo

#include "moc_SettingsViewModel.cpp"
