#pragma once

#include "engine/FocusSession.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class QVBoxLayout;

namespace tamlo {

class AppTrackerInterface;
class CollapsibleSessionCard;
class CurrentSessionCard;
class FocusEngineInterface;
class FoldHeader;
class FoldReveal;
class RowButton;
class SessionExpansion;
class TextLabel;

// "Today's Sessions": a card that folds as a whole, holding the running session's
// card and today's finished sessions (the five newest, with a link to all of them
// when there are more), each section foldable too. All three start open and keep
// their state while the card lives. It shows the sessions it is given.
class TodaysSessionsCard : public QWidget
{
    Q_OBJECT
public:
    // expansion: which session card of the list is open, kept by the caller.
    TodaysSessionsCard(FocusEngineInterface *viewModel, AppTrackerInterface *appTracker, SessionExpansion *expansion,
                       QWidget *parent = nullptr);

    // Today's finished sessions, newest first, and whether a session runs now.
    void setSessions(const QList<FocusSession> &todaysSessions, bool isSessionActive);

    FoldHeader *cardHeader() const { return m_cardHeader; }
    FoldHeader *currentHeader() const { return m_currentHeader; }
    FoldHeader *completedHeader() const { return m_completedHeader; }
    CurrentSessionCard *currentSessionCard() const { return m_currentCard; }
    QList<CollapsibleSessionCard *> sessionCards() const { return m_cards; }
    RowButton *viewAllButton() const { return m_viewAll; }
    TextLabel *viewAllLabel() const { return m_viewAllText; }
    TextLabel *emptyText() const { return m_empty; }
    QWidget *body() const { return m_body; }
    // The folds of the card's body, the running session's card and the list.
    FoldReveal *bodyFold() const { return m_bodyFold; }
    FoldReveal *currentFold() const { return m_currentFold; }
    FoldReveal *listFold() const { return m_listFold; }

signals:
    // "View All N Sessions" was pressed.
    void viewAllTapped();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<SessionExpansion> m_expansion;
    QList<FocusSession> m_sessions;
    QList<QUuid> m_shownIds;
    bool m_isSessionActive = false;

    FoldHeader *m_cardHeader;
    QWidget *m_body;
    QWidget *m_currentSection;
    FoldHeader *m_currentHeader;
    QWidget *m_currentBox;
    CurrentSessionCard *m_currentCard;
    QWidget *m_completedSection;
    FoldHeader *m_completedHeader;
    QWidget *m_listBlock; // the list and its link, folding together
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<CollapsibleSessionCard *> m_cards;
    RowButton *m_viewAll;
    TextLabel *m_viewAllText;
    TextLabel *m_empty;
    FoldReveal *m_bodyFold;
    FoldReveal *m_currentFold;
    FoldReveal *m_listFold;
};

} // namespace tamlo
