#include "ui/mainwindow/dashboard/DashboardView.h"

#include "ui/components/ScrollPage.h"
#include "ui/components/StatStrip.h"
#include "ui/components/Theme.h"
#include "ui/components/WindowFocus.h"
#include "ui/mainwindow/dashboard/FocusDepthSection.h"
#include "ui/mainwindow/dashboard/FriendsPanel.h"
#include "ui/mainwindow/dashboard/GettingStartedChecklistCard.h"
#include "ui/shared/CollapsibleSessionCard.h"

#include <QHBoxLayout>
#include <QMetaObject>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tamlo {

namespace {

// Each of today's finished sessions as the expandable card of a finished session,
// the list's cards sharing one open card.
QWidget *defaultSessionCard(const FocusSession &session, DashboardViewModel &model, QWidget *parent)
{
    return new CollapsibleSessionCard(session, &model.sessionExpansion(), parent);
}

// A card that stays empty (and out of the way) until its content is put in.
TamloCard *slotCard(QWidget *parent, int spacing)
{
    auto *card = new TamloCard(TamloCardStyle::standard, nullptr, parent);
    card->contentLayout()->setSpacing(spacing);
    card->hide();
    return card;
}

// One column of blocks.
QWidget *blockColumn(QWidget *blocks)
{
    auto *column = new QWidget(blocks);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kBlockSpacing);
    blocks->layout()->addWidget(column);
    return column;
}

// Stacks the blocks in the column in this order over a stretch; each stays shown or
// hidden as it was, and only a block from the other column changes parent.
void stackBlocks(QWidget *column, std::initializer_list<QWidget *> blocks)
{
    auto *layout = static_cast<QVBoxLayout *>(column->layout());
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
    for (QWidget *block : blocks) {
        if (block->parentWidget() != column) {
            const bool shown = !block->isHidden();
            block->setParent(column);
            block->setVisible(shown);
        }
        layout->addWidget(block);
    }
    layout->addStretch(1);
}

void fillSlot(TamloCard *card, QWidget *section)
{
    card->setContent(section);
    card->setVisible(section != nullptr);
}

} // namespace

DashboardView::DashboardView(const DashboardServices &services, QWidget *parent)
    : QWidget(parent)
    , m_model(new DashboardViewModel(services, this))
    , m_scroll(new ScrollPage(kPagePadding, kBlockSpacing, this))
    , m_content(m_scroll->content())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    QVBoxLayout *column = m_scroll->contentColumn();
    m_checklist = new GettingStartedChecklistCard(services, m_content);
    column->addWidget(m_checklist);
    m_blocks = new QWidget(m_content);
    auto *columns = new QHBoxLayout(m_blocks);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(kColumnSpacing);
    columns->setAlignment(Qt::AlignTop);
    column->addWidget(m_blocks);
    column->addStretch(1);

    // The blocks start in one column.
    m_leftColumn = blockColumn(m_blocks);
    m_rightColumn = blockColumn(m_blocks);
    m_flow = new FlowSection(*m_model, m_leftColumn);
    m_flowCard = new TamloCard(TamloCardStyle::hero, m_flow, m_leftColumn);
    m_strip = new StatStrip({}, m_leftColumn);
    m_current = new CurrentSessionSection(*m_model, m_leftColumn);
    m_completed = new CompletedSessionsSection(*m_model, defaultSessionCard, m_leftColumn);
    m_completedCard = new TamloCard(TamloCardStyle::standard, m_completed, m_leftColumn);
    m_completedCard->contentLayout()->setSpacing(0);
    m_timelineCard = slotCard(m_leftColumn, 12);
    m_friendsCard = slotCard(m_leftColumn, 8);
    setTimelineSection(new FocusDepthSection(*m_model));
    setFriendsSection(new FriendsPanel(*m_model));
    placeBlocks();
    m_scroll->setWidget(m_content);
    setAccessibleName(QStringLiteral("Dashboard"));
    // Tab reads the page as it is laid out: the checklist, the left column, the right.
    followLayoutInTabOrder(this, [this] { return QList<QWidget *>{m_checklist, m_leftColumn, m_rightColumn}; });

    // The engine publishes several values per tick: the page is redrawn once for them.
    connect(m_model, &DashboardViewModel::changed, this, [this] { m_nextTurnRefresh.request(); });
    connect(m_model, &DashboardViewModel::scoreChanged, m_flow, &FlowSection::refresh);
    connect(m_model, &DashboardViewModel::completedListChanged, m_completed, &CompletedSessionsSection::refresh);
    refresh();
}

DashboardView::~DashboardView() = default;

void DashboardView::setTimelineSection(QWidget *section)
{
    fillSlot(m_timelineCard, section);
}

void DashboardView::setFriendsSection(QWidget *section)
{
    fillSlot(m_friendsCard, section);
}

void DashboardView::setSessionCardFactory(SessionCardFactory factory)
{
    delete m_completed;
    m_completed = new CompletedSessionsSection(*m_model, std::move(factory), m_completedCard);
    m_completedCard->setContent(m_completed);
    connect(m_model, &DashboardViewModel::completedListChanged, m_completed, &CompletedSessionsSection::refresh);
}

void DashboardView::refresh()
{
    const FocusEngineInterface *engine = m_model->engine();
    const bool active = engine && engine->isSessionActive();
    m_flow->refresh();
    // The strip's cells are made again only when a figure changed.
    QList<StatStripItem> stats = dashboardStatStrip(m_model->summary(), m_model->todaysSessions());
    QStringList figures;
    for (const StatStripItem &item : stats)
        figures << item.value;
    if (figures != m_shownFigures) {
        m_strip->setStats(std::move(stats));
        m_shownFigures = figures;
    }
    m_current->setVisible(active);
    if (active)
        m_current->refresh();
    m_completed->refresh();
}

void DashboardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown again after a minimised window came back counts as appearing too.
    if (!m_model->isOnScreen())
        m_model->appear();
    arrange();
}

void DashboardView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model->disappear();
}

void DashboardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void DashboardView::arrange()
{
    const DashboardColumns columns = dashboardColumns(width());
    const bool modeChanged = columns.twoColumns != m_columns.twoColumns;
    m_columns = columns;
    if (columns.twoColumns) {
        m_leftColumn->setFixedWidth(int(std::floor(columns.left)));
        m_rightColumn->setFixedWidth(int(std::floor(columns.right)));
    } else {
        m_leftColumn->setMinimumWidth(0);
        m_leftColumn->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // The columns stay; blocks move only when the page changes between one and two.
    if (modeChanged)
        placeBlocks();
}

void DashboardView::placeBlocks()
{
    if (m_columns.twoColumns) {
        stackBlocks(m_leftColumn, {m_flowCard, m_strip, m_timelineCard});
        stackBlocks(m_rightColumn, {m_current, m_completedCard, m_friendsCard});
    } else {
        stackBlocks(m_leftColumn, {m_flowCard, m_strip, m_current, m_completedCard, m_timelineCard, m_friendsCard});
        stackBlocks(m_rightColumn, {});
    }
    m_rightColumn->setVisible(m_columns.twoColumns);
}

void DashboardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background());
}

} // namespace tamlo

#include "moc_DashboardView.cpp"
