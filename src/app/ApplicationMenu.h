#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;

namespace tamlo {

class AuthManagerInterface;
class Scheduler;

// The tray's menu router: a 360 x 420 popover window under (or above) the tray icon
// whose content is the sign-in view while nobody is signed in and the popover once
// someone is, or at once in local mode (nothing to sign in to). Escape, a click in
// another window and any loss of focus close it. Each published sign-in value schedules
// a refresh 0.1 s later; a refresh rebuilds the content only when the state it shows
// (lastViewState, "true" for the popover, "false" for the sign-in view, empty until
// the first refresh) differs from the one shown.
class ApplicationMenu final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 420;
    static constexpr double kRefreshDelay = 0.1; // seconds
    // What screen readers call the popup's window.
    static inline const QString kAccessibleName = QStringLiteral("Tamlo popover");

    // The popover shown while someone is signed in (a new view on each call).
    using PopoverFactory = std::function<QWidget *()>;

    ApplicationMenu(AuthManagerInterface *authManager, Scheduler &scheduler, PopoverFactory makePopover,
                    QObject *parent = nullptr);
    ~ApplicationMenu() override;

    // Makes the popup with its first content and subscribes to the sign-in state.
    // Once; later calls return the same popup.
    QWidget *buildMenu();

    QWidget *menu() const { return m_menu.get(); }
    QWidget *rootView() const { return m_rootView; }
    QString lastViewState() const { return m_lastViewState; }
    int rebuildCount() const { return m_rebuildCount; }

    // The content for the current sign-in state.
    QWidget *makeRootView();
    // The deferred refresh after a sign-in value.
    void refresh();

    // Shows the popup at the tray icon (anchor: the icon's screen rectangle, empty
    // when the desktop does not tell), or hides it when it is showing. Where a press
    // on the icon takes the focus from the open popup (closing it), the click's own
    // activation then leaves it closed.
    void toggle(const QRect &anchor);
    // Shows the popup at the tray icon it last opened at (or at the pointer) for the
    // keyboard, from another window: the focus on its first stop, with the ring. When
    // it shows already, the focus goes there too.
    void openWithKeyboard(const QRect &anchor);
    // Hides the popup.
    void close();
    // Adds an action (with its shortcut) to the popup.
    void addAction(QAction *action);

    // Where the popup goes: centred under an anchor in the upper half of the screen
    // (a top panel), above one in the lower half, kept inside the available area.
    static QPoint popupPosition(const QRect &anchor, const QSize &size, const QRect &available);

signals:
    // The popup came on screen (true) or left it (false); emitted before the desktop
    // activates or deactivates its window.
    void shownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRootView(QWidget *view);
    void showAt(const QRect &anchor);
    void focusFirstStop();

    QPointer<AuthManagerInterface> m_authManager;
    Scheduler &m_scheduler;
    PopoverFactory m_makePopover;
    std::unique_ptr<QWidget> m_menu;
    QPointer<QWidget> m_rootView;
    QString m_lastViewState;
    int m_rebuildCount = 0;
    QRect m_anchor;              // the tray icon it was last opened at
    QElapsedTimer m_sinceHidden; // how long ago a press on the icon took its focus
    bool m_focusFirstOnActivation = false;
    QPointer<QWidget> m_lastFocus; // the control in the popup that had the focus last
};

} // namespace tamlo
