#pragma once

#include <QWidget>

namespace tamlo {

class MainPopoverController;
class QueuedRefresh;
class TodaysSessionsCard;
class TodaysSummaryStatsCard;

// The lower part of the Focus page: today's summary card over today's sessions
// card. It follows the popover's second, the engine's history and running session,
// and today's summary, and redraws only while it is on screen.
class TodaysSummarySection : public QWidget
{
    Q_OBJECT
public:
    explicit TodaysSummarySection(MainPopoverController &controller, QWidget *parent = nullptr);

    void refresh();

    TodaysSummaryStatsCard *statsCard() const { return m_stats; }
    TodaysSessionsCard *sessionsCard() const { return m_sessions; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    MainPopoverController &m_controller;
    QueuedRefresh *m_queued;
    TodaysSummaryStatsCard *m_stats;
    TodaysSessionsCard *m_sessions;
};

} // namespace tamlo
