/*
 * Stacks the show-sidebar button row, the update banner slot and the selected tab's page, which
 * takes all height left over. It follows the window state: showSidebarChanged shows or hides the
 * button row, and selectedTabChanged replaces the page. Without a state the button row stays
 * hidden and the dashboard page is shown.
 */
#include "ui/mainwindow/DetailColumn.h"

#include "ui/components/PlainButton.h"
#include "ui/components/Theme.h"
#include "ui/components/UpdateBannerSlot.h"
#include "ui/mainwindow/MainWindowState.h"
#include "ui/mainwindow/WindowPages.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tamlo {

DetailColumn::DetailColumn(const MainWindowServices &services, MainWindowState *state, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_state(state)
    , m_openRow(new QWidget(this))
    , m_banner(new UpdateBannerSlot(services.updateBanner, QMargins(0, 8, 0, 8), this))
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    // The open-sidebar button at the top left, only while the sidebar is hidden.
    auto *openRow = new QHBoxLayout(m_openRow);
    openRow->setContentsMargins(12, 8, 0, 0);
    auto *open =
        new SymbolButton(QStringLiteral("sidebar.leading"), 14, Theme::textSecondary(), QSize(20, 20), m_openRow);
    open->setAccessibleName(QStringLiteral("Show Sidebar"));
    open->setToolTip(QStringLiteral("Show Sidebar (Ctrl+Alt+S)"));
    openRow->addWidget(open);
    openRow->addStretch(1);
    m_open = open;
    // The state is a guarded pointer, so a click after the state is gone does nothing.
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->setShowSidebar(true);
    });

    m_column->addWidget(m_openRow);
    m_column->addWidget(m_banner);

    if (m_state) {
        connect(m_state, &MainWindowState::showSidebarChanged, this, &DetailColumn::followSidebar);
        connect(m_state, &MainWindowState::selectedTabChanged, this, &DetailColumn::showSelectedPage);
    }
    // Run once here, so the column shows the state's current sidebar and tab without waiting for a
    // signal.
    followSidebar();
    showSelectedPage();
}

void DetailColumn::followSidebar()
{
    // Without a state the row stays hidden, because nothing could show the sidebar.
    m_openRow->setVisible(m_state && !m_state->showSidebar());
}

void DetailColumn::showSelectedPage()
{
    const WindowTab tab = m_state ? m_state->selectedTab() : WindowTab::dashboard;
    // Selecting the tab on screen again keeps its page.
    if (m_page && m_pageTab == tab)
        return;
    if (m_page) {
        m_column->removeWidget(m_page);
        // Not deleted at once: the page may be the sender of this selection.
        m_page->hide();
        m_page->deleteLater();
    }
    // A new page is made on every change of tab, so no page keeps state from an earlier visit.
    m_page = makeWindowPage(tab, m_services, m_state, this);
    m_pageTab = tab;
    // The tab's raw value names the page for screen readers.
    m_page->setAccessibleName(rawValue(tab));
    // Stretch 1 gives the page all the height the button row and banner leave.
    m_column->addWidget(m_page, 1);
    m_page->show();
}

} // namespace tamlo

#include "moc_DetailColumn.cpp"
