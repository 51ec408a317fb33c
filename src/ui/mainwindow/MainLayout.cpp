/*
 * Places the sidebar and the detail column side by side and slides the sidebar in and out. A tween
 * value from 0 to 1 feeds mainLayoutGeometry. The constructor, each step of the tween and each
 * resize call place, which sets both widgets' geometry and repaints the two background strips.
 * showSidebarChanged on the window state starts the tween toward 1 or 0. The keyboard actions
 * write only to the state, so a shortcut and a click take the same path.
 */
#include "ui/mainwindow/MainLayout.h"

#include "ui/components/Motion.h"
#include "ui/components/Theme.h"
#include "ui/mainwindow/DetailColumn.h"
#include "ui/mainwindow/MainWindowState.h"
#include "ui/mainwindow/Sidebar.h"

#include <QAction>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tamlo {

MainLayoutGeometry mainLayoutGeometry(const QSize &size, double sidebarReveal)
{
    // Clamping keeps any reveal outside 0 to 1 from sliding the sidebar past its width or out from
    // the wrong side.
    const double reveal = std::clamp(sidebarReveal, 0.0, 1.0);
    // With a reveal of 0.5 and a width of 220, the strip is 110 wide. The sidebar starts at x =
    // -110, so its right half shows, and the detail column starts at 110.
    const int strip = int(std::lround(Sidebar::kWidth * reveal));
    MainLayoutGeometry geometry;
    geometry.stripWidth = strip;
    geometry.sidebar = QRect(strip - Sidebar::kWidth, 0, Sidebar::kWidth, size.height());
    // The detail width never goes negative when the window is narrower than the strip.
    geometry.detail = QRect(strip, 0, std::max(0, size.width() - strip), size.height());
    return geometry;
}

MainLayout::MainLayout(const MainWindowServices &services, MainWindowState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_sidebar(new Sidebar(state, services.authManager, services.openPopover, this))
    , m_detail(new DetailColumn(services, state, this))
    , m_reveal(new TweenValue(state && !state->showSidebar() ? 0 : 1, this))
{
    connect(m_reveal, &TweenValue::valueChanged, this, &MainLayout::place);
    if (m_state)
        connect(m_state, &MainWindowState::showSidebarChanged, this, &MainLayout::followSidebar);

    // The keyboard: the sidebar toggle, and a shortcut per tab in sidebar order.
    auto *toggle = new QAction(QStringLiteral("Toggle Sidebar"), this);
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    toggle->setShortcutContext(Qt::WindowShortcut);
    connect(toggle, &QAction::triggered, this, [this] {
        if (m_state)
            m_state->toggleSidebar();
    });
    addAction(toggle);
    for (const WindowTab tab : kAllWindowTabs) {
        auto *select = new QAction(rawValue(tab), this);
        // Tabs are numbered from the sidebar's order: index 0 gets Ctrl+1, index 1 gets Ctrl+2.
        select->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + sidebarIndex(tab))));
        select->setShortcutContext(Qt::WindowShortcut);
        connect(select, &QAction::triggered, this, [this, tab] {
            if (m_state)
                m_state->setSelectedTab(tab);
            // The focus goes to the selected tab: a screen reader says where the
            // person landed, and Tab goes on from there.
            if (m_sidebar->isVisible())
                m_sidebar->row(tab)->setFocus(Qt::ShortcutFocusReason);
        });
        addAction(select);
    }
    // The popover shortcut exists only when the services give a way to open it.
    if (const std::function<void()> open = services.openPopover) {
        auto *popover = new QAction(kOpenPopoverTitle, this);
        popover->setShortcut(kOpenPopoverShortcut);
        popover->setShortcutContext(Qt::WindowShortcut);
        connect(popover, &QAction::triggered, this, [open] { open(); });
        addAction(popover);
    }
    place();
}

double MainLayout::sidebarReveal() const
{
    return m_reveal->value();
}

void MainLayout::followSidebar()
{
    m_reveal->animateTo(m_state && m_state->showSidebar() ? 1 : 0, kSidebarAnimationMs, Motion::easeInOut());
}

void MainLayout::place()
{
    const MainLayoutGeometry geometry = mainLayoutGeometry(size(), m_reveal->value());
    m_sidebar->setGeometry(geometry.sidebar);
    // Hiding the sidebar at a reveal of 0 also takes its controls out of the focus chain.
    m_sidebar->setVisible(geometry.stripWidth > 0);
    m_detail->setGeometry(geometry.detail);
    update();
}

void MainLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MainLayout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Worked out from the same reveal as place, so the surface strip lines up with the sidebar at
    // every step of the slide.
    const int strip = mainLayoutGeometry(size(), m_reveal->value()).stripWidth;
    painter.fillRect(QRect(0, 0, strip, height()), Theme::surface());
    painter.fillRect(QRect(strip, 0, width() - strip, height()), Theme::background());
}

} // namespace tamlo

#include "moc_MainLayout.cpp"
