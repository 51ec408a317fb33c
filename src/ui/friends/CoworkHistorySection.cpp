/*
 * Builds two views of FriendsPageViewModel: the co-work history section and the activity card.
 * Each connects to the view model's changed signal and calls render. render reads the current rows
 * and returns early when they equal the list last shown. Otherwise it shows either the empty state
 * or the list, and rebuilds every row widget through clearRows and addRow. Row widgets come from
 * the file-local helpers. m_rendered forces the first render even when the first list is empty.
 */
#include "ui/friends/CoworkHistorySection.h"

#include "ui/components/Painting.h"
#include "ui/components/PlainButton.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/Symbols.h"
#include "ui/components/TamloCard.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/friends/AvatarDisc.h"
#include "ui/friends/RowDivider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// The rounded surface with a hairline that holds the list or the empty panel.
RoundedPanel *panel(QWidget *parent)
{
    // Both the empty panel and the list get the same 12-point rounded surface with a subtle
    // stroke.
    auto *panel = new RoundedPanel(12, Theme::surface(), parent);
    panel->setStroke(Theme::borderSubtle());
    return panel;
}

// The number of people on a capsule.
class CountCapsule : public QWidget
{
public:
    // The count is fixed at construction; rows are rebuilt rather than updated, so it is never
    // changed later.
    CountCapsule(int count, QWidget *parent)
        : QWidget(parent)
    {
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(6, 2, 6, 2);
        line->addWidget(new TextLabel(QString::number(count), systemFont(11), Theme::textSecondary(), this));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // A radius of half the height turns the rounded rectangle into a capsule with round ends.
        const double radius = height() / 2.0;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(shape, Theme::surfaceRaised());
    }
};

