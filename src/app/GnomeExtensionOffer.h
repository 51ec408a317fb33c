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
// it). Declining is remembered; nothing is installed without a yes. Once installed,
// the extension is kept up to date for the running shell at every start.
class GnomeExtensionOffer final : public QObject
{
    Q_OBJECT
public:
    static const QString kAnsweredKey; // "gnomeShellExtensionOffered"
    static const QString kTitle;
    static const QString kMessage;

    // Our extension as found at start, against the running GNOME Shell.
    enum class Installed {
        none,     // not installed for this person
        current,  // our files for the running shell
        outdated, // files of another version of the program, or of another kind of shell
        unknown,  // the shell does not say its version
    };

    struct Services
    {
        UserDefaults &defaults;
        // Installs the extension (the files for the running shell, over any earlier
        // ones); nothing on success, otherwise why not.
        std::function<std::optional<QString>()> install;
        // Switches it on; true when it runs at once.
        std::function<bool()> enable;
        // What is installed now.
        std::function<Installed()> installed;
    };

    explicit GnomeExtensionOffer(Services services, QObject *parent = nullptr);

    // At start on GNOME on Wayland. An extension of ours that is out of date (an
    // update of the program, or a GNOME Shell of another kind, such as 45 and later,
    // whose extensions are modules) is brought up to date: the person agreed to it
    // when it was installed. One that is missing is offered, once. What was done,
    // and why the application in front is not known while the extension does not
    // run, is said once on standard output. extensionRunning: the application in
    // front is read through it now.
    void checkAtStart(bool extensionRunning, QWidget *parent = nullptr);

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
