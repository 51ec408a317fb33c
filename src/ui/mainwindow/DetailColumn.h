#pragma once

#include "ui/mainwindow/MainWindowServices.h"
#include "ui/mainwindow/WindowTab.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace tamlo {

class MainWindowState;
class UpdateBannerSlot;

// The column beside the sidebar: the open-sidebar button while the sidebar is
// hidden, the update banner slot, and the page of the selected tab, which is made
// anew whenever another tab is selected.
class DetailColumn : public QWidget
{
    Q_OBJECT
public:
    DetailColumn(const MainWindowServices &services, MainWindowState *state, QWidget *parent = nullptr);

    // The page on screen, and the tab it belongs to.
    QWidget *page() const { return m_page; }
    std::optional<WindowTab> pageTab() const { return m_pageTab; }
    QAbstractButton *openSidebarButton() const { return m_open; }
    UpdateBannerSlot *bannerSlot() const { return m_banner; }

private:
    void followSidebar();
    void showSelectedPage();

    const MainWindowServices &m_services;
    QPointer<MainWindowState> m_state;
    QWidget *m_openRow;
    QAbstractButton *m_open;
    UpdateBannerSlot *m_banner;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_page;
    std::optional<WindowTab> m_pageTab;
};

} // namespace tamlo
