/*
 * Builds an in-app banner: a rounded card that holds an icon chosen by notification kind, a title,
 * a message of at most two lines and a close button, next to the free functions that hold the drag
 * and wrapping rules. The Card forwards left-button presses, moves and releases to the view. The
 * view turns them into a tap, an upward drag that moves the card through a spring value, a spring
 * back, or a dismissal. placeCard positions the card from the side padding, the shadow room and
 * the spring offset, and runs on every resize and every spring change. Dismissing only calls the
 * onDismiss handler; removing the view is up to that handler.
 */
#include "ui/popover/InsightNotificationView.h"

#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace tamlo {

namespace {

constexpr int kDefaultWidth = 360; // the popover's width
// The 14-point symbol sits in a 24-point square frame, so the frame, not the glyph, sets the
// icon's width in the row.
constexpr int kIconFrame = 24;
constexpr double kIconSize = 14;
// As with the icon, the 10-point close symbol is painted inside an 18-point fixed square that
// serves as the button's hit area.
constexpr int kCloseFrame = 18;
constexpr double kCloseSize = 10;
// MessageLabel caps the message at this many lines through wrapToLines, for both its height and
// its painting.
constexpr int kMessageLines = 2;
// The spring used when a drag ends short of the dismiss line, animating the card's shown offset
// back to 0.
const Spring kSpringBack{0.5, 1.0};

// The message: wrapped, at most two lines, the last one cut with an ellipsis.
class MessageLabel : public QWidget
{
public:
    MessageLabel(QString text, const QFont &font, QColor color, QWidget *parent)
        : QWidget(parent)
        , m_text(std::move(text))
        , m_color(color)
    {
        setFont(font);
        // Height-for-width makes the row's layouts query heightForWidth, so the label takes one or
        // two lines depending on the width it is given.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override
    {
        // The preferred width is the whole message on one line, so heightForWidth at that width
        // normally yields a single line.
        const int width = qCeil(QFontMetricsF(font()).horizontalAdvance(m_text));
        return {width, heightForWidth(width)};
    }
    // Wrapping at width 1 gives the tallest the label can get, which is still capped at
    // kMessageLines lines, while allowing any width down to 0.
    QSize minimumSizeHint() const override { return {0, heightForWidth(1)}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Empty text wraps to no lines, yet one line of height is kept. Example: a lineSpacing of
        // 13.4 with two lines gives ceil(26.8) = 27.
        const qsizetype lines = qMax<qsizetype>(1, wrapToLines(m_text, font(), width, kMessageLines).size());
        return qCeil(QFontMetricsF(font()).lineSpacing() * double(lines));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(m_color);
        painter.setFont(font());
        const QFontMetricsF metrics(font());
        // The first baseline goes at the ascent so the first line's top sits at y 0; each later
        // line is one lineSpacing lower.
        double y = metrics.ascent();
        // Uses the same wrap as heightForWidth at the current width, so the painted lines match
        // the height the layout reserved.
        for (const QString &line : wrapToLines(m_text, font(), width(), kMessageLines)) {
            painter.drawText(QPointF(0, y), line);
            y += metrics.lineSpacing();
        }
    }

private:
    QString m_text;
    QColor m_color;
};

// The plain close button: the symbol alone, no bezel.
class CloseButton : public QAbstractButton
{
public:
    explicit CloseButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(kCloseFrame, kCloseFrame);
        // The button never takes keyboard focus, so clicking it leaves focus where it was.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintSymbol(painter, rect(), QStringLiteral("xmark"), kCloseSize, Theme::textSecondary());
    }
};

} // namespace

// Each listed kind has its own symbol. updateAvailable breaks out of the switch to the green
// download symbol, and so does any value not listed.
BannerIcon bannerIcon(NotificationType type)
{
    switch (type) {
    case NotificationType::sessionInsight:
        return {QStringLiteral("sparkles"), Theme::accent()};
    case NotificationType::dailySummary:
        return {QStringLiteral("calendar"), Theme::accent()};
    case NotificationType::weeklySummary:
        return {QStringLiteral("chart.line.uptrend.xyaxis"), Theme::accent()};
    case NotificationType::gentleReminder:
        return {QStringLiteral("moon.stars.fill"), Theme::textSecondary()};
    case NotificationType::updateAvailable:
        break;
    }
    return {QStringLiteral("arrow.down.circle.fill"), SystemColors::green()};
}

bool bannerDragStarts(const QPointF &translation)
{
    // Uses straight-line distance, so diagonal moves count. Example: a move of (6, 8) measures 10
    // and starts a drag; (6, 7), about 9.2, does not.
    return std::hypot(translation.x(), translation.y()) >= kBannerDragMinimumDistance;
}

double bannerDragOffset(double currentOffset, double translationY)
{
    // Only an upward, negative translation replaces the offset; zero or downward keeps the
    // previous one. Example: current -30 with translation 5 stays -30, while translation -40 gives
    // -40.
    return translationY < 0 ? translationY : currentOffset;
}

