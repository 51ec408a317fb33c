#pragma once

#include "ui/settings/SettingsViewModel.h"

#include "ui/components/ScrollPage.h"
#include "updates/UpdateStatus.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>

namespace tamlo {

class SettingsButtonRow;
class SettingsFilledButton;
class SettingsResultLine;
class SettingsToggleRow;
class SymbolIcon;
class TextLabel;

// The settings screen: a scrolling page with the header and the About, General,
// Account, Privacy & Data and Location Detection cards, drawn from its own view
// model (made with the screen, so its state starts afresh each time). The delete
// confirmation, the deletion results and the privacy policy are window-modal and
// never block the event loop: the engine's tick, the extension server and the sync
// keep running while they are open.
class SettingsView : public ScrollPage
{
    Q_OBJECT
public:
    explicit SettingsView(SettingsViewModel::Services services, QWidget *parent = nullptr);
    ~SettingsView() override;

    SettingsViewModel &viewModel() const { return *m_model; }

    // --- What tests and screen readers reach
    QAbstractButton *checkForUpdatesButton() const;
    QAbstractButton *updateToButton() const;
    QAbstractButton *launchAtLoginSwitch() const;
    QAbstractButton *signOutButton() const;
    QAbstractButton *deleteAccountButton() const;
    QAbstractButton *quitButton() const;
    QAbstractButton *privacyPolicyRow() const;
    QAbstractButton *exportRow() const;
    QAbstractButton *analyticsSwitch() const;
    QAbstractButton *clearCacheButton() const;
    // The open alert or sheet, if any.
    QMessageBox *deleteConfirmation() const { return m_deleteConfirmation; }
    QMessageBox *resultAlert() const { return m_resultAlert; }
    QDialog *privacySheet() const { return m_privacySheet; }

private:
    QWidget *makeAbout(QWidget *parent);
    QWidget *makeGeneral(QWidget *parent);
    QWidget *makeAccount(QWidget *parent);
    QWidget *makePrivacy(QWidget *parent);
    QWidget *makeLocation(QWidget *parent);
    void refresh();
    void followDialogs();

    SettingsViewModel *m_model;

    // About
    SymbolIcon *m_statusSymbol = nullptr;
    TextLabel *m_statusText = nullptr;
    SettingsFilledButton *m_checkButton = nullptr;
    SettingsFilledButton *m_updateButton = nullptr;
    TextLabel *m_updateLine = nullptr;
    // General
    SettingsToggleRow *m_launchAtLogin = nullptr;
    SettingsResultLine *m_launchAtLoginError = nullptr;
    // Account
    TextLabel *m_email = nullptr;
    SettingsFilledButton *m_signOut = nullptr;
    SettingsFilledButton *m_deleteAccount = nullptr;
    SettingsFilledButton *m_quit = nullptr;
    // Privacy & Data
    SettingsButtonRow *m_privacyRow = nullptr;
    SettingsButtonRow *m_exportRow = nullptr;
    SettingsResultLine *m_exported = nullptr;
    SettingsResultLine *m_exportError = nullptr;
    // The update status the last refresh showed and whether it showed an export
    // running: a check's outcome and an export's end are announced once.
    UpdateStatus m_shownStatus;
    bool m_wasExporting = false;
    SettingsToggleRow *m_analytics = nullptr;
    // Location Detection
    SettingsFilledButton *m_clearCache = nullptr;
    SettingsResultLine *m_cacheCleared = nullptr;

    QPointer<QMessageBox> m_deleteConfirmation;
    QPointer<QMessageBox> m_resultAlert;
    QPointer<QDialog> m_privacySheet;
};

// The confirmation asked before a deletion request: "Delete Account", the grace
// period, "Cancel" (the default, also Escape) and the destructive "Delete".
QMessageBox *makeDeleteConfirmation(QWidget *parent);
// The alert for a deletion request's outcome, with its one "OK".
QMessageBox *makeResultAlert(const settings::SettingsAlert &alert, QWidget *parent);

// The content of the settings window and of the main window's Settings tab: the
// settings screen, filling it.
class SettingsWindowView : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindowView(SettingsViewModel::Services services, QWidget *parent = nullptr);

    SettingsView *settingsView() const { return m_view; }

private:
    SettingsView *m_view;
};

} // namespace tamlo
