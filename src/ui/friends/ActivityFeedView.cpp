/*
 * Builds the activity feed as a column of FeedCard widgets, each with an avatar, name, age, event
 * sentence and a row of ReactionPillButton. setFeedItems() rebuilds every card when the list of
 * item ids changes. Otherwise it updates the texts in place, so each pill keeps its scale spring.
 * A pill tap stores the item and reaction in m_tapped, enlarges the matching pill through
 * showTapped(), and schedules a clear on the Scheduler. It also queues the owner's toggle, so new
 * items can arrive only after the press has been handled. Card ages are measured against the
 * injected Clock.
 */
#include "ui/friends/ActivityFeedView.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/friends/AvatarDisc.h"
#include "ui/friends/RowDivider.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace tamlo {

namespace {

// Room around a pill for its enlarged drawing; the bar's spacing leaves it out.
constexpr int kPillMargin = 3;
// The distance wanted between the drawn edges of neighbouring pills.
constexpr int kPillSpacing = 8;
// This radius also rounds the feed card's corners.
constexpr double kPillRadius = 8;
const Spring kTapSpring{0.3, 0.6};

// One event as a card; the pointer over it raises it a little.
class FeedCard : public QWidget
{
public:
    FeedCard(const ActivityFeedItem &item, const QDateTime &now, const std::function<void(ReactionType)> &tapped,
             QWidget *parent)
        : QWidget(parent)
        , m_id(item.id)
        , m_avatar(new AvatarDisc(QString(), feedAvatarLook(), this))
        , m_name(new TextLabel(QString(), systemFont(12, FontWeight::semibold), Theme::textPrimary(), this))
        , m_age(new TextLabel(QString(), systemFont(11), Theme::textMuted(), this))
        , m_event(new TextLabel(QString(), systemFont(12), Theme::textSecondary(), this))
        , m_hover(new TweenValue(0, this))
    {
        // Hover attributes are needed for event() to receive HoverEnter and HoverLeave.
        setAttribute(Qt::WA_Hover);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        auto *first = new QHBoxLayout;
        first->setSpacing(8);
        first->addWidget(m_avatar, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *nameLine = new QHBoxLayout;
        nameLine->setSpacing(4);
        m_name->setElided();
        nameLine->addWidget(m_name, 0, Qt::AlignVCenter);
        nameLine->addWidget(m_age, 0, Qt::AlignVCenter);
        nameLine->addStretch(1);
        texts->addLayout(nameLine);
        m_event->setWordWrap(true);
        // At most two lines.
        m_event->setMaximumHeight(QFontMetrics(m_event->font()).lineSpacing() * 2);
        texts->addWidget(m_event);
        first->addLayout(texts, 1);
        column->addLayout(first);

        auto *bar = new QHBoxLayout;
        // The pills' room for their enlarged drawing reaches into the card's padding.
        bar->setContentsMargins(0, 0, 0, 0);
        // Example: 8 − 2 × 3 = 2. Adding each pill's 3 px of margin on both sides puts the drawn
        // edges of two pills 8 apart.
        bar->setSpacing(kPillSpacing - 2 * kPillMargin);
        for (const friends::ReactionPill &pill : friends::reactionPills(item)) {
            auto *button = new ReactionPillButton(pill, this);
            // Each button reports the type it was made with. setItem later refreshes the pills by
            // position only.
            connect(button, &QAbstractButton::clicked, this, [tapped, type = pill.type] { tapped(type); });
            bar->addWidget(button);
            m_pills.append(button);
        }
        bar->addStretch(1);
        column->addLayout(bar);
        // The left and bottom padding give up kPillMargin, so a pill drawn 3 px inside its widget
        // lines up with the 12 px padding. The avatar row is pushed back in by the same 3 px.
        column->setContentsMargins(12 - kPillMargin, 12, 12, 12 - kPillMargin);
        first->setContentsMargins(kPillMargin, 0, 0, 0);
        connect(m_hover, &TweenValue::valueChanged, this, qOverload<>(&QWidget::update));
        setItem(item, now);
    }

    QUuid id() const { return m_id; }
    const QList<ReactionPillButton *> &pills() const { return m_pills; }

    void setItem(const ActivityFeedItem &item, const QDateTime &now)
    {
        m_avatar->setInitials(friends::actorInitials(item));
        m_avatar->setAccessibleName(friends::actorName(item));
        m_name->setText(friends::actorName(item));
        m_age->setText(friends::feedAge(item.createdAt, now));
        m_event->setText(friends::eventText(item));
        const QList<friends::ReactionPill> pills = friends::reactionPills(item);
        // Pills are refreshed by position. When the item yields more or fewer pills than the card
        // holds, the extra pills are left as they are.
        for (qsizetype i = 0; i < pills.size() && i < m_pills.size(); ++i)
            m_pills[i]->setPill(pills[i]);
        // The card's accessible name joins the actor's name and the event sentence.
        setAccessibleName(m_name->text() + QStringLiteral(", ") + m_event->text());
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
            const bool hovered = event->type() == QEvent::HoverEnter;
            // The same tween drives both the card's fill and its border in paintEvent.
            m_hover->animateTo(hovered ? 1 : 0, Motion::quickMs, Motion::easeOut());
            m_avatar->setHovered(hovered);
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double t = m_hover->value();
        QPainterPath shape;
        // The half-pixel inset puts the 1 px border on whole pixels.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPillRadius, kPillRadius);
        // As the hover tween goes from 0 to 1, the fill fades to 90% opacity and the border fades
        // in.
        painter.fillPath(shape, withOpacity(Theme::surface(), 1 - 0.1 * t));
        if (t > 0)
            painter.strokePath(shape, QPen(withOpacity(Theme::border(), t), 1));
    }

private:
    static AvatarDisc::Look feedAvatarLook()
    {
        AvatarDisc::Look look;
        look.side = 28;
        look.fontSize = 10;
        look.semibold = true;
        look.hoverFillOpacity = 0.35;
        look.hoverScale = 1.08;
        return look;
    }

    QUuid m_id;
    AvatarDisc *m_avatar;
    TextLabel *m_name;
    TextLabel *m_age;
    TextLabel *m_event;
    TweenValue *m_hover;
    QList<ReactionPillButton *> m_pills;
};

} // namespace

// --- The pill

ReactionPillButton::ReactionPillButton(const friends::ReactionPill &pill, QWidget *parent)
    : PlainButton(parent)
    , m_pill(pill)
    , m_scale(new SpringValue(1, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_scale, &SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
    setPill(pill);
}

void ReactionPillButton::setPill(const friends::ReactionPill &pill)
{
    m_pill = pill;
    setAccessibleName(pill.accessibleName());
    updateGeometry();
    update();
}

void ReactionPillButton::setEnlarged(bool enlarged)
{
    // The tap spring differs from the banner's and is underdamped, so the enlargement can
    // overshoot.
    m_scale->animateTo(enlarged ? friends::kTappedPillScale : 1.0, kTapSpring);
}

double ReactionPillButton::scale() const
{
    return m_scale->value();
}

QSize ReactionPillButton::pillSize() const
{
    const QFontMetrics emoji(systemFont(12));
    int width = emoji.horizontalAdvance(m_pill.emoji);
    if (m_pill.count > 0)
        width += 2 + QFontMetrics(systemFont(11)).horizontalAdvance(QString::number(m_pill.count));
    // Example: an emoji 16 wide with a count 13 wide gives 16 + 2 + 13 + 16 = 47. The height is
    // the 12 px font's height plus 6.
    return {width + 16, emoji.height() + 6};
}

QSize ReactionPillButton::sizeHint() const
{
    // The widget is larger than the drawn pill by kPillMargin on each side.
    return pillSize() + QSize(2 * kPillMargin, 2 * kPillMargin);
}

void ReactionPillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Scaling about the centre keeps the enlarged pill centred in its widget.
    painter.translate(centre);
    painter.scale(m_scale->value(), m_scale->value());
    painter.translate(-centre);

    const QSize size = pillSize();
    const QRectF pill(centre.x() - size.width() / 2.0, centre.y() - size.height() / 2.0, size.width(), size.height());
    QPainterPath shape;
    shape.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), kPillRadius, kPillRadius);
    painter.fillPath(shape, m_pill.mine ? withOpacity(Theme::accent(), 0.15) : Theme::surfaceRaised());
    if (m_pill.mine)
        painter.strokePath(shape, QPen(withOpacity(Theme::accent(), 0.3), 1));

    // The inset matches the 16 and 6 that pillSize adds, so the emoji sits at the left and the
    // count at the right.
    const QRectF content = pill.adjusted(8, 3, -8, -3);
    painter.setFont(systemFont(12));
    painter.setPen(Theme::textPrimary());
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, m_pill.emoji);
    if (m_pill.count > 0) {
        painter.setFont(systemFont(11));
        painter.setPen(m_pill.mine ? Theme::accent() : Theme::textSecondary());
        painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter, QString::number(m_pill.count));
    }
    if (showsFocusRing())
        paintFocusRing(painter, pill, kPillRadius);
}

