/*
 * Shows the program's icon in the desktop panel and routes clicks on it. The constructor takes
 * over an item already on screen or makes one (a D-Bus StatusNotifierItem where a watcher exists,
 * else Qt's tray icon), draws the flame and shows it, then attaches the menu on the next
 * event-loop turn; until then m_applicationMenu is null and clicks do nothing. Every redraw goes
 * through updateStatusIcon: once after the first turn, on each focus-level change and on each
 * light or dark switch. Each redraw bumps the counter. The popover's anchor falls back from the
 * item's geometry to the last click, then to a screen corner.
 */
#include "app/StatusBarController.h"

#include "account/AuthManagerInterface.h"
#include "app/ApplicationMenu.h"
#include "app/MenuBarIcon.h"
#include "app/QtStatusItem.h"
#include "engine/FocusEngineInterface.h"
#include "platform/DesktopAppearance.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/linux/DBusStatusNotifierItem.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include <utility>

namespace tamlo {

StatusBarController::StatusBarController(AuthManagerInterface *authManager, FocusEngineInterface *engine,
                                         Scheduler &scheduler, QMenu *mainMenu, std::function<QWidget *()> makePopover,
                                         DesktopAppearance *appearance, std::unique_ptr<StatusItem> statusItem,
                                         QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_statusItem(statusItem ? std::move(statusItem) : makeStatusItem())
    , m_mainMenu(mainMenu)
    , m_appearance(appearance)
{
    TAMLO_DEBUG(QStringLiteral("🔥 [StatusBarController] Initializing status bar item"));
    // Runs before the deferred steps, so the icon is visible even while the menu is still missing.
    configureStatusItemButton();
    // The menu is attached on the next turn of the event loop, once start-up is done.
    m_scheduler.singleShot(
        Scheduler::Duration(0), this,
        [this, authManager = QPointer<AuthManagerInterface>(authManager),
         makePopover = std::move(makePopover)]() mutable { attachMenu(authManager, std::move(makePopover)); });
    connect(m_statusItem.get(), &StatusItem::activated, this, &StatusBarController::onActivated);
    observeFocusLevel(engine);
    if (m_appearance)
        connect(appearance, &DesktopAppearance::colorSchemeChanged, this, &StatusBarController::updateStatusIcon);
}

StatusBarController::~StatusBarController() = default;

// The bus is asked each time, so the choice follows the desktop at the moment of the call, not at
// program start.
std::unique_ptr<StatusItem> StatusBarController::makeStatusItem()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (DBusStatusNotifierItem::isWatcherPresent(bus)) {
        TAMLO_DEBUG(QStringLiteral("[Tray] A StatusNotifierItem on the session bus"));
        return std::make_unique<DBusStatusNotifierItem>(bus, QStringLiteral("tamlo"));
    }
    TAMLO_DEBUG(QStringLiteral("[Tray] No StatusNotifierWatcher: Qt's tray icon"));
    return std::make_unique<QtStatusItem>();
}

bool StatusBarController::isTrayAvailable()
{
    return DBusStatusNotifierItem::isWatcherPresent(QDBusConnection::sessionBus()) ||
           QSystemTrayIcon::isSystemTrayAvailable();
}

// Uses the no-preference scheme because no DesktopAppearance exists yet this early; the controller
// redraws in the real colour once it follows the desktop.
std::unique_ptr<StatusItem> StatusBarController::showStatusItem()
{
    std::unique_ptr<StatusItem> statusItem = makeStatusItem();
    statusItem->setIcon(menuBarIconImages(menuBarForeground(DesktopAppearance::ColorScheme::noPreference)));
    statusItem->setTitle(QStringLiteral("Tamlo"));
    statusItem->setToolTip(QStringLiteral("Tamlo"));
    statusItem->show();
    return statusItem;
}

void StatusBarController::configureStatusItemButton()
{
    TAMLO_DEBUG(QStringLiteral("🔥 [StatusBarController] configureStatusItemButton() called"));
    // The flame drawn as a path: no font is needed for the first icon.
    m_statusItem->setIcon(menuBarIconImages(foreground()));
    m_statusItem->setTitle(QStringLiteral("Tamlo"));
    m_statusItem->setToolTip(QStringLiteral("Tamlo"));
    m_statusItem->show();
    TAMLO_DEBUG(QStringLiteral("🔥 [StatusBarController] Button configured - isHidden: ") +
                (m_statusItem->isVisible() ? QStringLiteral("false") : QStringLiteral("true")));
    // Only logged: the item is shown anyway, so a tray that appears later can still dock it.
    if (!isTrayAvailable())
        TAMLO_DEBUG(QStringLiteral("⚠️ [StatusBarController] The desktop shows no tray right now"));
}

void StatusBarController::attachMenu(AuthManagerInterface *authManager, std::function<QWidget *()> makePopover)
{
    // Parented to this controller, so the menu lives no longer than it; m_applicationMenu is a
    // QPointer and reads null after that.
    m_applicationMenu = new ApplicationMenu(authManager, m_scheduler, std::move(makePopover), this);
    connect(m_applicationMenu, &ApplicationMenu::shownChanged, this, &StatusBarController::popoverShownChanged);
    m_applicationMenu->buildMenu();
    // Ctrl+Q works while the popup has the keyboard.
    if (m_mainMenu) {
        // Only actions whose role is QuitRole are copied into the popup, so the shortcut works
        // there without duplicating the rest of the main menu.
        for (QAction *action : m_mainMenu->actions()) {
            if (action->menuRole() == QAction::QuitRole)
                m_applicationMenu->addAction(action);
        }
    }
}

void StatusBarController::onActivated(StatusItem::Activation reason, QPoint position)
{
    // Stored for every kind of click, middle clicks too, so popoverAnchor has a point where the
    // item reports no geometry.
    m_lastClick = position;
    switch (reason) {
    // The second of two quick clicks arrives as a double click: it toggles too.
    case StatusItem::Activation::trigger:
    case StatusItem::Activation::doubleClick:
        // Null until attachMenu has run on the next event-loop turn; a click that early is
        // dropped.
        if (m_applicationMenu)
            m_applicationMenu->toggle(popoverAnchor());
        break;
    case StatusItem::Activation::context:
        if (m_mainMenu)
            m_mainMenu->popup(position);
        break;
    case StatusItem::Activation::middleClick:
        break;
    }
}

QRect StatusBarController::popoverAnchor() const
{
    // Used first when valid. Some panels report no geometry, and the last click is used then.
    const QRect geometry = m_statusItem->geometry();
    if (geometry.isValid())
        return geometry;
    if (m_lastClick)
        return {*m_lastClick, QSize(1, 1)};
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect available = screen->availableGeometry();
    return {available.topRight(), QSize(1, 1)};
}

void StatusBarController::openPopoverWithKeyboard()
{
    if (m_applicationMenu)
        m_applicationMenu->openWithKeyboard(popoverAnchor());
}

void StatusBarController::observeFocusLevel(FocusEngineInterface *engine)
{
    // With a null engine the icon is still drawn once by the scheduled call below, and then only
    // on colour-scheme changes.
    if (engine)
        connect(engine, &FocusEngineInterface::focusLevelChanged, this, &StatusBarController::updateStatusIcon);
    // The current value, delivered just after subscribing.
    m_scheduler.singleShot(Scheduler::Duration(0), this, [this] { updateStatusIcon(); });
}

std::optional<QColor> StatusBarController::foreground() const
{
    // Without an appearance object the no-preference scheme is used, the same as showStatusItem.
    return menuBarForeground(m_appearance ? m_appearance->colorScheme() : DesktopAppearance::ColorScheme::noPreference);
}

void StatusBarController::updateStatusIcon()
{
    m_statusItem->setIcon(menuBarIconImages(foreground()));
    // Counts every call, whether or not the colour actually changed.
    ++m_iconUpdates;
}

} // namespace tamlo

#include "moc_StatusBarController.cpp"
