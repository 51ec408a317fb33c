#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>

class QVBoxLayout;

namespace tamlo {

class MainPopoverController;
class QueuedRefresh;
class RowButton;
class StatBlock;
class TamloCard;
class TextLabel;

// The popover's Today page: today's totals (focus time, sessions, deep work), the
// day streak, the newest five of today's finished sessions and the link to the
// dashboard. It keeps nothing: every redraw reads the popover's figures afresh,
// only while the page is on screen.
class TodayPage : public QWidget
{
    Q_OBJECT
public:
    explicit TodayPage(MainPopoverController &controller, QWidget *parent = nullptr);

    void refresh();

    TamloCard *totalsCard() const { return m_totals; }
    StatBlock *totalFocus() const { return m_totalFocus; }
    StatBlock *sessions() const { return m_sessionCount; }
    StatBlock *deepWork() const { return m_deepWork; }
    TamloCard *streakCard() const { return m_streak; }
    TextLabel *streakText() const { return m_streakText; }
    QWidget *emptyState() const { return m_empty; }
    QList<QWidget *> sessionRows() const { return m_rows; }
    RowButton *dashboardLink() const { return m_dashboard; }

signals:
    // "See full history in Dashboard".
    void openDashboardRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    MainPopoverController &m_controller;
    QueuedRefresh *m_queued;
    TamloCard *m_totals;
    StatBlock *m_totalFocus;
    StatBlock *m_sessionCount;
    StatBlock *m_deepWork;
    TamloCard *m_streak;
    TextLabel *m_streakText;
    QWidget *m_empty;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QList<QWidget *> m_rows;
    QList<QUuid> m_shownIds;
    RowButton *m_dashboard;
};

} // namespace tamlo
