#pragma once

#include "engine/FocusSession.h"
#include "ui/shared/SessionCardRules.h"

#include <QPointer>
#include <QWidget>

namespace tamlo {

class FoldReveal;
class RowButton;
class SessionExpansion;
class SymbolIcon;

// One quality badge: its symbol and label in its colour on a tinted pill.
class QualityBadge : public QWidget
{
    Q_OBJECT
public:
    explicit QualityBadge(SessionBadgeType type, QWidget *parent = nullptr);

    SessionBadgeType type() const { return m_type; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SessionBadgeType m_type;
};

// The card of one finished session. Closed, three lines: when and how long, the
// category, level and application, and the place. Its header opens it in place to
// show the application shares, the deep work, the efficiency and the badges, which
// fold in and out on a spring, fading. The card keeps no open state: it is open
// while the list's shared expansion holds its session, so one card of a list is
// open at a time.
class CollapsibleSessionCard : public QWidget
{
    Q_OBJECT
public:
    CollapsibleSessionCard(const FocusSession &session, SessionExpansion *expansion, QWidget *parent = nullptr);

    const FocusSession &session() const { return m_session; }
    bool isExpanded() const;
    RowButton *header() const { return m_header; }
    // The card's details: made when it opens, gone once its closing fold has ended.
    QWidget *details() const { return m_details; }
    // Their fold; null while there are none.
    FoldReveal *detailsFold() const { return m_detailsFold; }
    QList<QualityBadge *> badges() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followExpansion();
    QWidget *makeDetails();
    void dropDetails();

    FocusSession m_session;
    SessionCardPresentation m_card;
    QPointer<SessionExpansion> m_expansion;
    RowButton *m_header;
    SymbolIcon *m_chevron;
    QWidget *m_details = nullptr;
    FoldReveal *m_detailsFold = nullptr;
};

} // namespace tamlo
