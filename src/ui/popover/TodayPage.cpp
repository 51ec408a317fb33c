/*
 * Builds the Today page from the popover controller's figures: a totals card of three stat blocks
 * split by thin dividers, a streak card, a "Completed Sessions" header over either an empty state
 * or a list of session rows, and a link that emits openDashboardRequested. The constructor lays
 * everything out once and routes the controller's, daily summary's and engine's change signals to
 * m_queued, whose callback is refresh(). refresh() reads todaysFigures() and todaysHistory()
 * afresh and toggles visibility. It rebuilds the session rows only when the ids of the leading
 * sessions differ from those last shown. showEvent refreshes too.
 */
#include "ui/popover/TodayPage.h"

#include "engine/FocusEngineInterface.h"
#include "engine/SessionFigures.h"
#include "engine/TextFormatting.h"
#include "ui/components/ColorDot.h"
#include "ui/components/SectionHeader.h"
#include "ui/components/Symbols.h"
#include "ui/components/TamloCard.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/popover/MainPopoverController.h"
#include "ui/popover/TodaysSummaryStatsCard.h"
#include "ui/shared/SessionWidgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// Horizontal inset shared by padded boxes, session rows and the dashboard link row, so their edges
// line up.
constexpr int kSide = 20;

// Pads a widget 20 left and right (and as given above and below).
QWidget *padded(QWidget *content, int top = 0, int bottom = 0)
{
    // The box starts without a parent; adding it to the page's column gives it one, and addWidget
    // below makes it the content's parent.
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(kSide, top, kSide, bottom);
    layout->addWidget(content);
    return box;
}

QWidget *columnDivider(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(8, 0, 8, 0);
    auto *line = new QWidget(box);
    line->setFixedSize(1, 32);
    // Without autoFillBackground the palette's Window colour would not be painted, and the 1 by 32
    // line would stay invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::divider());
    line->setPalette(palette);
    layout->addWidget(line);
    return box;
}

// One of today's sessions: its level dot, title and times, and its active time.
QWidget *sessionRow(const FocusSession &session)
{
    auto *row = new QWidget;
    const QString range = sessionTimeRange(session.startTime, session.endTime);
    const QString duration = formatDuration(sessionFocusSeconds(session));
    const QString title = sessionRowTitle(session);
    row->setAccessibleName(title);
    // Screen readers get the title as the name and "range, duration" as the description, the same
    // texts the labels show.
    row->setAccessibleDescription(range + QStringLiteral(", ") + duration);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(kSide, 4, kSide, 4);
    line->setSpacing(8);
    // The dot's colour and its accessible name both come from the session's highest focus level,
    // so colour is not the only cue.
    auto *dot = new ColorDot(focusLevelColor(session.maxLevel), 6, row);
    dot->setAccessibleName(displayName(session.maxLevel));
    line->addWidget(dot, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleLabel = new TextLabel(title, systemFont(12, FontWeight::medium), Theme::textPrimary(), row);
    // Long titles are elided; the texts take stretch 1 and the duration keeps its place at the
    // right.
    titleLabel->setElided();
    texts->addWidget(titleLabel);
    texts->addWidget(new TextLabel(range, systemFont(11), Theme::textSecondary(), row));
    line->addLayout(texts, 1);
    line->addWidget(new TextLabel(duration, systemFont(12, FontWeight::regular, FontDesign::monospaced),
                                  Theme::textSecondary(), row),
                    0, Qt::AlignVCenter);
    return row;
}

} // namespace

