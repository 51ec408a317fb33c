/*
 * Builds the co-working session card and the cells of its grid. The card has a header row, a
 * divider and a grid with `kColumns` columns. The group card and the person's own card fill the
 * first two cells, and one `MemberCardView` per other participant fills each cell after them.
 * `render` reads everything from `FriendsPageViewModel` on each `changed` signal. It rebuilds the
 * member cards only when the list of participant ids changes and otherwise refreshes them in
 * place. While the card is shown, two scheduled tasks refresh the clocks every second and the
 * member cards every minute, and `hideEvent` releases both task handles.
 */
#include "ui/friends/CoworkingCard.h"

#include "engine/TextFormatting.h"
#include "platform/Scheduler.h"
#include "ui/components/ColorDot.h"
#include "ui/components/ControlButton.h"
#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/friends/AvatarDisc.h"
#include "ui/friends/FriendAvatar.h"
#include "ui/friends/RowDivider.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tamlo {

// "Focus:" and the level's name in its colour, over the level's bar.
class FocusLevelLine : public QWidget
{
public:
    explicit FocusLevelLine(QWidget *parent)
        : QWidget(parent)
        , m_name(new TextLabel(QString(), systemFont(11), Theme::textSecondary(), this))
    {
        auto *column = new QVBoxLayout(this);
        // The bottom margin of the bar's height plus 4 keeps the label row clear of the bar that
        // `paintEvent` draws along the widget's bottom edge. Without it the bar would be painted
        // over the text.
        column->setContentsMargins(0, 0, 0, kBarHeight + 4);
        column->setSpacing(0);
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(new TextLabel(QStringLiteral("Focus:"), systemFont(11), Theme::textSecondary(), this));
        row->addWidget(m_name);
        row->addStretch(1);
        column->addLayout(row);
        setAccessibleName(QStringLiteral("Focus level"));
        // Starting at idle gives the label and the accessible description text before any card
        // calls `setLevel`.
        setLevel(FocusLevel::idle);
    }

    // Sets the name's text and colour and the accessible description. It then calls `update` so
    // the bar's fill is repainted for the new level.
    void setLevel(FocusLevel level)
    {
        m_level = level;
        m_name->setText(displayName(level));
        m_name->setColor(focusLevelColor(level));
        setAccessibleDescription(displayName(level));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The grey track spans the full width in the last `kBarHeight` points of the widget.
        const QRectF track(0, height() - kBarHeight, width(), kBarHeight);
        QPainterPath trackShape;
        trackShape.addRoundedRect(track, 3, 3);
        painter.fillPath(trackShape, withOpacity(SystemColors::gray(), 0.2));
        // The fill's width is the track's width times the level's fill fraction. For example, a
        // 200-point track with a fraction of 0.5 gives a 100-point fill.
        const QRectF fill(track.left(), track.top(), track.width() * friends::focusLevelFill(m_level), kBarHeight);
        // With no width to fill, only the grey track is drawn and the gradient step is skipped.
        if (fill.width() <= 0)
            return;
        QPainterPath fillShape;
        fillShape.addRoundedRect(fill, 3, 3);
        // The gradient runs from the fill's left edge to its right edge, so the whole gradient
        // always fits within the filled part, however short it is.
        painter.fillPath(fillShape, toQLinearGradient(focusLevelGradient(m_level), fill.topLeft(), fill.topRight()));
    }

private:
    static constexpr int kBarHeight = 6;
    TextLabel *m_name;
    FocusLevel m_level = FocusLevel::idle;
};

