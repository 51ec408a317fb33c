#pragma once

#include "ui/mainwindow/WindowTab.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace tamlo {

// Which of its three faces the window's root shows: the first-run flow until it was
// finished (whoever is signed in), then the sign-in view until someone is signed in,
// then the main layout with the sidebar and the pages. In local mode (nothing to
// sign in to) the main layout follows the first-run flow directly.
enum class RootFace { onboarding, signIn, mainLayout };
RootFace rootFace(bool hasCompletedOnboarding, bool isAuthenticated, bool localMode = false);

// The initials of the sidebar footer's avatar: "?" without an address; else the
// first letters of the first two dot-separated pieces of the part before "@" (an
// empty piece adds nothing), or its first two characters when it has no dot;
// upper-cased.
QString emailInitials(const std::optional<QString> &email);

// The badge of a sidebar row: the pending-request count on the Friends row from 1
// on; nothing otherwise.
std::optional<QString> sidebarBadgeText(WindowTab row, qsizetype pendingRequestCount);
// What a screen reader hears of that badge.
QString pendingRequestsDescription(qsizetype pendingRequestCount);

// The opacity of a sidebar row's hover-colour fill: 0.8 selected (also under the
// pointer), 0.4 under the pointer, 0 (clear) otherwise.
double sidebarRowFillOpacity(bool selected, bool hovered);

// Where the window opens: at its saved frame when one was restored and a screen
// shows enough of it to grab, else centred on the primary screen.
enum class FramePlacement { restored, centred };
FramePlacement framePlacement(bool restored, const QRect &frame, const QList<QRect> &screens);
// A frame of that size centred in a screen's free area (moved in when larger).
QRect centredFrame(const QSize &size, const QRect &screen);

// The four view states of one root view. They start afresh with every root (every
// show) and survive a sign-out and sign-in within it. Setters emit on every
// assignment, as the other published values do.
class MainWindowState final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    WindowTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(WindowTab tab);

    qsizetype pendingRequestCount() const { return m_pendingRequestCount; }
    void setPendingRequestCount(qsizetype count);

    bool showSidebar() const { return m_showSidebar; }
    void setShowSidebar(bool show);
    void toggleSidebar() { setShowSidebar(!m_showSidebar); }

    std::optional<WindowTab> hoveredTab() const { return m_hoveredTab; }
    void setHoveredTab(std::optional<WindowTab> tab);

signals:
    void selectedTabChanged();
    void pendingRequestCountChanged();
    void showSidebarChanged();
    void hoveredTabChanged();

private:
    WindowTab m_selectedTab = WindowTab::dashboard;
    qsizetype m_pendingRequestCount = 0;
    bool m_showSidebar = true;
    std::optional<WindowTab> m_hoveredTab;
};

} // namespace tamlo