TodayPage::TodayPage(MainPopoverController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_queued(new QueuedRefresh(this, [this] { refresh(); }))
    , m_totals(new TamloCard(TamloCardStyle::standard))
    , m_totalFocus(new StatBlock(QString(), QColor(), QStringLiteral("Total Focus"),
                                 systemFont(18, FontWeight::semibold), Theme::textPrimary(),
                                 StatBlock::Order::captionFirst))
    , m_sessionCount(new StatBlock(QString(), QColor(), QStringLiteral("Sessions"),
                                   systemFont(18, FontWeight::semibold), Theme::textPrimary(),
                                   StatBlock::Order::captionFirst))
    , m_deepWork(new StatBlock(QString(), QColor(), QStringLiteral("Deep Work"), systemFont(18, FontWeight::semibold),
                               Theme::deepWork(), StatBlock::Order::captionFirst))
    , m_streak(new TamloCard(TamloCardStyle::standard))
    , m_streakText(new TextLabel(QString(), systemFont(14, FontWeight::semibold), Theme::textPrimary()))
    , m_empty(new QWidget)
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
    , m_dashboard(new RowButton)
{
    setAccessibleName(QStringLiteral("Today"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Today's totals.
    auto *totals = new QWidget;
    auto *totalsRow = new QHBoxLayout(totals);
    totalsRow->setContentsMargins(0, 0, 0, 0);
    totalsRow->setSpacing(0);
    totalsRow->addWidget(m_totalFocus, 1);
    totalsRow->addWidget(columnDivider(totals));
    totalsRow->addWidget(m_sessionCount, 1);
    totalsRow->addWidget(columnDivider(totals));
    totalsRow->addWidget(m_deepWork, 1);
    m_totals->setContent(totals);
    m_totals->setAccessibleName(QStringLiteral("Today's totals"));
    // The padded box becomes m_totals's parent, so refresh() can hide the card together with its
    // side padding through parentWidget(). The streak card below works the same way.
    column->addWidget(padded(m_totals));

    // The streak.
    auto *streak = new QWidget;
    auto *streakRow = new QHBoxLayout(streak);
    streakRow->setContentsMargins(0, 0, 0, 0);
    streakRow->setSpacing(8);
    streakRow->addWidget(new SymbolIcon(QStringLiteral("bolt.fill"), 14, Theme::accent(), streak), 0, Qt::AlignVCenter);
    auto *streakTexts = new QVBoxLayout;
    streakTexts->setSpacing(2);
    streakTexts->addWidget(m_streakText);
    streakTexts->addWidget(
        new TextLabel(QStringLiteral("Keep it going!"), systemFont(11), Theme::textSecondary(), streak));
    streakRow->addLayout(streakTexts);
    streakRow->addStretch(1);
    m_streak->setContent(streak);
    column->addWidget(padded(m_streak));

    // Today's finished sessions.
    column->addWidget(
        padded(new SectionHeader(QStringLiteral("Completed Sessions"), QStringLiteral("checkmark.circle")), 4));
    // m_empty and m_list sit in the same column, and refresh() shows exactly one of them depending
    // on whether today has any sessions. The 24 px top and bottom margins give the empty state its
    // height.
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 24, 0, 24);
    empty->setSpacing(8);
    empty->addWidget(new SymbolIcon(QStringLiteral("moon.zzz"), 24, Theme::textMuted(), m_empty), 0, Qt::AlignHCenter);
    empty->addWidget(
        new TextLabel(QStringLiteral("No sessions completed today"), systemFont(12), Theme::textSecondary(), m_empty),
        0, Qt::AlignHCenter);
    column->addWidget(m_empty);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(4);
    column->addWidget(m_list);

    // The way to the whole history.
    auto *link = new QHBoxLayout(m_dashboard);
    link->setContentsMargins(0, 0, 0, 0);
    link->setSpacing(4);
    const QString linkText = QStringLiteral("See full history in Dashboard");
    link->addWidget(new TextLabel(linkText, systemFont(11), Theme::accentSoft(), m_dashboard));
    link->addWidget(new SymbolIcon(QStringLiteral("arrow.right"), 10, Theme::accentSoft(), m_dashboard), 0,
                    Qt::AlignVCenter);
    m_dashboard->setAccessibleName(linkText);
    m_dashboard->setFocusRingRadius(4);
    // A fixed size policy keeps the link button as wide as its text and arrow, so linkRow can
    // centre it instead of stretching it.
    m_dashboard->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *linkBox = new QWidget;
    auto *linkRow = new QHBoxLayout(linkBox);
    linkRow->setContentsMargins(kSide, 4, kSide, 0);
    linkRow->addWidget(m_dashboard, 0, Qt::AlignHCenter);
    column->addWidget(linkBox);
    column->addStretch(1);
    connect(m_dashboard, &QAbstractButton::clicked, this, &TodayPage::openDashboardRequested);

    // Every change signal only requests a refresh through m_queued. The refresh itself runs in
    // m_queued's callback.
    connect(&controller, &MainPopoverController::timeUpdated, m_queued, &QueuedRefresh::request);
    connect(&controller.dailySummary(), &DailySummaryViewModel::summaryChanged, m_queued, &QueuedRefresh::request);
    // Without an engine the page still follows the controller's clock and the daily summary, but
    // not session changes.
    if (FocusEngineInterface *engine = controller.viewModel()) {
        for (auto signal : {&FocusEngineInterface::sessionHistoryChanged, &FocusEngineInterface::isSessionActiveChanged,
                            &FocusEngineInterface::currentDeepWorkTotalChanged})
            connect(engine, signal, m_queued, &QueuedRefresh::request);
    }
    // A first refresh fills the page before any signal arrives.
    refresh();
}

void TodayPage::refresh()
{
    // When the controller has no figures, the totals card and its padding are hidden, and the stat
    // blocks keep their previous values.
    const std::optional<TodaysSummaryFigures> figures = m_controller.todaysFigures();
    m_totals->parentWidget()->setVisible(figures.has_value());
    if (figures) {
        m_totalFocus->setValue(formatDuration(figures->totalFocusTime));
        m_sessionCount->setValue(QString::number(figures->sessionsCount));
        m_deepWork->setValue(formatDuration(figures->deepWorkTime));
    }

    const TodaysHistory &today = m_controller.todaysHistory();
    // The streak card shows from a one-day streak upward. A streak of 0 hides it, but its text is
    // still computed and kept current.
    m_streak->parentWidget()->setVisible(today.dayStreak >= 1);
    const QString streak = tamlo::streakText(today.dayStreak);
    // Comparing first avoids resetting the label and the card's accessible name when the streak
    // text is unchanged.
    if (m_streakText->text() != streak) {
        m_streakText->setText(streak);
        m_streak->setAccessibleName(streak);
    }

    const QList<FocusSession> &sessions = today.todaysSessions;
    m_empty->setVisible(sessions.isEmpty());
    m_list->setVisible(!sessions.isEmpty());
    QList<QUuid> ids;
    // Only the leading kTodayPageSessionLimit sessions are listed, in the order todaysHistory
    // gives them. For example, with a limit of 5 and 7 sessions, ids holds the first five.
    for (qsizetype i = 0; i < sessions.size() && i < kTodayPageSessionLimit; ++i)
        ids << sessions[i].id;
    // Rows are rebuilt only when the list of shown ids changes. If the same sessions come back,
    // the existing rows, built from earlier session data, stay as they are.
    if (ids == m_shownIds)
        return;
    m_shownIds = ids;
    // Deleting the row widgets also takes them out of m_listLayout, so the rows added below are
    // the only ones there.
    qDeleteAll(m_rows);
    m_rows.clear();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // ids was filled from sessions in the same order, so index i names the same session here.
        QWidget *row = sessionRow(sessions[i]);
        m_listLayout->addWidget(row);
        m_rows << row;
    }
}

void TodayPage::showEvent(QShowEvent *event)
{
    // Refreshes each time the page comes on screen, so it is current as soon as it appears.
    QWidget::showEvent(event);
    refresh();
}

} // namespace tamlo

#include "moc_TodayPage.cpp"
