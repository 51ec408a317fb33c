#pragma once

#include "app/ApplicationMenu.h"

#include <QColor>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace tamlo {

class AuthManagerInterface;
class Scheduler;

// The program's place in the panel: a tray icon (tooltip "Tamlo") showing the flame
// in the panel's foreground colour, redrawn on every focus level published by
// FocusManager::shared() (the same flame at every level). A click opens the menu
// router's popup; the context menu is the program's menu with "Quit Tamlo".
class StatusBarController final : public QObject
{
    Q_OBJECT
public:
    // mainMenu: the context menu (not owned); foreground: the panel's text colour.
    StatusBarController(AuthManagerInterface *authManager, Scheduler &scheduler, QMenu *mainMenu,
                        std::function<QWidget *()> makePopover, QColor foreground, QObject *parent = nullptr);
    ~StatusBarController() override;

    QSystemTrayIcon *statusItem() const { return m_statusItem.get(); }
    ApplicationMenu *applicationMenu() const { return m_applicationMenu; }
    // How often the icon was drawn since the controller was made.
    int iconUpdateCount() const { return m_iconUpdates; }

    // The initial look: the "flame.fill" symbol, tooltip "Tamlo", shown.
    void configureStatusItemButton();
    // Redraws the icon for every focus level value, the current one first (on the
    // next turn of the event loop).
    void observeFocusLevel();
    void updateStatusIcon();

private:
    void attachMenu(AuthManagerInterface *authManager, std::function<QWidget *()> makePopover);

    Scheduler &m_scheduler;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    QPointer<QMenu> m_mainMenu;
    QPointer<ApplicationMenu> m_applicationMenu;
    QMetaObject::Connection m_focusLevelObserver;
    QColor m_foreground;
    int m_iconUpdates = 0;
};

} // namespace tamlo
