#pragma once

#include "ui/mainwindow/MainWindowServices.h"

#include <QPointer>
#include <QWidget>

namespace tamlo {

class DetailColumn;
class MainWindowState;
class Sidebar;
class TweenValue;

// How far the sidebar is in, from 0 (hidden) to 1 (shown), as laid out: the strip
// under it and its column are 220 × reveal wide, the detail column takes the rest.
struct MainLayoutGeometry
{
    QRect sidebar; // its column, slid in from the leading edge
    QRect detail;
    int stripWidth = 0;
};
MainLayoutGeometry mainLayoutGeometry(const QSize &size, double sidebarReveal);

// The main layout of a signed-in window: the sidebar over its surface-coloured
// strip and the detail column. Every change of the sidebar's visibility slides it
// in or out over 0.2 s (ease in and out). Ctrl+Alt+S shows and hides the sidebar,
// Ctrl+1 to Ctrl+5 select the tabs (the focus on the tab's sidebar row) and
// Ctrl+Shift+P opens the popover while this layout is shown.
class MainLayout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSidebarAnimationMs = 200;

    MainLayout(const MainWindowServices &services, MainWindowState *state, QWidget *parent = nullptr);

    Sidebar *sidebar() const { return m_sidebar; }
    DetailColumn *detailColumn() const { return m_detail; }
    double sidebarReveal() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followSidebar();
    void place();

    QPointer<MainWindowState> m_state;
    Sidebar *m_sidebar;
    DetailColumn *m_detail;
    TweenValue *m_reveal;
};

} // namespace tamlo