BannerDragEnd bannerDragEnd(double translationY)
{
    // Strictly below -50 dismisses: -60 dismisses, and exactly -50 springs back.
    return translationY < kBannerDismissTranslation ? BannerDragEnd::dismiss : BannerDragEnd::springBack;
}

// Lays the text out with QTextLayout and takes each laid line's slice. On reaching the last
// allowed line it stops and elides everything that remains onto that line.
QStringList wrapToLines(const QString &text, const QFont &font, double width, int maxLines)
{
    QStringList lines;
    // Empty text or a non-positive maxLines yields an empty list; MessageLabel still reserves one
    // line for it.
    if (text.isEmpty() || maxLines <= 0)
        return lines;
    QString flat = text;
    // Newlines become Unicode line separators so QTextLayout breaks at them; plain turns them back
    // into spaces in the returned strings.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const auto plain = [](QString line) {
        line.replace(QChar::LineSeparator, QLatin1Char(' '));
        return line;
    };
    // The width is floored at 1 so a zero or negative width still lays out, a few characters per
    // line at most.
    const double lineWidth = qMax(1.0, width);

    QTextLayout layout(flat, font);
    QTextOption option;
    // Words longer than the width are split anywhere instead of overflowing the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        // With maxLines 2, the first line keeps its own slice and the second takes all the text
        // from its start. elidedText returns that text unchanged when it fits.
        if (lines.size() == maxLines - 1) {
            // The last line the banner shows takes the rest of the text, cut to fit.
            const QString rest = plain(flat.mid(line.textStart())).trimmed();
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, lineWidth));
            break;
        }
        // trimmed drops the space left at the wrap point and any leading space of the slice.
        lines.append(plain(flat.mid(line.textStart(), line.textLength())).trimmed());
    }
    // endLayout pairs with beginLayout and is reached on both the early break and the normal end
    // of the loop.
    layout.endLayout();
    return lines;
}

// The rounded card: the hit area of taps and drags.
class InsightNotificationView::Card : public QWidget
{
public:
    explicit Card(InsightNotificationView *view)
        : QWidget(view)
        , m_view(view)
    {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        // A black shadow at 20 percent opacity.
        shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.2f));
        // Qt's blur radius spans about two deviations; ours is one.
        shadow->setBlurRadius(2 * 8);
        // Four points down, which is why the view reserves more shadow room below the card than
        // above it.
        shadow->setOffset(0, 4);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The fill is clipped to the rounded shape, so the corners outside kCornerRadius stay
        // transparent over the view.
        shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
        painter.fillPath(shape, Theme::background());
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Other buttons are ignored so the event can propagate; only a left press starts tracking.
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        m_view->pressed(event->globalPosition());
    }
    // Moves are forwarded whatever the buttons are; moved does nothing unless a left press was
    // recorded.
    void mouseMoveEvent(QMouseEvent *event) override { m_view->moved(event->globalPosition()); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releases of other buttons leave the tracked press in place until the left button comes
        // up.
        if (event->button() == Qt::LeftButton)
            m_view->released(event->globalPosition());
    }

private:
    InsightNotificationView *m_view;
};

