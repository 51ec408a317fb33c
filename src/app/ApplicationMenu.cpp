#include "app/ApplicationMenu.h"

#include "account/AuthManagerInterface.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "ui/components/WindowFocus.h"
#include "ui/popover/LoginView.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tamlo {

ApplicationMenu::ApplicationMenu(AuthManagerInterface *authManager, Scheduler &scheduler, PopoverFactory makePopover,
                                 QObject *parent)
    : QObject(parent)
    , m_authManager(authManager)
    , m_scheduler(scheduler)
    , m_makePopover(std::move(makePopover))
{}

ApplicationMenu::~ApplicationMenu()
{
    if (m_menu)
        m_menu->removeEventFilter(this);
}

QWidget *ApplicationMenu::buildMenu()
{
    if (m_menu)
        return m_menu.get();
    // A frameless tool window rather than a Qt popup: screen readers see a tool
    // window's widgets, and none of a popup's. It behaves as a popover all the same:
    // Escape, a click elsewhere and the loss of focus close it.
    m_menu = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_menu->setObjectName(QStringLiteral("ApplicationMenu"));
    readAsWindow(m_menu.get());
    m_menu->setWindowTitle(QStringLiteral("Tamlo"));
    m_menu->setAccessibleName(kAccessibleName);
    m_menu->setFixedSize(kWidth, kHeight);
    m_menu->setAutoFillBackground(true);
    m_menu->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_menu && m_menu->isAncestorOf(now))
            m_lastFocus = now;
    });
    auto *close = new QAction(m_menu.get());
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &ApplicationMenu::close);
    m_menu->addAction(close);
    auto *layout = new QVBoxLayout(m_menu.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setRootView(makeRootView());

    // Every sign-in value, the current one first, refreshes the content a little later.
    const auto scheduleRefresh = [this] {
        m_scheduler.singleShot(seconds(kRefreshDelay), this, [this] { refresh(); });
    };
    if (m_authManager)
        connect(m_authManager, &AuthManagerInterface::isAuthenticatedChanged, this, scheduleRefresh);
    scheduleRefresh();
    return m_menu.get();
}

QWidget *ApplicationMenu::makeRootView()
{
    if (!showsSignedInContent(m_authManager)) {
        TAMLO_DEBUG(QStringLiteral("🔄 ApplicationMenu: Not authenticated, showing LoginView"));
        return new LoginView(m_authManager);
    }
    QWidget *popover = m_makePopover ? m_makePopover() : nullptr;
    return popover ? popover : new QWidget;
}

void ApplicationMenu::setRootView(QWidget *view)
{
    delete m_rootView.data();
    m_rootView = view;
    view->setParent(m_menu.get());
    m_menu->layout()->addWidget(view);
    view->show();
}

void ApplicationMenu::refresh()
{
    if (!m_menu || !m_rootView)
        return;
    const QString state = showsSignedInContent(m_authManager) ? QStringLiteral("true") : QStringLiteral("false");
    if (state == m_lastViewState) {
        TAMLO_DEBUG(QStringLiteral("🔄 ApplicationMenu: State unchanged, skipping view update"));
        return;
    }
    TAMLO_DEBUG(QStringLiteral("🔄 ApplicationMenu: State changed from '") + m_lastViewState + QStringLiteral("' to '") +
                state + QStringLiteral("', updating view"));
    m_lastViewState = state;
    ++m_rebuildCount;
    setRootView(makeRootView());
}

void ApplicationMenu::addAction(QAction *action)
{
    buildMenu()->addAction(action);
}

void ApplicationMenu::close()
{
    if (!m_menu)
        return;
    m_menu->hide();
    // Hiding the active window deactivates it first; that was no click elsewhere.
    m_sinceHidden.invalidate();
}

void ApplicationMenu::toggle(const QRect &anchor)
{
    QWidget *popup = buildMenu();
    if (popup->isVisible()) {
        close();
        return;
    }
    // The press on the icon took the focus and so closed the popover a moment ago;
    // this is the same click.
    constexpr qint64 kSameClickMs = 300;
    if (m_sinceHidden.isValid() && m_sinceHidden.elapsed() < kSameClickMs)
        return;
    showAt(anchor);
}

void ApplicationMenu::openWithKeyboard(const QRect &anchor)
{
    QWidget *popup = buildMenu();
    // (A tool window without a parent calls itself active whenever it shows.)
    if (QApplication::activeWindow() == popup) {
        focusFirstStop();
        return;
    }
    // Once the desktop made it the active window: before that the focus would come
    // without the keyboard's ring.
    m_focusFirstOnActivation = true;
    if (!popup->isVisible())
        showAt(anchor.isValid() ? anchor : m_anchor);
    else
        popup->activateWindow();
}

void ApplicationMenu::focusFirstStop()
{
    // The first stop of the content as Tab would reach it: in the tab bar, the tab of
    // the page that shows.
    if (QWidget *first = firstKeyboardStop(m_menu.get()))
        first->setFocus(Qt::TabFocusReason);
}

void ApplicationMenu::showAt(const QRect &anchor)
{
    QWidget *popup = buildMenu();
    m_anchor = anchor;
    const QRect target = anchor.isValid() ? anchor : QRect(QCursor::pos(), QSize(1, 1));
    const QScreen *screen = QGuiApplication::screenAt(target.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), popup->size());
    popup->move(popupPosition(target, popup->size(), available));
    popup->show();
    popup->raise();
    popup->activateWindow();
}

bool ApplicationMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_menu.get() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        emit shownChanged(event->type() == QEvent::Show);
    if (watched == m_menu.get() && event->type() == QEvent::WindowActivate) {
        // Opened by the keyboard: its first stop. Shown again: the control that had
        // the focus when it closed (hiding the window took the focus from it).
        if (m_focusFirstOnActivation)
            focusFirstStop();
        else if (m_lastFocus && m_lastFocus->isVisibleTo(m_menu.get()) && m_lastFocus->isEnabled())
            m_lastFocus->setFocus(Qt::ActiveWindowFocusReason);
        m_focusFirstOnActivation = false;
    }
    if (watched == m_menu.get() && event->type() == QEvent::Hide)
        m_focusFirstOnActivation = false;
    // A click in another window, or any other loss of focus, closes it. When that
    // click was on the tray icon, its activation follows at once and must not open
    // the popover again.
    if (watched == m_menu.get() && event->type() == QEvent::WindowDeactivate && m_menu->isVisible()) {
        const bool onIcon = m_anchor.isValid() && m_anchor.contains(QCursor::pos());
        m_menu->hide();
        if (onIcon)
            m_sinceHidden.start();
        else
            m_sinceHidden.invalidate();
    }
    return QObject::eventFilter(watched, event);
}

QPoint ApplicationMenu::popupPosition(const QRect &anchor, const QSize &size, const QRect &available)
{
    int x = anchor.x() + anchor.width() / 2 - size.width() / 2;
    const bool topHalf = anchor.y() + anchor.height() / 2 < available.y() + available.height() / 2;
    int y = topHalf ? anchor.bottom() + 1 : anchor.top() - size.height();
    // Inside the available area, the left and top edges winning when it is too small.
    x = std::max(available.left(), std::min(x, available.right() + 1 - size.width()));
    y = std::max(available.top(), std::min(y, available.bottom() + 1 - size.height()));
    return {x, y};
}

} // namespace tamlo

#include "moc_ApplicationMenu.cpp"