// --- The feed

ActivityFeedView::ActivityFeedView(const Clock &clock, Scheduler &scheduler, ToggleReaction onToggleReaction,
                                   QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_onToggleReaction(std::move(onToggleReaction))
    , m_empty(new QWidget(this))
    , m_list(new QWidget(this))
    , m_listLayout(new QVBoxLayout(m_list))
{
    setAccessibleName(QStringLiteral("Activity feed"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 20, 0, 20);
    empty->setSpacing(8);
    empty->addWidget(new SymbolIcon(QStringLiteral("bubble.left.and.bubble.right"), 20, Theme::textMuted(), m_empty), 0,
                     Qt::AlignHCenter);
    empty->addWidget(
        new TextLabel(QStringLiteral("No recent activity"), systemFont(12), Theme::textSecondary(), m_empty), 0,
        Qt::AlignHCenter);
    column->addWidget(m_empty);

    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    column->addWidget(m_list);
    // Runs at construction so that the empty state shows before any items arrive.
    rebuild();
}

void ActivityFeedView::setFeedItems(const QList<ActivityFeedItem> &items)
{
    if (m_built && items == m_items)
        return;
    // Keeps the cards only when the ids match in the same order. Any added, removed or reordered
    // item rebuilds them all.
    const bool sameCards =
        m_built && items.size() == m_items.size() &&
        std::equal(items.begin(), items.end(), m_items.begin(),
                   [](const ActivityFeedItem &a, const ActivityFeedItem &b) { return a.id == b.id; });
    m_items = items;
    if (!sameCards) {
        rebuild();
        return;
    }
    // The same cards: only their texts and counts change, and a pill keeps its spring.
    const QDateTime now = m_clock.now();
    // Cards are found as the list's direct children and paired with the items by index.
    const QList<FeedCard *> cards = m_list->findChildren<FeedCard *>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < cards.size() && i < m_items.size(); ++i)
        cards[i]->setItem(m_items[i], now);
}

void ActivityFeedView::rebuild()
{
    m_built = true;
    m_empty->setVisible(m_items.isEmpty());
    m_list->setVisible(!m_items.isEmpty());
    clearRows(m_listLayout);
    const QDateTime now = m_clock.now();
    for (const ActivityFeedItem &item : std::as_const(m_items)) {
        auto *card = new FeedCard(
            item, now, [this, id = item.id](ReactionType type) { reactionTapped(id, type); }, m_list);
        addRow(m_listLayout, card);
    }
    // A tap that is still pending keeps its pill enlarged on the new cards.
    showTapped();
}

bool ActivityFeedView::showsEmptyState() const
{
    // isHidden reads the widget's own flag, so the answer holds even while the feed itself is off
    // screen.
    return !m_empty->isHidden();
}

QList<ReactionPillButton *> ActivityFeedView::pills() const
{
    QList<ReactionPillButton *> out;
    for (const FeedCard *card : m_list->findChildren<FeedCard *>(Qt::FindDirectChildrenOnly))
        out.append(card->pills());
    return out;
}

void ActivityFeedView::reactionTapped(const QUuid &itemId, ReactionType type)
{
    // A new tap replaces the previous one, so at most one pill is enlarged.
    m_tapped = std::pair(itemId, type);
    showTapped();
    // Clears whatever pill is enlarged by then, as a later tap's own clear would.
    m_scheduler.singleShot(seconds(friends::kTappedPillSeconds), this, [this] {
        m_tapped.reset();
        showTapped();
    });
    // The toggle runs after the tap, so an owner that passes new items at once never
    // takes the pill away while it still handles its press.
    QMetaObject::invokeMethod(
        this,
        [this, itemId, type] {
            // An empty callback drops the toggle.
            if (m_onToggleReaction)
                m_onToggleReaction(itemId, type);
        },
        Qt::QueuedConnection);
}

void ActivityFeedView::showTapped()
{
    for (const FeedCard *card : m_list->findChildren<FeedCard *>(Qt::FindDirectChildrenOnly)) {
        for (ReactionPillButton *pill : card->pills())
            pill->setEnlarged(m_tapped && m_tapped->first == card->id() && m_tapped->second == pill->pill().type);
    }
}

} // namespace tamlo

#include "moc_ActivityFeedView.cpp"
