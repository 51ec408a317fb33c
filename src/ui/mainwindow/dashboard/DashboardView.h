#pragma once

#include "ui/components/NextTurnRefresh.h"
#include "ui/mainwindow/dashboard/DashboardRules.h"
#include "ui/mainwindow/dashboard/DashboardSections.h"
#include "ui/mainwindow/dashboard/DashboardViewModel.h"

#include <QWidget>

namespace tamlo {

class GettingStartedChecklistCard;
class ScrollPage;
class StatStrip;

// The Dashboard tab: one scrolling page of today. The checklist on top, then from a
// width of 900 two columns (flow card, statistics, focus depth | current session,
// completed sessions, friends), below it one column (flow card, statistics, current
// session, completed sessions, focus depth, friends). The current-session card is
// there only while a session runs. The focus-depth and friends blocks stay empty
// until their sections are put in (setTimelineSection, setFriendsSection). Both
// columns are made once; a resize only sets their widths, and the blocks move
// between them when the page changes between one and two columns.
class DashboardView : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardView(const DashboardServices &services, QWidget *parent = nullptr);
    ~DashboardView() override;

    DashboardViewModel *model() const { return m_model; }

    // The focus-depth card's and the friends card's content (ownership passes).
    void setTimelineSection(QWidget *section);
    void setFriendsSection(QWidget *section);
    // How each completed session's card is made.
    void setSessionCardFactory(SessionCardFactory factory);

    bool isTwoColumns() const { return m_columns.twoColumns; }
    const DashboardColumns &columns() const { return m_columns; }

    GettingStartedChecklistCard *checklist() const { return m_checklist; }
    FlowSection *flowSection() const { return m_flow; }
    StatStrip *statStrip() const { return m_strip; }
    CurrentSessionSection *currentSessionCard() const { return m_current; }
    CompletedSessionsSection *completedSessions() const { return m_completed; }
    TamloCard *timelineCard() const { return m_timelineCard; }
    TamloCard *friendsCard() const { return m_friendsCard; }
    // The two columns of blocks (the right one empty and hidden in one column).
    QWidget *leftColumn() const { return m_leftColumn; }
    QWidget *rightColumn() const { return m_rightColumn; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void arrange();
    void placeBlocks();

    DashboardViewModel *m_model;
    ScrollPage *m_scroll;
    QWidget *m_content;
    QWidget *m_blocks;
    QWidget *m_leftColumn;
    QWidget *m_rightColumn;
    GettingStartedChecklistCard *m_checklist;
    TamloCard *m_flowCard;
    FlowSection *m_flow;
    StatStrip *m_strip;
    CurrentSessionSection *m_current;
    TamloCard *m_completedCard;
    CompletedSessionsSection *m_completed;
    TamloCard *m_timelineCard;
    TamloCard *m_friendsCard;
    QStringList m_shownFigures;
    DashboardColumns m_columns;
    NextTurnRefresh m_nextTurnRefresh{this, [this] { refresh(); }};
};

} // namespace tamlo
