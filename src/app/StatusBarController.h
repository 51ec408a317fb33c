#pragma once

#include "app/ApplicationMenu.h"
#include "platform/StatusItem.h"

#include <QColor>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace tamlo {

class AuthManagerInterface;
class DesktopAppearance;
class FocusEngineInterface;
class Scheduler;

// The program's place in the panel: a status item (title and tooltip "Tamlo") showing
// the flame, filling its slot, in the panel's foreground colour (or, while the
// desktop states no light or dark preference, a flame that reads on both), redrawn on
// every focus level the engine publishes (the same flame at every level) and whenever
// the desktop turns light or dark. A click opens the menu router's popup; the context
// click opens the program's menu with "Quit Tamlo" where the panel says.
class StatusBarController final : public QObject
{
    Q_OBJECT
public:
    // engine: the focus engine whose level the icon follows (not owned; may be null);
    // mainMenu: the context menu (not owned); appearance: the desktop's light or dark
    // look, followed (not owned; may be null); statusItem: the item shown early by
    // showStatusItem, taken over; null makes one for the desktop.
    StatusBarController(AuthManagerInterface *authManager, FocusEngineInterface *engine, Scheduler &scheduler,
                        QMenu *mainMenu, std::function<QWidget *()> makePopover,
                        DesktopAppearance *appearance = nullptr, std::unique_ptr<StatusItem> statusItem = nullptr,
                        QObject *parent = nullptr);
    ~StatusBarController() override;

    // The item for this desktop: a StatusNotifierItem of our own where the session bus
    // has a StatusNotifierWatcher, Qt's tray icon otherwise (XEmbed trays).
    static std::unique_ptr<StatusItem> makeStatusItem();
    // Whether the desktop shows status items now: a StatusNotifierWatcher or a tray.
    static bool isTrayAvailable();
    // The flame that reads on either panel, shown at once: the first thing the program
    // does, so that the tray docks it while the rest starts.
    static std::unique_ptr<StatusItem> showStatusItem();

    StatusItem *statusItem() const { return m_statusItem.get(); }
    ApplicationMenu *applicationMenu() const { return m_applicationMenu; }
    // How often the icon was drawn since the controller was made.
    int iconUpdateCount() const { return m_iconUpdates; }
    // The flame's colour now; nothing for the flame that reads on both panels.
    std::optional<QColor> foreground() const;

    // The initial look: the flame, title and tooltip "Tamlo", shown.
    void configureStatusItemButton();
    void updateStatusIcon();
    // The popover at the icon with the focus on its first tab, for the keyboard.
    void openPopoverWithKeyboard();

signals:
    // The popover came on screen or left it.
    void popoverShownChanged(bool shown);

private:
    // Redraws the icon for every focus level value, the current one first (on the
    // next turn of the event loop).
    void observeFocusLevel(FocusEngineInterface *engine);
    void attachMenu(AuthManagerInterface *authManager, std::function<QWidget *()> makePopover);
    void onActivated(StatusItem::Activation reason, QPoint position);
    // Where the popover opens: the item, else the point of its last click, else the
    // top right of the screen (where panels keep their items).
    QRect popoverAnchor() const;

    Scheduler &m_scheduler;
    std::unique_ptr<StatusItem> m_statusItem;
    QPointer<QMenu> m_mainMenu;
    QPointer<ApplicationMenu> m_applicationMenu;
    QPointer<DesktopAppearance> m_appearance;
    int m_iconUpdates = 0;
    std::optional<QPoint> m_lastClick;
};

} // namespace tamlo
