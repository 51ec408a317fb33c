/*
 * Builds the settings screen as a scrolling page of five cards and keeps it in step with a
 * SettingsViewModel that the screen creates and owns. The constructor builds each card through a
 * table of member builders, which also store the widgets refresh updates later. Every changed
 * signal from the model runs refresh, which copies the whole model state into those widgets, then
 * followDialogs, which opens the delete confirmation, a result alert or the privacy policy when
 * the model asks for one and none is open. Dialogs answer through the model, and two remembered
 * values make screen-reader announcements fire only on transitions.
 */
#include "ui/settings/SettingsView.h"

#include "ui/components/Announcement.h"
#include "ui/components/ControlButton.h"
#include "ui/components/FocusMemory.h"
#include "ui/components/SectionHeader.h"
#include "ui/components/SpokenText.h"
#include "ui/components/Symbols.h"
#include "ui/components/TamloCard.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/ToggleSwitch.h"
#include "ui/components/Typography.h"
#include "ui/components/WindowFocus.h"
#include "ui/settings/PrivacyPolicyView.h"
#include "ui/settings/SettingsControls.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace tamlo {

namespace {

// Page padding and the gap between sections, both handed to ScrollPage.
constexpr int kPadding = 24;
constexpr int kSectionSpacing = 24;

// Installs a margin-free vertical layout on owner and returns it, so each card's content starts at
// the card widget's edges and only the spacing differs between cards.
QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// An alert in the program's look: the symbol, the title in bold over the text. A
// server's message is shown as it came, never read as markup; Qt gives the
// informative label no format of its own, so it is set on the label.
QMessageBox *makeAlert(const QString &title, const QString &text, const QString &symbol, const QColor &color,
                       QWidget *parent)
{
    // Parented to the caller's widget; the callers set Qt::WA_DeleteOnClose, so each alert is
    // deleted once closed. The title serves as both the window title and the bold main text.
    auto *alert = new QMessageBox(parent);
    alert->setWindowTitle(title);
    // The alert's device pixel ratio is passed so the symbol can be drawn at the density of the
    // screen it appears on.
    alert->setIconPixmap(symbolPixmap(symbol, 40, color, alert->devicePixelRatioF()));
    alert->setTextFormat(Qt::PlainText);
    alert->setText(title);
    alert->setInformativeText(text);
    // The labels are found by QMessageBox's internal object names; when a name is not found the
    // lookup yields null and that label keeps Qt's defaults.
    if (auto *label = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setFont(systemFont(14, FontWeight::semibold));
    if (auto *label = alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        label->setFont(systemFont(12));
    }
    return alert;
}

// "Sign Out", "Delete Account" and "Clear Location Cache" share this look.
SettingsFilledButton *redButton(const QString &title, QWidget *parent)
{
    return new SettingsFilledButton(title, Theme::negative(), Qt::white, systemFont(12, FontWeight::medium), parent);
}

} // namespace

SettingsView::SettingsView(SettingsViewModel::Services services, QWidget *parent)
    : ScrollPage(kPadding, kSectionSpacing, parent)
    , m_model(new SettingsViewModel(std::move(services), this))
{
    setAccessibleName(QStringLiteral("Settings"));
    QWidget *content = this->content();
    QVBoxLayout *page = contentColumn();

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(
        new TextLabel(QStringLiteral("Settings"), systemFont(24, FontWeight::semibold), Theme::textPrimary(), content));
    header->addWidget(new TextLabel(QStringLiteral("Configure app preferences and privacy"), systemFont(14),
                                    Theme::textSecondary(), content));
    page->addLayout(header);

    // Each entry pairs a header with the member function that builds its card's content. The array
    // order is the page order, and every builder also fills the member pointers that refresh
    // dereferences, so all of them must run before the first refresh.
    const struct
    {
        const char *title;
        const char *symbol;
        QWidget *(SettingsView::*make)(QWidget *);
    } sections[] = {
        {"About", "info.circle", &SettingsView::makeAbout},
        {"General", "gearshape", &SettingsView::makeGeneral},
        {"Account", "person.circle", &SettingsView::makeAccount},
        {"Privacy & Data", "lock.shield", &SettingsView::makePrivacy},
        {"Location Detection", "location", &SettingsView::makeLocation},
    };
    for (const auto &section : sections) {
        const QString title = QString::fromUtf8(section.title);
        page->addWidget(new SectionHeader(title, QString::fromLatin1(section.symbol), nullptr, content));
        // The builder is called through the member pointer with content as its parent, and
        // TamloCard wraps what it returns.
        auto *card = new TamloCard(TamloCardStyle::standard, (this->*section.make)(content), content);
        card->setAccessibleName(title);
        page->addWidget(card);
    }
    // The stretch takes the spare height, keeping the cards packed at the top when the window is
    // taller than the page.
    page->addStretch(1);
    // The content widget is handed to the scroll area only after it is filled.
    setWidget(content);

    // Tab reads the page top to bottom, whatever came and went (an update's button,
    // the account's buttons).
    followLayoutInTabOrder(this, [] { return QList<QWidget *>(); });

    // Every model change repaints the whole page from the model first, then opens any dialog the
    // new state asks for.
    connect(m_model, &SettingsViewModel::changed, this, [this] {
        refresh();
        followDialogs();
    });
    // Gives the widgets the model's starting values. followDialogs is not run here, so no dialog
    // opens until the model first signals a change.
    refresh();
}

SettingsView::~SettingsView() = default;

QWidget *SettingsView::makeAbout(QWidget *parent)
{
    auto *card = new QWidget(parent);
    auto *stack = column(card, 8);

    auto *versions = new QHBoxLayout;
    versions->setSpacing(6);
    versions->addWidget(
        new TextLabel(QStringLiteral("Version ") + m_model->appVersion(), systemFont(12), Theme::textPrimary(), card));
    versions->addWidget(new TextLabel(QStringLiteral("| Build ") + m_model->buildNumber(), systemFont(12),
                                      Theme::textSecondary(), card));
    versions->addStretch(1);
    stack->addLayout(versions);

    auto *status = new QHBoxLayout;
    status->setSpacing(4);
    m_statusSymbol = new SymbolIcon(QString(), 12, Theme::textSecondary(), card);
    // The status and the check time as one text, which wraps as a whole.
    m_statusText = new TextLabel(QString(), systemFont(11), Theme::textSecondary(), card);
    m_statusText->setWordWrap(true);
    // Top alignment keeps the symbol beside the first line when the status text wraps.
    status->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    status->addWidget(m_statusText, 1);
    stack->addLayout(status);

    m_checkButton = new SettingsFilledButton(QStringLiteral("Check for Updates"), Theme::blue(), Qt::white,
                                             systemFont(12, FontWeight::medium), card);
    m_checkButton->setSymbol(QStringLiteral("arrow.triangle.2.circlepath"));
    // The click only asks the model; the busy look, the disabled state and the outcome come back
    // through changed and refresh.
    connect(m_checkButton, &QAbstractButton::clicked, m_model, &SettingsViewModel::checkForUpdates);
    stack->addWidget(m_checkButton);

    // Built untitled; refresh sets its title and shows it only while the model offers a version to
    // install.
    m_updateButton =
        new SettingsFilledButton(QString(), Theme::accent(), Qt::white, systemFont(12, FontWeight::semibold), card);
    m_updateButton->setSymbol(QStringLiteral("arrow.down.circle.fill"));
    m_updateButton->setAccessibleDescription(QStringLiteral("Downloads and restarts Tamlo"));
    connect(m_updateButton, &QAbstractButton::clicked, m_model, &SettingsViewModel::installUpdate);
    stack->addWidget(m_updateButton);
    // Holds the offer's line, either the install note or the reason installing is unavailable;
    // refresh fills it and shows it.
    m_updateLine = new TextLabel(QString(), systemFont(11), Theme::textSecondary(), card);
    m_updateLine->setWordWrap(true);
    stack->addWidget(m_updateLine);
    return card;
}

QWidget *SettingsView::makeGeneral(QWidget *parent)
{
    auto *card = new QWidget(parent);
    auto *stack = column(card, 8);
    m_launchAtLogin = new SettingsToggleRow(QStringLiteral("Launch at Login"),
                                            QStringLiteral("Automatically start Tamlo when you log in"), card);
    // The request goes to the model; refresh then sets the switch from model.launchAtLogin(), so
    // the switch reflects the model's value.
    connect(m_launchAtLogin->toggle(), &ToggleSwitch::toggleRequested, m_model, &SettingsViewModel::setLaunchAtLogin);
    stack->addWidget(m_launchAtLogin);
    // Empty at build time; refresh sets its text and shows it only while the model reports a
    // launch-at-login error.
    m_launchAtLoginError =
        new SettingsResultLine(QStringLiteral("exclamationmark.triangle.fill"), Theme::negative(), card);
    stack->addWidget(m_launchAtLoginError);
    return card;
}

QWidget *SettingsView::makeAccount(QWidget *parent)
{
    auto *card = new QWidget(parent);
    auto *stack = column(card, 12);
    m_email = new TextLabel(QString(), systemFont(12), Theme::textSecondary(), card);
    m_email->setElided();
    stack->addWidget(m_email);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Sign Out and Delete Account are shown by refresh only when the model offers account actions,
    // while refresh never hides Quit.
    m_signOut = redButton(QStringLiteral("Sign Out"), card);
    m_signOut->setAccessibleDescription(QStringLiteral("Signs out of your account"));
    connect(m_signOut, &QAbstractButton::clicked, m_model, &SettingsViewModel::signOut);
    m_deleteAccount = redButton(QStringLiteral("Delete Account"), card);
    m_deleteAccount->setAccessibleDescription(QStringLiteral("Permanently deletes your account and data"));
    // The click only asks the model; the confirmation opens from followDialogs once the model
    // flags it, and the answer goes back through answerDeleteAccountAlert.
    connect(m_deleteAccount, &QAbstractButton::clicked, m_model, &SettingsViewModel::requestAccountDeletion);
    buttons->addWidget(m_signOut);
    buttons->addWidget(m_deleteAccount);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    m_quit = new SettingsFilledButton(QStringLiteral("Quit Tamlo"), Theme::surfaceRaised(), Theme::textPrimary(),
                                      systemFont(12, FontWeight::medium), card);
    m_quit->setAccessibleDescription(QStringLiteral("Closes the application"));
    connect(m_quit, &QAbstractButton::clicked, m_model, &SettingsViewModel::quitApplication);
    stack->addWidget(m_quit);
    return card;
}

QWidget *SettingsView::makePrivacy(QWidget *parent)
{
    auto *card = new QWidget(parent);
    auto *stack = column(card, 12);
    m_privacyRow = new SettingsButtonRow(QStringLiteral("doc.text"), QStringLiteral("Privacy Policy"), card);
    // The click only asks the model; the policy sheet is opened by followDialogs when the model
    // flags it.
    connect(m_privacyRow, &QAbstractButton::clicked, m_model, &SettingsViewModel::showPrivacyPolicy);
    stack->addWidget(m_privacyRow);
    m_exportRow =
        new SettingsButtonRow(QStringLiteral("square.and.arrow.down"), QStringLiteral("Export My Data"), card);
    connect(m_exportRow, &QAbstractButton::clicked, m_model, &SettingsViewModel::exportData);
    stack->addWidget(m_exportRow);
    // Success and error lines sit under the export row; refresh shows each only while the model
    // holds the matching value.
    m_exported = new SettingsResultLine(QStringLiteral("checkmark.circle.fill"), Theme::positive(), card);
    stack->addWidget(m_exported);
    m_exportError = new SettingsResultLine(QStringLiteral("exclamationmark.triangle.fill"), Theme::negative(), card);
    stack->addWidget(m_exportError);
    m_analytics = new SettingsToggleRow(QStringLiteral("Help Improve Tamlo"),
                                        QStringLiteral("Share anonymous usage data to help us improve the app"), card);
    connect(m_analytics->toggle(), &ToggleSwitch::toggleRequested, m_model, &SettingsViewModel::setAnalyticsEnabled);
    stack->addWidget(m_analytics);
    return card;
}

QWidget *SettingsView::makeLocation(QWidget *parent)
{
    auto *card = new QWidget(parent);
    auto *stack = column(card, 12);
    auto *explanation =
        new TextLabel(QStringLiteral("Google Places API automatically detects your location when you move"),
                      systemFont(11), Theme::textSecondary(), card);
    explanation->setWordWrap(true);
    stack->addWidget(explanation);
    m_clearCache = redButton(QStringLiteral("Clear Location Cache"), card);
    connect(m_clearCache, &QAbstractButton::clicked, m_model, &SettingsViewModel::clearLocationCache);
    stack->addWidget(m_clearCache);
    m_cacheCleared = new SettingsResultLine(QStringLiteral("checkmark.circle.fill"), Theme::positive(), card);
    // The text is fixed here; refresh only toggles visibility, from isShowingClearCacheAlert().
    m_cacheCleared->setText(QStringLiteral("Cache cleared!"));
    stack->addWidget(m_cacheCleared);
    return card;
}

void SettingsView::refresh()
{
    // Copies every piece of model state into the widgets on each call, so the order in which model
    // changes arrive does not matter. Only m_shownStatus and m_wasExporting carry anything from
    // one call to the next.
    const SettingsViewModel &model = *m_model;

    const settings::StatusSymbol symbol = model.statusSymbol();
    m_statusSymbol->setSymbol(symbol.symbol);
    m_statusSymbol->setColor(symbol.color);
    const std::optional<QString> lastChecked = model.lastCheckedText();
    m_statusText->setText(model.statusText() + (lastChecked ? u' ' + *lastChecked : QString()));
    const bool checking = model.isCheckingForUpdates();
    // The check's outcome stays on the button, which keeps the focus meanwhile, and is
    // announced once as it comes.
    setAccessibleDescriptionIfChanged(
        m_checkButton, settings::checkButtonDescription(model.statusText(), checking || lastChecked.has_value()));
    m_checkButton->setBusy(checking);
    setEnabledKeepingFocus(m_checkButton, !checking);
    // Said when the status comes, not when the checking flag clears: the two come in
    // either order, and the flag may clear before any answer.
    const UpdateStatus status = model.updateStatus();
    // Compared against the status the previous refresh showed, before m_shownStatus is overwritten
    // below; updating it first would hide every transition.
    if (const std::optional<QString> outcome = settings::checkOutcomeAnnouncement(m_shownStatus, status))
        announceToScreenReaders(m_checkButton, *outcome);
    m_shownStatus = status;
    const settings::UpdateOffer offer = model.updateOffer();
    // The button is hidden when no version is offered; its title and accessible name change only
    // when one is.
    m_updateButton->setVisible(offer.installVersion.has_value());
    if (offer.installVersion) {
        m_updateButton->setText(QStringLiteral("Update to ") + *offer.installVersion);
        m_updateButton->setAccessibleName(QStringLiteral("Update to version ") + *offer.installVersion);
        // The title's length changes the button's size hint, so the layout is told to recompute
        // it.
        m_updateButton->updateGeometry();
    }
    m_updateLine->setText(offer.line.value_or(QString()));
    m_updateLine->setVisible(offer.line.has_value());

    // The switch is set from the model on every refresh, so it shows the model's value after any
    // toggle request.
    m_launchAtLogin->toggle()->setOn(model.launchAtLogin());
    m_launchAtLoginError->setText(model.launchAtLoginError().value_or(QString()));
    m_launchAtLoginError->setVisible(model.launchAtLoginError().has_value());

    const std::optional<QString> email = model.email();
    m_email->setText(email.value_or(QString()));
    m_email->setVisible(email.has_value());
    const bool accountActions = model.showsAccountActions();
    m_signOut->setVisible(accountActions);
    m_deleteAccount->setVisible(accountActions);
    m_exportRow->setVisible(model.showsDataExport());

    const std::optional<QString> exported = model.exportedFileName();
    // The text is set even when nothing was exported; the line is then hidden.
    m_exported->setText(QStringLiteral("Exported to: ") + exported.value_or(QString()));
    m_exported->setVisible(exported.has_value());
    m_exportError->setText(model.exportError().value_or(QString()));
    m_exportError->setVisible(model.exportError().has_value());
    // The export's outcome stays on its row, which keeps the focus meanwhile, and is
    // announced once as it comes.
    const QString exportOutcome = exported ? m_exported->text() : model.exportError().value_or(QString());
    setAccessibleDescriptionIfChanged(m_exportRow, exportOutcome);
    const bool exporting = model.isExportingData();
    m_exportRow->setLoading(exporting);
    // Announced only on the step from exporting to finished, which is why m_wasExporting takes the
    // new value only afterwards.
    if (m_wasExporting && !exporting)
        announceToScreenReaders(m_exportRow, exportOutcome);
    m_wasExporting = exporting;
    m_analytics->toggle()->setOn(model.isAnalyticsEnabled());

    m_cacheCleared->setVisible(model.isShowingClearCacheAlert());
}

// Each dialog opens only when the model asks for it and its QPointer is null. With
// Qt::WA_DeleteOnClose the closed dialog is deleted and the pointer clears itself, so a later
// request builds a fresh one, while repeated changed signals during an open dialog never stack a
// second copy.
void SettingsView::followDialogs()
{
    // Window-modal and opened with open(): the event loop keeps running underneath.
    if (m_model->isShowingDeleteAccountAlert() && !m_deleteConfirmation) {
        QMessageBox *alert = makeDeleteConfirmation(this);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        // The confirmation takes the focus and, closed, gives it back to the control
        // that opened it.
        const QPointer<QWidget> opener = QApplication::focusWidget() ? QApplication::focusWidget() : m_deleteAccount;
        // The model is the connection's context, so the answer is dropped if the model is
        // destroyed first.
        connect(alert, &QMessageBox::finished, m_model, [this, alert, opener] {
            const QAbstractButton *clicked = alert->clickedButton();
            // Only a click on the DestructiveRole button confirms; Cancel, Escape or a close
            // without any button report false.
            m_model->answerDeleteAccountAlert(clicked && alert->buttonRole(const_cast<QAbstractButton *>(clicked)) ==
                                                             QMessageBox::DestructiveRole);
            // Focus goes back only to a control that is still visible and enabled.
            if (opener && opener->isVisible() && opener->isEnabled()) {
                opener->activateWindow();
                opener->setFocus(Qt::OtherFocusReason);
            }
        });
        // Stored before open(), so a changed signal arriving while it opens sees the alert and
        // does not build another.
        m_deleteConfirmation = alert;
        alert->open();
        // With the ring when the keyboard opened it.
        if (QAbstractButton *cancel = alert->escapeButton())
            cancel->setFocus(window()->testAttribute(Qt::WA_KeyboardFocusChange) ? Qt::TabFocusReason
                                                                                 : Qt::OtherFocusReason);
    }

    const std::optional<settings::SettingsAlert> result = m_model->currentAlert();
    if (result && !m_resultAlert) {
        QMessageBox *alert = makeResultAlert(*result, this);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        connect(alert, &QMessageBox::finished, m_model, [this] {
            // Cleared before dismissAlert, so that if dismissing makes the model offer a next
            // alert, followDialogs is not held back by this closing one.
            m_resultAlert = nullptr;
            m_model->dismissAlert();
        });
        m_resultAlert = alert;
        alert->open();
    }

    if (m_model->isShowingPrivacyPolicy() && !m_privacySheet) {
        auto *sheet = new QDialog(this);
        sheet->setWindowTitle(QStringLiteral("Privacy Policy"));
        sheet->setWindowModality(Qt::WindowModal);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *policy = new PrivacyPolicyView(sheet);
        layout->addWidget(policy);
        // The policy's own close request accepts the dialog; however it closes, finished tells the
        // model the sheet is gone.
        connect(policy, &PrivacyPolicyView::closeRequested, sheet, &QDialog::accept);
        connect(sheet, &QDialog::finished, m_model, &SettingsViewModel::privacyPolicyClosed);
        m_privacySheet = sheet;
        sheet->open();
    }
}

// The ControlButtons are created without a parent and handed to the box by addButton. Cancel is
// the reject and escape button, and Delete is the destructive one that followDialogs checks for.
QMessageBox *makeDeleteConfirmation(QWidget *parent)
{
    QMessageBox *alert =
        makeAlert(QString::fromLatin1(settings::kDeleteAlertTitle), QString::fromLatin1(settings::kDeleteAlertMessage),
                  QStringLiteral("exclamationmark.triangle.fill"), Theme::amber(), parent);
    // The kit's buttons: they show the focus ring, which the desktop's push buttons
    // draw too faintly on the dark theme. "Cancel" is the one Return presses, as it
    // has the focus when the alert opens.
    auto *cancel =
        new ControlButton(QStringLiteral("Cancel"), ControlButton::Style::bordered, ControlButton::Size::regular);
    auto *destroy = new ControlButton(QStringLiteral("Delete"), ControlButton::Style::borderedProminent,
                                      ControlButton::Size::regular);
    // Tinted with the theme's negative colour to mark the destructive choice.
    destroy->setTint(Theme::negative());
    alert->addButton(cancel, QMessageBox::RejectRole);
    alert->addButton(destroy, QMessageBox::DestructiveRole);
    alert->setEscapeButton(cancel);
    return alert;
}

QMessageBox *makeResultAlert(const settings::SettingsAlert &result, QWidget *parent)
{
    // Critical alerts get the red triangle, informational ones the blue info circle.
    const bool critical = result.style == settings::SettingsAlert::Style::critical;
    QMessageBox *alert =
        makeAlert(result.messageText, result.informativeText,
                  critical ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("info.circle.fill"),
                  critical ? Theme::negative() : Theme::blue(), parent);
    // The single OK is the default button, so Return closes the alert.
    alert->setDefaultButton(alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    return alert;
}

QAbstractButton *SettingsView::checkForUpdatesButton() const
{
    return m_checkButton;
}
QAbstractButton *SettingsView::updateToButton() const
{
    return m_updateButton;
}
// Returns the switch inside the row rather than the row itself; analyticsSwitch does the same.
QAbstractButton *SettingsView::launchAtLoginSwitch() const
{
    return m_launchAtLogin->toggle();
}
QAbstractButton *SettingsView::signOutButton() const
{
    return m_signOut;
}
QAbstractButton *SettingsView::deleteAccountButton() const
{
    return m_deleteAccount;
}
QAbstractButton *SettingsView::quitButton() const
{
    return m_quit;
}
QAbstractButton *SettingsView::privacyPolicyRow() const
{
    return m_privacyRow;
}
QAbstractButton *SettingsView::exportRow() const
{
    return m_exportRow;
}
QAbstractButton *SettingsView::analyticsSwitch() const
{
    return m_analytics->toggle();
}
QAbstractButton *SettingsView::clearCacheButton() const
{
    return m_clearCache;
}

// Creates the settings screen with the services moved in and lays it out with no margins, so it
// fills this widget.
SettingsWindowView::SettingsWindowView(SettingsViewModel::Services services, QWidget *parent)
    : QWidget(parent)
    , m_view(new SettingsView(std::move(services), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

} // namespace tamlo

#include "moc_SettingsView.cpp"
