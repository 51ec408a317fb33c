/*
 * Turns the window's flags and numbers into what it shows, with no state of its own: which face
 * the root takes, the avatar's initials, the Friends badge and its spoken text, a row's fill
 * opacity, and where the frame opens. Below them are the setters of the per-root view state. Only
 * the pending-count setter skips an unchanged value; the others emit on every call, so listeners
 * must bear repeats.
 */
#include "ui/mainwindow/MainWindowState.h"

#include "ui/components/Initials.h"

#include <algorithm>

namespace tamlo {

RootFace rootFace(bool hasCompletedOnboarding, bool isAuthenticated, bool localMode)
{
    if (!hasCompletedOnboarding)
        return RootFace::onboarding;
    // Local mode skips sign-in: rootFace(true, false, true) gives mainLayout, while rootFace(true,
    // false, false) gives signIn.
    if (!isAuthenticated && !localMode)
        return RootFace::signIn;
    return RootFace::mainLayout;
}

QString emailInitials(const std::optional<QString> &email)
{
    if (!email)
        return QStringLiteral("?");
    // section(u'@', 0, 0) keeps everything before the first '@', and the whole text when there is
    // none; e.g. "jane.doe@x" gives pieces ["jane", "doe"] and so "JD", and "bob@x" gives "BO".
    const QString localPart = email->section(u'@', 0, 0);
    const QStringList pieces = localPart.split(u'.');
    QString initials;
    // Only the first two pieces count, so "a.b.c@x" gives "AB".
    if (pieces.size() >= 2)
        initials = leadingCharacters(pieces[0], 1) + leadingCharacters(pieces[1], 1);
    else
        initials = leadingCharacters(localPart, 2);
    return initials.toUpper();
}

std::optional<QString> sidebarBadgeText(WindowTab row, qsizetype pendingRequestCount)
{
    if (row != WindowTab::friends || pendingRequestCount < 1)
        return std::nullopt;
    return QString::number(pendingRequestCount);
}

QString pendingRequestsDescription(qsizetype pendingRequestCount)
{
    // Zero or a negative count gives an empty text, matching the absent badge.
    if (pendingRequestCount < 1)
        return {};
    return pendingRequestCount == 1 ? QStringLiteral("1 pending friend request")
                                    : QString::number(pendingRequestCount) + QStringLiteral(" pending friend requests");
}

double sidebarRowFillOpacity(bool selected, bool hovered)
{
    if (selected)
        return 0.8;
    return hovered ? 0.4 : 0.0;
}

FramePlacement framePlacement(bool restored, const QRect &frame, const QList<QRect> &screens)
{
    // Enough of the window to take hold of it and drag it back.
    constexpr int kGrabbable = 100;
    // An empty saved frame counts as nothing saved.
    if (!restored || frame.isEmpty())
        return FramePlacement::centred;
    // Each screen is tried alone, so a frame split across two screens needs the grab area on one
    // of them; e.g. a 1000×680 frame at x -950 on a screen starting at 0 shows 50 columns, fewer
    // than min(100, 1000), and is centred.
    for (const QRect &screen : screens) {
        const QRect shown = screen.intersected(frame);
        if (shown.width() >= std::min(kGrabbable, frame.width()) &&
            shown.height() >= std::min(kGrabbable, frame.height()))
            return FramePlacement::restored;
    }
    return FramePlacement::centred;
}

QRect centredFrame(const QSize &size, const QRect &screen)
{
    // E.g. 1000×680 on a screen (0, 0, 1440, 900): the screen's centre is (719, 449), so the frame
    // lands at left 220, top 110.
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(screen.center());
    // A window larger than the screen keeps its top-left corner on it.
    frame.moveLeft(std::max(frame.left(), screen.left()));
    // E.g. 1000 wide on an 800-wide screen at x 0: centring puts left at -100, clamped to 0, so
    // the right edge runs off instead.
    frame.moveTop(std::max(frame.top(), screen.top()));
    return frame;
}

void MainWindowState::setSelectedTab(WindowTab tab)
{
    m_selectedTab = tab;
    emit selectedTabChanged();
}

void MainWindowState::setPendingRequestCount(qsizetype count)
{
    // Each poll of the friend service sets it again: only a new count is news.
    if (count == m_pendingRequestCount)
        return;
    m_pendingRequestCount = count;
    emit pendingRequestCountChanged();
}

void MainWindowState::setShowSidebar(bool show)
{
    // toggleSidebar goes through here, so each toggle emits exactly once.
    m_showSidebar = show;
    emit showSidebarChanged();
}

void MainWindowState::setHoveredTab(std::optional<WindowTab> tab)
{
    // Rows set this on enter and leave, so every crossing emits and all connected rows repaint.
    m_hoveredTab = tab;
    emit hoveredTabChanged();
}

} // namespace tamlo

#include "moc_MainWindowState.cpp"
