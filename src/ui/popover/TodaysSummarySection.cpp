/*
 * Stacks today's summary stats card above today's sessions card and keeps both fed from the
 * popover controller. Change signals from the controller, the daily summary and, when present, the
 * engine go to m_queued, whose callback is refresh(); showEvent refreshes as well. refresh()
 * passes today's figures to the stats card, and today's sessions with the running flag to the
 * sessions card.
 */
#include "ui/popover/TodaysSummarySection.h"

#include "engine/FocusEngineInterface.h"
#include "ui/popover/MainPopoverController.h"
#include "ui/popover/TodaysSessionsCard.h"
#include "ui/popover/TodaysSummaryStatsCard.h"
#include "ui/shared/SessionWidgets.h"

#include <QVBoxLayout>

namespace tamlo {

TodaysSummarySection::TodaysSummarySection(MainPopoverController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_queued(new QueuedRefresh(this, [this] { refresh(); }))
    , m_stats(new TodaysSummaryStatsCard(this))
    , m_sessions(new TodaysSessionsCard(controller.viewModel(), controller.appTracker(),
                                        &controller.todaysSessionExpansion(), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(m_stats);
    column->addWidget(m_sessions);

    // The sessions card only reports the tap; here it becomes selecting the history tab, which
    // shows the today page with no tab button highlighted.
    connect(m_sessions, &TodaysSessionsCard::viewAllTapped, &controller,
            [&controller] { controller.selectTab(Tab::history); });
    connect(&controller, &MainPopoverController::timeUpdated, m_queued, &QueuedRefresh::request);
    connect(&controller.dailySummary(), &DailySummaryViewModel::summaryChanged, m_queued, &QueuedRefresh::request);
    // Besides history and running state, the section also follows the deep work total and the
    // focus level.
    if (FocusEngineInterface *engine = controller.viewModel()) {
        for (auto signal :
             {&FocusEngineInterface::sessionHistoryChanged, &FocusEngineInterface::isSessionActiveChanged,
              &FocusEngineInterface::currentDeepWorkTotalChanged, &FocusEngineInterface::focusLevelChanged})
            connect(engine, signal, m_queued, &QueuedRefresh::request);
    }
    refresh();
}

void TodaysSummarySection::refresh()
{
    // With no figures, the stats card keeps whatever it showed last.
    if (const std::optional<TodaysSummaryFigures> figures = m_controller.todaysFigures())
        m_stats->setFigures(*figures);
    const FocusEngineInterface *engine = m_controller.viewModel();
    // Without an engine, no session counts as running.
    m_sessions->setSessions(m_controller.todaysHistory().todaysSessions, engine && engine->isSessionActive());
}

void TodaysSummarySection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

} // namespace tamlo

#include "moc_TodaysSummarySection.cpp"