// A history row shows the avatar stack, an elided title over its detail, and the participant count
// on the right.
QWidget *historyRow(const friends::HistoryRow &row, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *line = new QHBoxLayout(widget);
    line->setContentsMargins(16, 4, 16, 4);
    line->setSpacing(12);
    auto *avatars = new AvatarStackView(widget);
    avatars->setStack(row.avatars);
    line->addWidget(avatars, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new TextLabel(row.title, systemFont(12, FontWeight::medium), Theme::textPrimary(), widget);
    // Only the title is elided; the detail line is short date and duration text.
    title->setElided();
    texts->addWidget(title);
    texts->addWidget(new TextLabel(row.detail, systemFont(11), Theme::textMuted(), widget));
    line->addLayout(texts, 1);
    line->addWidget(new CountCapsule(row.participantCount, widget), 0, Qt::AlignVCenter);
    widget->setAccessibleName(row.title);
    // For example "Today 3:05 PM · 1h 12m, 4 people".
    widget->setAccessibleDescription(QStringLiteral("%1, %2 people").arg(row.detail).arg(row.participantCount));
    return widget;
}

QWidget *activityRow(const friends::ActivityRow &row, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // Activity avatars are 20-point semibold discs. The hover opacity equals the normal opacity
    // and hoverScale stays 1, so they do not change on hover.
    AvatarDisc::Look look;
    look.side = 20;
    look.fontSize = 8;
    look.semibold = true;
    look.fillOpacity = 0.15;
    look.hoverFillOpacity = 0.15;
    line->addWidget(new AvatarDisc(row.initials, look, widget), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new TextLabel(row.name, systemFont(11), Theme::textPrimary(), widget);
    name->setElided();
    texts->addWidget(name);
    auto *event = new TextLabel(row.eventText, systemFont(10), Theme::textMuted(), widget);
    event->setElided();
    texts->addWidget(event);
    line->addLayout(texts, 1);
    // Reaction emojis are joined with no separator, and the label is left out when there are none.
    if (!row.emojis.isEmpty())
        line->addWidget(new TextLabel(row.emojis.join(QString()), systemFont(10), Theme::textPrimary(), widget), 0,
                        Qt::AlignVCenter);
    // Screen readers hear the name and the event as one phrase.
    widget->setAccessibleName(row.name + QStringLiteral(", ") + row.eventText);
    return widget;
}

} // namespace

// --- The history

CoworkHistorySection::CoworkHistorySection(FriendsPageViewModel &page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_total(new TextLabel(QString(), systemFont(11), Theme::textMuted(), this))
    , m_empty(panel(this))
    , m_list(panel(this))
    , m_listLayout(new QVBoxLayout)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->addWidget(new SymbolIcon(QStringLiteral("clock.arrow.circlepath"), 11, Theme::teal(), this), 0,
                      Qt::AlignVCenter);
    header->addWidget(new TextLabel(QStringLiteral("Co-work Sessions"), systemFont(14, FontWeight::semibold),
                                    Theme::textPrimary(), this),
                      0, Qt::AlignVCenter);
    header->addStretch(1);
    // The stretch pushes the total count to the right edge of the header.
    header->addWidget(m_total, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(16, 20, 16, 20);
    empty->setSpacing(8);
    empty->addWidget(
        new SymbolIcon(QStringLiteral("person.2.wave.2"), 28, withOpacity(Theme::textMuted(), 0.5), m_empty), 0,
        Qt::AlignHCenter);
    empty->addWidget(new TextLabel(QStringLiteral("Start a co-work session with a friend"), systemFont(12),
                                   Theme::textMuted(), m_empty),
                     0, Qt::AlignHCenter);
    auto *hint = new TextLabel(QStringLiteral("When a friend is focusing, tap \"Co-work\" to join them"),
                               systemFont(11), withOpacity(Theme::textMuted(), 0.7), m_empty);
    // The hint may be long, so it wraps and stays centred.
    hint->setWrappedCentered();
    empty->addWidget(hint);
    column->addWidget(m_empty);

    auto *listColumn = new QVBoxLayout(m_list);
    listColumn->setContentsMargins(0, 8, 0, 8);
    listColumn->setSpacing(0);
    m_listLayout->setSpacing(8);
    // The rebuilt rows live in the inner layout, so the list's 8-point top and bottom padding
    // survives clearRows.
    listColumn->addLayout(m_listLayout);
    column->addWidget(m_list);
    connect(&m_page, &FriendsPageViewModel::changed, this, &CoworkHistorySection::render);
    render();
}

void CoworkHistorySection::render()
{
    const QList<friends::HistoryRow> rows = m_page.historyRows();
    const int total = m_page.sessionsCount();
    // The total is set before the early return, because the count can change while the five shown
    // rows stay the same; it is hidden at 0.
    m_total->setText(QStringLiteral("%1 total").arg(total));
    m_total->setVisible(total > 0);
    if (m_rendered && rows == m_shown)
        return;
    m_rendered = true;
    m_shown = rows;
    // Exactly one of the empty panel and the list is visible.
    m_empty->setVisible(rows.isEmpty());
    m_list->setVisible(!rows.isEmpty());
    clearRows(m_listLayout);
    for (const friends::HistoryRow &row : rows) {
        addRow(m_listLayout, historyRow(row, m_list));
        // The divider gets the same 16-point side inset as the row content, so its line aligns
        // with the text.
        if (row.hasDivider) {
            auto *divider = new QWidget(m_list);
            auto *inset = new QHBoxLayout(divider);
            inset->setContentsMargins(16, 0, 16, 0);
            inset->addWidget(new RowDivider(divider));
            addRow(m_listLayout, divider);
        }
    }
}

bool CoworkHistorySection::showsEmptyPanel() const
{
    // isHidden reads the widget's own flag, so the answer holds even before any ancestor is shown.
    return !m_empty->isHidden();
}

// --- The activity card

ActivityCard::ActivityCard(FriendsPageViewModel &page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_empty(new TextLabel(QStringLiteral("No recent activity"), systemFont(11), Theme::textMuted()))
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
{
    // The content is built without a parent; the TamloCard made further down takes it.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *refresh = new SymbolButton(QStringLiteral("arrow.clockwise"), 10, Theme::textMuted(), QSize(20, 20), content);
    refresh->setAccessibleName(QStringLiteral("Refresh activity"));
    refresh->setToolTip(QStringLiteral("Refresh activity"));
    // The button is kept as a QAbstractButton so callers can reach it through refreshButton.
    m_refresh = refresh;
    column->addLayout(
        cardHeader(QStringLiteral("bolt.fill"), Theme::amber(), QStringLiteral("Activity"), refresh, content));

    // The padding goes with the text: hidden, it takes no room.
    auto *emptyBox = new QWidget(content);
    auto *emptyColumn = new QVBoxLayout(emptyBox);
    emptyColumn->setContentsMargins(0, 12, 0, 12);
    m_empty->setWrappedCentered();
    emptyColumn->addWidget(m_empty);
    column->addWidget(emptyBox);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(4);
    column->addWidget(m_list);

    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new TamloCard(TamloCardStyle::standard, content, this));
    // Refresh only asks the view model to read the feed; new rows arrive later through changed and
    // render.
    connect(refresh, &QAbstractButton::clicked, &m_page, &FriendsPageViewModel::refreshFeed);
    connect(&m_page, &FriendsPageViewModel::changed, this, &ActivityCard::render);
    render();
}

void ActivityCard::render()
{
    const QList<friends::ActivityRow> rows = m_page.activityRows();
    if (m_rendered && rows == m_shown)
        return;
    m_rendered = true;
    m_shown = rows;
    // The wrapper box is toggled, not the label itself, so its 12-point padding disappears with
    // the text.
    m_empty->parentWidget()->setVisible(rows.isEmpty());
    m_list->setVisible(!rows.isEmpty());
    clearRows(m_listLayout);
    for (const friends::ActivityRow &row : rows)
        addRow(m_listLayout, activityRow(row, m_list));
}

bool ActivityCard::showsEmptyText() const
{
    // This checks the wrapper's own hidden flag, for the same reason as showsEmptyPanel.
    return !m_empty->parentWidget()->isHidden();
}

} // namespace tamlo

#include "moc_CoworkHistorySection.cpp"
