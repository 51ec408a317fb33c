#include "app/StatusBarController.h"

#include "account/AuthManagerInterface.h"
#include "app/ApplicationMenu.h"
#include "app/MenuBarIcon.h"
#include "engine/FocusEngineInterface.h"
#include "platform/DesktopAppearance.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "ui/components/SpokenText.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include <utility>

namespace tamlo {

StatusBarController::StatusBarController(AuthManagerInterface *authManager, FocusEngineInterface *engine,
                                         Scheduler &scheduler, QMenu *mainMenu, std::function<QWidget *()> makePopover,
                                         DesktopAppearance *appearance, std::unique_ptr<QSystemTrayIcon> statusItem,
                                         QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_statusItem(statusItem ? std::move(statusItem) : std::make_unique<QSystemTrayIcon>())
    , m_mainMenu(mainMenu)
    , m_appearance(appearance)
{
    TAMLO_DEBUG(QStringLiteral("🔥 [StatusBarController] Initializing status bar item"));
    configureStatusItemButton();
    // The menu is attached on the next turn of the event loop, once start-up is done.
    m_scheduler.singleShot(
        Scheduler::Duration(0), this,
        [this, authManager = QPointer<AuthManagerInterface>(authManager),
         makePopover = std::move(makePopover)]() mutable { attachMenu(authManager, std::move(makePopover)); });
    observeFocusLevel(engine);
    if (m_appearance)
        connect(appearance, &DesktopAppearance::colorSchemeChanged, this, &StatusBarController::updateStatusIcon);
}

StatusBarController::~StatusBarController() = default;

std::unique_ptr<QSystemTrayIcon> StatusBarController::showStatusItem()
{
    auto statusItem =
        std::make_unique<QSystemTrayIcon>(menuBarIcon(menuBarForeground(DesktopAppearance::ColorScheme::noPreference)));
    statusItem->setToolTip(QStringLiteral("Tamlo"));
    statusItem->show();
    return statusItem;
}

void StatusBarController::configureStatusItemButton()
{
    TAMLO_DEBUG(QStringLiteral("🔥 [StatusBarController] configureStatusItemButton() called"));
    // The flame drawn as a path: no font is needed for the first icon.
    m_statusItem->setIcon(menuBarIcon(foreground()));
    m_statusItem->setToolTip(QStringLiteral("Tamlo"));
    if (m_mainMenu)
        m_statusItem->setContextMenu(m_mainMenu);
    m_statusItem->show();
    TAMLO_DEBUG(QStringLiteral("🔥 [StatusBarController] Button configured - isHidden: ") +
                (m_statusItem->isVisible() ? QStringLiteral("false") : QStringLiteral("true")));
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        TAMLO_DEBUG(QStringLiteral("⚠️ [StatusBarController] The desktop shows no tray right now"));
}

void StatusBarController::attachMenu(AuthManagerInterface *authManager, std::function<QWidget *()> makePopover)
{
    m_applicationMenu = new ApplicationMenu(authManager, m_scheduler, std::move(makePopover), this);
    connect(m_applicationMenu, &ApplicationMenu::shownChanged, this, &StatusBarController::popoverShownChanged);
    m_applicationMenu->buildMenu();
    // Ctrl+Q works while the popup has the keyboard.
    if (m_mainMenu) {
        for (QAction *action : m_mainMenu->actions()) {
            if (action->menuRole() == QAction::QuitRole)
                m_applicationMenu->addAction(action);
        }
    }
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The second of two quick clicks arrives as a double click: it toggles too.
        if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) && m_applicationMenu)
            m_applicationMenu->toggle(m_statusItem->geometry());
    });
}

void StatusBarController::openPopoverWithKeyboard()
{
    if (m_applicationMenu)
        m_applicationMenu->openWithKeyboard(m_statusItem->geometry());
}

void StatusBarController::observeFocusLevel(FocusEngineInterface *engine)
{
    m_engine = engine;
    if (engine) {
        connect(engine, &FocusEngineInterface::focusLevelChanged, this, &StatusBarController::updateStatusIcon);
        // The tooltip says the level and the minutes (also the StatusNotifier's).
        for (auto signal : {&FocusEngineInterface::focusLevelChanged, &FocusEngineInterface::elapsedSecondsChanged,
                            &FocusEngineInterface::isSessionActiveChanged})
            connect(engine, signal, this, &StatusBarController::updateToolTip);
    }
    // The current value, delivered just after subscribing.
    m_scheduler.singleShot(Scheduler::Duration(0), this, [this] { updateStatusIcon(); });
}

std::optional<QColor> StatusBarController::foreground() const
{
    return menuBarForeground(m_appearance ? m_appearance->colorScheme() : DesktopAppearance::ColorScheme::noPreference);
}

void StatusBarController::updateStatusIcon()
{
    m_statusItem->setIcon(menuBarIcon(foreground()));
    ++m_iconUpdates;
    updateToolTip();
}

void StatusBarController::updateToolTip()
{
    const bool active = m_engine && m_engine->isSessionActive();
    const QString text = active ? trayToolTip(true, m_engine->focusLevel(), m_engine->elapsedSeconds())
                                : trayToolTip(false, FocusLevel::idle, 0);
    // Set only on change: each set is a message on the session bus.
    if (m_statusItem->toolTip() != text)
        m_statusItem->setToolTip(text);
}

} // namespace tamlo