// The close button is a child of the card, so it moves with the card during a drag.
InsightNotificationView::InsightNotificationView(InsightNotification notification, std::function<void()> onDismiss,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_notification(std::move(notification))
    , m_onDismiss(std::move(onDismiss))
    , m_shownOffset(new SpringValue(0, this))
    , m_card(new Card(this))
    , m_closeButton(new CloseButton(m_card))
{
    // The width follows the layout, and the height is fixed to what heightForWidth reports for
    // that width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    const BannerIcon icon = bannerIcon(m_notification.type);
    // The kind decides both the symbol and its tint.
    auto *iconView = new SymbolIcon(icon.symbol, kIconSize, icon.tint, m_card);
    iconView->setFixedSize(kIconFrame, kIconFrame);

    auto *texts = new QWidget(m_card);
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *title =
        new TextLabel(m_notification.title, systemFont(12, FontWeight::semibold), Theme::textPrimary(), texts);
    title->setWordWrap(true);
    column->addWidget(title);
    // The message shows at most kMessageLines lines, while the title wraps freely.
    column->addWidget(new MessageLabel(m_notification.message, systemFont(11), Theme::textSecondary(), texts));

    // Taps anywhere on the card, the texts and the icon included, belong to the card.
    for (QWidget *passive : {static_cast<QWidget *>(iconView), texts, static_cast<QWidget *>(title)})
        passive->setAttribute(Qt::WA_TransparentForMouseEvents);
    // findChildren is recursive, so the labels' own child widgets also let clicks through to the
    // card; it only sees widgets that exist at this point.
    for (QWidget *child : texts->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *row = new QHBoxLayout(m_card);
    row->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    row->setSpacing(12);
    row->addWidget(iconView, 0, Qt::AlignVCenter);
    // Stretch 1 gives the texts all the width left between the fixed icon and the close button.
    row->addWidget(texts, 1, Qt::AlignVCenter);
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    connect(m_closeButton, &QAbstractButton::clicked, this, &InsightNotificationView::dismiss);
    // Every step of the spring, whether from a drag or an animation, repositions the card.
    connect(m_shownOffset, &SpringValue::valueChanged, this, &InsightNotificationView::placeCard);
    placeCard();
}

InsightNotificationView::~InsightNotificationView() = default;

QSize InsightNotificationView::sizeHint() const
{
    // The hint uses the popover's 360-point width, with the height that width needs.
    return {kDefaultWidth, heightForWidth(kDefaultWidth)};
}

QSize InsightNotificationView::minimumSizeHint() const
{
    const QSize card = m_card->minimumSizeHint();
    // Adds the side padding on both sides and the shadow room above and below to the card's own
    // minimum.
    return {card.width() + 2 * kSidePadding, kShadowTop + card.height() + kShadowBottom};
}

int InsightNotificationView::cardHeight(int width) const
{
    // The card is the view's width less 20 on each side, floored at 0. Example: a width of 360
    // gives 320.
    const int cardWidth = qMax(0, width - 2 * kSidePadding);
    const int height = m_card->heightForWidth(cardWidth);
    // QWidget::heightForWidth returns -1 when the card's layout has no height-for-width, so the
    // card's size hint height is used instead.
    return height >= 0 ? height : m_card->sizeHint().height();
}

int InsightNotificationView::heightForWidth(int width) const
{
    // Example: a card height of 60 gives a view height of 4 + 60 + 12 = 76.
    return kShadowTop + cardHeight(width) + kShadowBottom;
}

void InsightNotificationView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

void InsightNotificationView::placeCard()
{
    const int cardWidth = qMax(0, width() - 2 * kSidePadding);
    // The card's y is the shadow room plus the rounded spring value. Example: an offset of -12.6
    // rounds to -13, giving y -9, so the card slides up past the view's top.
    m_card->setGeometry(kSidePadding, kShadowTop + qRound(m_shownOffset->value()), cardWidth, cardHeight(width()));
}

void InsightNotificationView::pressed(const QPointF &globalPosition)
{
    // Positions are global because the card moves under the cursor during a drag, which would
    // shift local coordinates.
    m_pressPosition = globalPosition;
    m_isDragging = false;
}

void InsightNotificationView::moved(const QPointF &globalPosition)
{
    // Without a recorded left press there is nothing to track.
    if (!m_pressPosition)
        return;
    const QPointF translation = globalPosition - *m_pressPosition;
    // Once a drag starts it stays a drag, even if the pointer returns to within 10 points of the
    // press.
    if (!m_isDragging && !bannerDragStarts(translation))
        return;
    m_isDragging = true;
    // Example: press at y 100, cursor now at y 70 gives translation -30; the offset becomes -30
    // and the card follows it.
    m_dragOffset = bannerDragOffset(m_dragOffset, translation.y());
    m_shownOffset->setValue(m_dragOffset);
}

void InsightNotificationView::released(const QPointF &globalPosition)
{
    if (!m_pressPosition)
        return;
    const QPointF translation = globalPosition - *m_pressPosition;
    // The release translation is checked too, so a fast move with no move event in between still
    // counts as a drag and not a tap.
    const bool wasDrag = m_isDragging || bannerDragStarts(translation);
    // Tracking is cleared before any handler runs below, so a handler finds no press in progress.
    m_pressPosition.reset();
    m_isDragging = false;
    if (!wasDrag) {
        tapped();
        return;
    }
    if (bannerDragEnd(translation.y()) == BannerDragEnd::dismiss) {
        // The offset stays; the banner leaves from where it was let go.
        dismiss();
        return;
    }
    // The stored offset drops to 0 at once, while the shown offset animates there with the spring.
    m_dragOffset = 0;
    m_shownOffset->animateTo(0, kSpringBack);
}

void InsightNotificationView::tapped()
{
    // A banner without an action ignores taps; it is not dismissed either.
    if (!m_notification.action)
        return;
    // The action is copied and the view is watched by a QPointer, so dismiss runs only if the
    // action did not destroy the view.
    const std::function<void()> action = m_notification.action;
    const QPointer<InsightNotificationView> self(this);
    action();
    if (self)
        dismiss();
}

void InsightNotificationView::dismiss()
{
    // Copied: the handler may remove this view.
    const std::function<void()> onDismiss = m_onDismiss;
    // An empty handler makes dismissing do nothing.
    if (onDismiss)
        onDismiss();
}

} // namespace tamlo

#include "moc_InsightNotificationView.cpp"