namespace {

// Corner radius shared by the group card, the own card and every member card.
constexpr double kCellRadius = 10;

// Every cell of the grid: padded 12 points on a raised rounded surface.
QVBoxLayout *cellColumn(QWidget *cell)
{
    // An expanding policy with a tiny minimum width lets the grid's equal column stretches decide
    // each cell's width, rather than the width of its texts.
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cell->setMinimumWidth(10);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    return column;
}

// A horizontal row of widgets without margins; its texts take one line.
QHBoxLayout *row(QWidget *owner, int spacing)
{
    // The layout is installed on `owner`, so `owner` must not have a layout yet. Callers later
    // read this layout back through `owner->layout()`.
    auto *line = new QHBoxLayout(owner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    return line;
}

// The place a member shares.
QWidget *locationRow(QWidget *parent, TextLabel **text)
{
    // Returns the row widget so the caller can show or hide it. The label is handed back through
    // `text` so its text can be set later.
    auto *widget = new QWidget(parent);
    auto *line = row(widget, 3);
    line->addWidget(new SymbolIcon(QStringLiteral("location.fill"), 11, Theme::textMuted(), widget), 0,
                    Qt::AlignVCenter);
    *text = new TextLabel(QString(), systemFont(11), Theme::textSecondary(), widget);
    (*text)->setElided();
    // Stretch 1 gives the elided label all the width left after the icon.
    line->addWidget(*text, 1);
    return widget;
}

TextLabel *bigClock(QWidget *parent)
{
    // `MemberCardView::setCard` switches a live clock back to this same 22-point semibold font
    // after showing "Idle" in a smaller one.
    return new TextLabel(QString(), systemFont(22, FontWeight::semibold), Theme::textPrimary(), parent);
}

} // namespace

// --- The group card

GroupCardView::GroupCardView(QWidget *parent)
    : RoundedPanel(kCellRadius, Theme::surfaceRaised(), parent)
    , m_clock(bigClock(this))
    , m_combined(new TextLabel(QString(), systemFont(14, FontWeight::regular, FontDesign::monospaced),
                               Theme::textPrimary(), this))
    , m_pills(new QWidget(this))
{
    auto *column = cellColumn(this);
    auto *title = new QHBoxLayout;
    title->setSpacing(4);
    title->addWidget(new SymbolIcon(QStringLiteral("person.2.fill"), 11, Theme::accent(), this), 0, Qt::AlignVCenter);
    title->addWidget(
        new TextLabel(QStringLiteral("Group"), systemFont(11, FontWeight::medium), Theme::textSecondary(), this));
    title->addStretch(1);
    column->addLayout(title);
    m_clock->setAccessibleDescription(QStringLiteral("Group time"));
    column->addWidget(m_clock);
    auto *combined = new QVBoxLayout;
    combined->setSpacing(1);
    combined->addWidget(new TextLabel(QStringLiteral("Combined Focus"), systemFont(11), Theme::textMuted(), this));
    combined->addWidget(m_combined);
    column->addLayout(combined);
    // Installs a horizontal layout on `m_pills`. `setFigures` casts `m_pills->layout()` back to
    // `QHBoxLayout`, so the layout must stay that type.
    row(m_pills, 6);
    column->addWidget(m_pills);
    column->addStretch(1);
}

void GroupCardView::setClock(const QString &clock)
{
    m_clock->setText(clock);
}

// The combined focus time is set on every call, but the pills are rebuilt only when their texts
// differ from the ones shown now.
void GroupCardView::setFigures(const friends::GroupFigures &figures)
{
    m_combined->setText(formatElapsedTime(double(figures.combinedFocusSeconds)));
    const QStringList texts = friends::groupStatusTexts(figures);
    // `statusTexts` reads back the accessible names set below, so this comparison needs no
    // separate stored copy of the texts.
    if (texts == statusTexts())
        return;
    auto *line = static_cast<QHBoxLayout *>(m_pills->layout());
    // `takeAt(0)` until it returns null empties the layout, including the trailing stretch added
    // at the end of the last rebuild. `delete` on the null widget or layout of a spacer item does
    // nothing.
    while (QLayoutItem *item = line->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    for (const QString &text : texts) {
        auto *pill = new QWidget(m_pills);
        auto *pillLine = row(pill, 2);
        // The green dot goes to texts that end in " focusing", such as "2 focusing". Every other
        // text, such as "1 idle", gets a yellow dot.
        const bool focusing = text.endsWith(QStringLiteral(" focusing"));
        pillLine->addWidget(new ColorDot(focusing ? SystemColors::green() : SystemColors::yellow(), 5, pill), 0,
                            Qt::AlignVCenter);
        pillLine->addWidget(new TextLabel(text, systemFont(11), Theme::textSecondary(), pill));
        // This accessible name is also the record that `statusTexts` returns for the next
        // comparison.
        pill->setAccessibleName(text);
        line->addWidget(pill);
        // A widget added to a parent that is already visible stays hidden until `show` is called.
        pill->show();
    }
    // The stretch keeps the pills packed against the left edge.
    line->addStretch(1);
}

QStringList GroupCardView::statusTexts() const
{
    QStringList texts;
    // Only direct children are read, so each pill's own dot and label are skipped. The layout is
    // not a `QWidget`, so it is skipped too.
    for (const QWidget *pill : m_pills->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        texts.append(pill->accessibleName());
    return texts;
}

// --- The own card

OwnMemberCardView::OwnMemberCardView(QWidget *parent)
    : RoundedPanel(kCellRadius, Theme::surfaceRaised(), parent)
    , m_dot(new ColorDot(SystemColors::yellow(), 6, this))
    , m_clock(bigClock(this))
    , m_appRow(new QWidget(this))
    , m_appCategory(new TextLabel(QString(), systemFont(11, FontWeight::medium), Theme::textPrimary(), m_appRow))
    , m_appName(new TextLabel(QString(), systemFont(11, FontWeight::medium), Theme::textPrimary(), m_appRow))
    , m_level(new FocusLevelLine(this))
    , m_shares(new QWidget(this))
    , m_inGroup(new TextLabel(QString(), systemFont(11), Theme::textMuted(), this))
{
    auto *column = cellColumn(this);
    auto *title = new QHBoxLayout;
    title->setSpacing(4);
    title->addWidget(m_dot, 0, Qt::AlignVCenter);
    title->addWidget(
        new TextLabel(QStringLiteral("You"), systemFont(11, FontWeight::medium), Theme::textSecondary(), this));
    title->addStretch(1);
    column->addLayout(title);
    column->addWidget(m_clock);
    auto *app = row(m_appRow, 3);
    app->addWidget(m_appCategory);
    app->addWidget(new TextLabel(QStringLiteral("in"), systemFont(11), Theme::textSecondary(), m_appRow));
    m_appName->setElided();
    app->addWidget(m_appName, 1);
    column->addWidget(m_appRow);
    column->addWidget(m_level);
    auto *shares = new QVBoxLayout(m_shares);
    shares->setContentsMargins(0, 0, 0, 0);
    shares->setSpacing(2);
    column->addWidget(m_shares);
    // `locationRow` stores its label in `m_location` before the row is added to the column.
    m_locationRow = locationRow(this, &m_location);
    column->addWidget(m_locationRow);
    column->addWidget(m_inGroup);
    column->addStretch(1);
    setAccessibleName(QStringLiteral("You"));
}

void OwnMemberCardView::setCard(const friends::OwnMemberCard &card)
{
    // `m_set` separates the first call from later ones, so a first card equal to the
    // default-constructed `m_card` is still applied.
    if (m_set && card == m_card)
        return;
    // The share rows are rebuilt on the first call and whenever the shares differ. All other
    // fields are cheap to set each time.
    const bool sharesChanged = !m_set || card.shares != m_card.shares;
    m_set = true;
    m_card = card;
    m_dot->setColor(card.sessionActive ? SystemColors::green() : SystemColors::yellow());
    m_dot->setAccessibleName(card.sessionActive ? QStringLiteral("Focusing") : QStringLiteral("Idle"));
    m_clock->setText(card.clock);
    // The "category in app" row is hidden when the card has no category, even if it has an app
    // name.
    m_appRow->setVisible(card.appCategory.has_value());
    m_appCategory->setText(card.appCategory.value_or(QString()));
    m_appName->setText(card.appName);
    m_level->setLevel(card.level);
    if (sharesChanged) {
        auto *shares = static_cast<QVBoxLayout *>(m_shares->layout());
        clearRows(shares);
        for (const friends::CategoryShare &share : card.shares) {
            auto *line = new QWidget(m_shares);
            auto *lineRow = row(line, 3);
            lineRow->addWidget(new ColorDot(toQColor(color(share.category)), 5, line), 0, Qt::AlignVCenter);
            lineRow->addWidget(new TextLabel(share.text, systemFont(11), Theme::textSecondary(), line), 1);
            addRow(shares, line);
        }
    }
    // Visibility is set on every call, including when the rows were kept, so a card with no shares
    // hides the empty block.
    m_shares->setVisible(!card.shares.isEmpty());
    m_locationRow->setVisible(card.location.has_value());
    m_location->setText(card.location.value_or(QString()));
    m_inGroup->setVisible(card.inGroup.has_value());
    m_inGroup->setText(card.inGroup.value_or(QString()));
}

// --- Another member's card

MemberCardView::MemberCardView(QWidget *parent)
    : RoundedPanel(kCellRadius, Theme::surfaceRaised(), parent)
    , m_dot(new ColorDot(SystemColors::gray(), 6, this))
    , m_name(new TextLabel(QString(), systemFont(11, FontWeight::medium), Theme::textSecondary(), this))
    , m_clock(bigClock(this))
    , m_categoryRow(new QWidget(this))
    , m_category(new TextLabel(QString(), systemFont(11, FontWeight::medium), Theme::textPrimary(), m_categoryRow))
    , m_app(new TextLabel(QString(), systemFont(11), Theme::textSecondary(), m_categoryRow))
    , m_level(new FocusLevelLine(this))
    , m_inGroup(new TextLabel(QString(), systemFont(11), Theme::textMuted(), this))
{
    auto *column = cellColumn(this);
    auto *title = new QHBoxLayout;
    title->setSpacing(4);
    title->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_name->setElided();
    title->addWidget(m_name, 1);
    column->addLayout(title);
    column->addWidget(m_clock);
    auto *category = row(m_categoryRow, 3);
    category->addWidget(m_category);
    m_app->setElided();
    category->addWidget(m_app, 1);
    column->addWidget(m_categoryRow);
    column->addWidget(m_level);
    m_locationRow = locationRow(this, &m_location);
    column->addWidget(m_locationRow);
    column->addWidget(m_inGroup);
    column->addStretch(1);
}

// No equality check is made here: each call rewrites every field, including the ones that did not
// change.
void MemberCardView::setCard(const friends::MemberCard &card)
{
    m_card = card;
    m_dot->setColor(liveStatusColor(card.dot));
    m_dot->setAccessibleName(friends::liveStatusWords(card.dot));
    m_name->setText(card.name);
    setAccessibleName(card.name);
    // A participant who is not live shows "Idle" in a muted 16-point font. A live one shows their
    // clock in the same font `bigClock` uses.
    m_clock->setText(card.live ? card.clock : QStringLiteral("Idle"));
    m_clock->setFont(card.live ? systemFont(22, FontWeight::semibold) : systemFont(16));
    m_clock->setColor(card.live ? Theme::textPrimary() : Theme::textMuted());
    m_categoryRow->setVisible(card.category.has_value());
    m_category->setText(card.category.value_or(QString()));
    // The app label is hidden separately inside the category row, so a category with no app shows
    // alone.
    m_app->setVisible(card.app.has_value());
    m_app->setText(card.app.value_or(QString()));
    // The level is still set while hidden, so it is already correct when the participant becomes
    // live.
    m_level->setVisible(card.live);
    m_level->setLevel(card.level);
    m_locationRow->setVisible(card.location.has_value());
    m_location->setText(card.location.value_or(QString()));
    m_inGroup->setText(card.inGroup);
}

// --- The co-working card

CoworkingCard::CoworkingCard(FriendsPageViewModel &page, QWidget *parent)
    : RoundedPanel(12, Theme::surface(), parent)
    , m_page(page)
    , m_avatars(new AvatarStackView(this))
    , m_people(new TextLabel(QString(), systemFont(11), Theme::textSecondary(), this))
    , m_clock(
          new TextLabel(QString(), systemFont(20, FontWeight::medium, FontDesign::monospaced), Theme::accent(), this))
    , m_leave(
          new ControlButton(QStringLiteral("Leave"), ControlButton::Style::bordered, ControlButton::Size::small, this))
    , m_grid(new QGridLayout)
    , m_groupCard(new GroupCardView(this))
    , m_ownCard(new OwnMemberCardView(this))
{
    setStroke(withOpacity(Theme::accent(), 0.3), 1.5);
    setAccessibleName(QStringLiteral("Co-working Session"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(8);
    header->addWidget(m_avatars, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(new TextLabel(QStringLiteral("Co-working Session"), systemFont(18, FontWeight::semibold),
                                    Theme::textPrimary(), this));
    titles->addWidget(m_people);
    header->addLayout(titles);
    header->addStretch(1);
    m_clock->setAccessibleDescription(QStringLiteral("Group time"));
    header->addWidget(m_clock, 0, Qt::AlignVCenter);
    header->addWidget(m_leave, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *divider = new QHBoxLayout;
    divider->setContentsMargins(12, 0, 12, 0);
    divider->addWidget(new RowDivider(this));
    column->addLayout(divider);

    m_grid->setContentsMargins(12, 12, 12, 12);
    m_grid->setVerticalSpacing(8);
    m_grid->setHorizontalSpacing(8);
    // Equal stretch on each column makes all grid cells share the card's width evenly.
    for (int c = 0; c < kColumns; ++c)
        m_grid->setColumnStretch(c, 1);
    // Cells 0 and 1 of the first row are reserved for the group card and the own card. Member
    // cards start at cell index 2.
    m_grid->addWidget(m_groupCard, 0, 0);
    m_grid->addWidget(m_ownCard, 0, 1);
    column->addLayout(m_grid);

    connect(m_leave, &QAbstractButton::clicked, &m_page, &FriendsPageViewModel::leaveCoworkSession);
    // Every change in the model re-renders, so the card has no state of its own beyond the shown
    // member ids.
    connect(&m_page, &FriendsPageViewModel::changed, this, &CoworkingCard::render);
    // Renders once so the card has content before the model's first change.
    render();
}

CoworkingCard::~CoworkingCard() = default;

void CoworkingCard::render()
{
    // While the page does not show the card, nothing is updated and the previous contents stay as
    // they were.
    if (!m_page.showsCoworkingCard())
        return;
    const QList<GroupParticipant> present = m_page.presentParticipants();
    m_avatars->setStack(m_page.sessionAvatars());
    m_people->setText(friends::peopleInSessionText(int(present.size())));
    m_groupCard->setFigures(m_page.groupFigures());
    m_ownCard->setCard(m_page.ownMemberCard());

    const QList<std::pair<QUuid, friends::MemberCard>> cards = m_page.memberCards();
    QList<QUuid> ids;
    for (const auto &entry : cards)
        ids.append(entry.first);
    // Comparing the whole id list means a change in order also rebuilds the member cards, not only
    // an addition or a removal.
    if (ids != m_shownMembers) {
        m_shownMembers = ids;
        // Deleting each old card also removes it from the grid.
        qDeleteAll(m_memberCards);
        m_memberCards.clear();
        for (qsizetype i = 0; i < cards.size(); ++i) {
            auto *card = new MemberCardView(this);
            // Each grid cell index is offset by the two reserved cells. With 3 columns:
            // participant 0 takes cell 2 (row 0, column 2), participant 1 takes cell 3 (row 1,
            // column 0), and participant 4 takes cell 6 (row 2, column 0).
            const int cell = int(i) + 2;
            m_grid->addWidget(card, cell / kColumns, cell % kColumns);
            // Cards created after the panel is visible must be shown explicitly.
            card->show();
            m_memberCards.append(card);
        }
    }
    // `m_memberCards` was built from a list with the same ids as `cards`, so both have the same
    // length and the indices line up.
    for (qsizetype i = 0; i < cards.size(); ++i)
        m_memberCards[i]->setCard(cards[i].second);
    // The clock is refreshed as part of each render, so it does not wait up to a second for the
    // next tick.
    tickClocks();
}

void CoworkingCard::tickClocks()
{
    const std::optional<GroupSession> &group = m_page.activeGroup();
    // The clock counts from the active group's creation time. With no active group it shows the
    // zero clock.
    const QString clock = group ? friends::clockSince(group->createdAt, m_page.now()) : formatClockTime(0);
    m_clock->setText(clock);
    m_groupCard->setClock(clock);
}

void CoworkingCard::tickMinutes()
{
    // The "In group" lines move once a minute.
    const QList<std::pair<QUuid, friends::MemberCard>> cards = m_page.memberCards();
    // The loop is bounded by both lengths because the model's list may have changed since the last
    // render. New or removed participants are handled by the next `render`.
    for (qsizetype i = 0; i < cards.size() && i < m_memberCards.size(); ++i)
        m_memberCards[i]->setCard(cards[i].second);
    m_ownCard->setCard(m_page.ownMemberCard());
}

void CoworkingCard::showEvent(QShowEvent *event)
{
    RoundedPanel::showEvent(event);
    // Rendering on show brings the card up to date with any changes it skipped while hidden.
    render();
    // Assigning a new task replaces any handle left from an earlier show.
    m_secondTick = m_page.scheduler().schedule(seconds(1), true, this, [this] { tickClocks(); });
    m_minuteTick = m_page.scheduler().schedule(seconds(60), true, this, [this] { tickMinutes(); });
}

void CoworkingCard::hideEvent(QHideEvent *event)
{
    RoundedPanel::hideEvent(event);
    // Releasing the handles when hidden stops keeping both tasks while the card is off screen.
    m_secondTick.reset();
    m_minuteTick.reset();
}

} // namespace tamlo

#include "moc_CoworkingCard.cpp"
