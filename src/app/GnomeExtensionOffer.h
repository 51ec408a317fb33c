#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tamlo {

class UserDefaults;

// GNOME on Wayland tells no program which application is in front; only an
// extension of GNOME Shell can. This asks the person, once, whether Tamlo may
// install its own extension for them; on yes it installs and switches it on and
// says what follows (it starts with the next login unless GNOME Shell already knows
// it). Declining is remembered; nothing is installed without a yes.
class GnomeExtensionOffer final : public QObject
{
    Q_OBJECT
public:
    static const QString kAnsweredKey; // "gnomeShellExtensionOffered"
    static const QString kTitle;
    static const QString kMessage;

    struct Services
    {
        UserDefaults &defaults;
        // Installs the extension; nothing on success, otherwise why not.
        std::function<std::optional<QString>()> install;
        // Switches it on; true when it runs at once.
        std::function<bool()> enable;
    };

    explicit GnomeExtensionOffer(Services services, QObject *parent = nullptr);

    // Whether to ask: the extension is missing and the person has not answered yet.
    bool shouldOffer(bool extensionMissing) const;

    // Asks (a window of its own, not modal); the answer is taken when a button is
    // pressed.
    void offer(QWidget *parent = nullptr);
    QMessageBox *dialog() const { return m_dialog; }

    // The person's yes: installs and switches on; the text that says what follows.
    QString accept();
    // The person's no.
    void decline();

private:
    Services m_services;
    QPointer<QMessageBox> m_dialog;
};

} // namespace tamlo
