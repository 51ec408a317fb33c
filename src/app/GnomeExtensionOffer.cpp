/*
 * Decides at start what to do about the GNOME Shell extension from what the injected installed
 * callback reports: an outdated one is reinstalled without asking, a current one that does not run
 * only gets a line of log, and a missing or unknown one leads to the offer dialog while no answer
 * is stored. The dialog's buttons lead to accept or decline, and both set the same answered flag
 * in the user defaults, so shouldOffer is false from then on. Accept installs through the install
 * callback, then tries enable, and a second message box reports the outcome. Missing callbacks
 * count as unknown, as the error "No installer", or as not running.
 */
#include "app/GnomeExtensionOffer.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace tamlo {

const QString GnomeExtensionOffer::kAnsweredKey = QStringLiteral("gnomeShellExtensionOffered");
const QString GnomeExtensionOffer::kTitle = QStringLiteral("See Which App You Focus In");
const QString GnomeExtensionOffer::kMessage = QStringLiteral(
    "GNOME does not tell other programs which application is in front. Tamlo can install a small GNOME Shell "
    "extension of its own that tells Tamlo the application's name and nothing else: never window titles or "
    "contents.\n\nIt is installed for you only (in ~/.local/share/gnome-shell/extensions) and can be removed in "
    "GNOME's Extensions app.");

GnomeExtensionOffer::GnomeExtensionOffer(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{}

bool GnomeExtensionOffer::shouldOffer(bool extensionMissing) const
{
    return extensionMissing && !m_services.defaults.boolValue(kAnsweredKey);
}

void GnomeExtensionOffer::checkAtStart(bool extensionRunning, QWidget *parent)
{
    // With no installed callback the state counts as unknown, which takes the offer path below.
    const Installed installed = m_services.installed ? m_services.installed() : Installed::unknown;
    switch (installed) {
    case Installed::outdated:
        // With no install callback this is the error "No installer"; a failure is logged and
        // nothing is offered, since the person already agreed once.
        if (const std::optional<QString> error =
                m_services.install ? m_services.install() : QStringLiteral("No installer")) {
            log::print(QStringLiteral("[Desktop] The GNOME Shell extension is out of date and could not be updated: ") +
                       *error);
            return;
        }
        // Both texts say the update only takes effect at the next login.
        log::print(extensionRunning ? QStringLiteral("[Desktop] The GNOME Shell extension was updated; GNOME Shell "
                                                     "runs the new version from the next login")
                                    : QStringLiteral("[Desktop] The GNOME Shell extension was out of date and is "
                                                     "updated for this GNOME Shell; it starts at the next login "
                                                     "(when it is on in GNOME's Extensions app)"));
        return;
    case Installed::current:
        if (!extensionRunning) {
            log::print(QStringLiteral("[Desktop] The GNOME Shell extension is installed but does not run: it starts "
                                      "at the next login, or switch it on in GNOME's Extensions app"));
        }
        return;
    // None and unknown both reach the offer, which shouldOffer limits to a shell where the
    // extension is not running and no answer is stored yet.
    case Installed::none:
    case Installed::unknown:
        if (shouldOffer(!extensionRunning))
            offer(parent);
        return;
    }
}

void GnomeExtensionOffer::offer(QWidget *parent)
{
    // The QPointer turns null once the open dialog deletes itself on close, so a second call while
    // it shows does nothing.
    if (m_dialog)
        return;
    auto *dialog = new QMessageBox(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(kTitle);
    dialog->setIconPixmap(symbolPixmap(QStringLiteral("flame.fill"), 40, Theme::accent(), dialog->devicePixelRatioF()));
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(kTitle);
    dialog->setInformativeText(kMessage);
    // The fonts are set only where Qt's message box labels are found under these object names;
    // otherwise they keep Qt's defaults.
    if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setFont(systemFont(14, FontWeight::semibold));
    if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        label->setFont(systemFont(12));
    }
    QPushButton *install = dialog->addButton(QStringLiteral("Install Extension"), QMessageBox::AcceptRole);
    QPushButton *notNow = dialog->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    dialog->setDefaultButton(install);
    dialog->setEscapeButton(notNow);
    connect(dialog, &QMessageBox::buttonClicked, this, [this, dialog, install](QAbstractButton *button) {
        // Every button but install, including Not Now reached through Escape, counts as no.
        if (button != install) {
            decline();
            return;
        }
        const QString result = accept();
        // The report takes the offer's parent rather than the offer itself, which deletes itself
        // once it closes.
        auto *done = new QMessageBox(dialog->parentWidget());
        done->setAttribute(Qt::WA_DeleteOnClose);
        done->setWindowTitle(kTitle);
        done->setTextFormat(Qt::PlainText);
        done->setText(result);
        done->addButton(QMessageBox::Ok);
        done->open();
    });
    m_dialog = dialog;
    dialog->open();
}

QString GnomeExtensionOffer::accept()
{
    // The flag is set before installing, so a failed install is reported but never offered again.
    m_services.defaults.setBool(kAnsweredKey, true);
    if (const std::optional<QString> error =
            m_services.install ? m_services.install() : QStringLiteral("No installer")) {
        log::print(QStringLiteral("[Desktop] The GNOME Shell extension could not be installed: ") + *error);
        return QStringLiteral("The extension could not be installed: ") + *error;
    }
    // With no enable callback the extension counts as not running, and the text asks for a new
    // login.
    const bool running = m_services.enable && m_services.enable();
    log::print(running
                   ? QStringLiteral("[Desktop] The GNOME Shell extension is installed and on")
                   : QStringLiteral("[Desktop] The GNOME Shell extension is installed; it starts at the next login"));
    return running ? QStringLiteral("The extension is on. Tamlo follows the application in front from its next start.")
                   : QStringLiteral("The extension is installed. Log out and back in to start it.");
}

void GnomeExtensionOffer::decline()
{
    // The same flag as accept: shouldOffer asks only while it is unset.
    m_services.defaults.setBool(kAnsweredKey, true);
}

} // namespace tamlo

#include "moc_GnomeExtensionOffer.cpp"
