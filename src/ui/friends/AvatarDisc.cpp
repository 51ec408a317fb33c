/*
 * Draws round initials avatars and lays them out as an overlapping stack. AvatarDisc paints one
 * disc whose size and fill opacity follow a hover tween value t from 0 to 1. That tween is driven
 * by the disc's own enter and leave events when tracking is on, or by setHovered from a card.
 * AvatarStackView rebuilds its child discs whenever it gets a different stack, creating them back
 * to front so that Qt's sibling order puts the first avatar on top. It reports a fixed size
 * computed from the disc count.
 */
#include "ui/friends/AvatarDisc.h"

#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tamlo {

namespace {

constexpr int kStackSide = 28;
// Each disc starts kStackSide - kStackOverlap = 20 points right of the previous one.
constexpr int kStackOverlap = 8;

// Every disc of a stack shares this small look; the 2-point ring in the surface colour separates
// overlapping discs.
AvatarDisc::Look stackLook()
{
    AvatarDisc::Look look;
    look.side = kStackSide;
    look.ringWidth = 2;
    return look;
}

} // namespace

AvatarDisc::AvatarDisc(const QString &initials, Look look, QWidget *parent)
    : QWidget(parent)
    , m_initials(initials)
    , m_look(look)
    , m_hover(new TweenValue(0, this))
{
    // Room for the enlarged disc, so it is never clipped.
    const int side = int(std::ceil(look.side * std::max(1.0, look.hoverScale)));
    // The size covers the largest scale. Side 28 with hoverScale 1.1 gives ceil(30.8) = 31; the
    // default hoverScale of 1 keeps it at 28.
    setFixedSize(side, side);
    // Each tween step repaints. qOverload picks the argument-less update from QWidget's overloads.
    connect(m_hover, &TweenValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void AvatarDisc::setInitials(const QString &initials)
{
    m_initials = initials;
    update();
}

void AvatarDisc::setHovered(bool hovered)
{
    // paintEvent reads this tween as t, so one animation drives both the scale and the fill
    // opacity.
    m_hover->animateTo(hovered ? 1 : 0, Motion::quickMs, Motion::easeOut());
}

void AvatarDisc::setOverflow(bool overflow)
{
    m_overflow = overflow;
    update();
}

void AvatarDisc::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Only discs set to track hover react to the pointer themselves; others wait for setHovered
    // from their card.
    if (m_tracksHover)
        setHovered(true);
}

void AvatarDisc::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_tracksHover)
        setHovered(false);
}

void AvatarDisc::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double t = m_hover->value();
    // Linear interpolation: with hoverScale 1.1 and t = 0.5, scale is 1.05.
    const double scale = 1 + (m_look.hoverScale - 1) * t;
    const QPointF centre = QRectF(rect()).center();
    // Translate, scale, translate back, so the disc grows about the widget's centre instead of its
    // top-left corner.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    // The disc keeps look.side and is centred in a widget that may be larger to leave room for
    // hover growth.
    const QRectF disc(centre.x() - m_look.side / 2.0, centre.y() - m_look.side / 2.0, m_look.side, m_look.side);
    const double opacity = m_look.fillOpacity + (m_look.hoverFillOpacity - m_look.fillOpacity) * t;
    painter.setPen(m_look.ringWidth > 0 ? QPen(Theme::surface(), m_look.ringWidth) : Qt::NoPen);
    // Overflow discs ignore the opacity tween and use the raised surface.
    painter.setBrush(m_overflow ? Theme::surfaceRaised() : withOpacity(Theme::accent(), opacity));
    // The pen is centred on the outline, so insetting by half its width keeps the ring inside the
    // disc; ringWidth 2 insets by 1.
    const double half = m_look.ringWidth / 2;
    painter.drawEllipse(disc.adjusted(half, half, -half, -half));
    painter.setFont(systemFont(m_look.fontSize, m_look.semibold ? FontWeight::semibold : FontWeight::regular));
    painter.setPen(m_overflow ? Theme::textMuted() : Theme::accent());
    painter.drawText(disc, Qt::AlignCenter | Qt::TextSingleLine, m_initials);
}

AvatarStackView::AvatarStackView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AvatarStackView::setStack(const friends::AvatarStack &stack)
{
    // An unchanged stack skips the rebuild. An empty stack leaves m_discs empty, so it never takes
    // this shortcut and rebuilds each time.
    if (stack == m_stack && !m_discs.isEmpty())
        return;
    m_stack = stack;
    // The old disc widgets are deleted, not just hidden, before new ones are made.
    qDeleteAll(m_discs);
    m_discs.clear();
    // Made last, the "+n" circle would lie on top: it is made first, beneath the rest.
    const int count = int(stack.initials.size());
    if (stack.overflow > 0) {
        auto *more = new AvatarDisc(stack.overflowText(), stackLook(), this);
        more->setOverflow(true);
        // The "+n" circle takes the slot after the last avatar: with 3 initials it sits at x = 60.
        more->move(count * (kStackSide - kStackOverlap), 0);
        m_discs.append(more);
    }
    // The first avatar lies on top: later ones are made first.
    for (int i = count - 1; i >= 0; --i) {
        auto *disc = new AvatarDisc(stack.initials[i], stackLook(), this);
        // Avatar i sits at x = i * 20, giving 0, 20, 40 for three.
        disc->move(i * (kStackSide - kStackOverlap), 0);
        m_discs.append(disc);
    }
    // Children added to an already visible parent stay hidden until shown explicitly.
    for (AvatarDisc *disc : std::as_const(m_discs))
        disc->show();
    QStringList words = stack.initials;
    if (stack.overflow > 0)
        words.append(stack.overflowText());
    setAccessibleName(QStringLiteral("Participants"));
    setAccessibleDescription(words.join(QStringLiteral(", ")));
    // Tells the layout that sizeHint changed, because the disc count may differ.
    updateGeometry();
}

QSize AvatarStackView::sizeHint() const
{
    const int discs = int(m_stack.initials.size()) + (m_stack.overflow > 0 ? 1 : 0);
    if (discs == 0)
        return {0, kStackSide};
    // Every disc but the last adds 20 points, and the last adds its full 28: four discs give 4 *
    // 20 + 8 = 88. An empty stack keeps its height but takes no width.
    return {discs * (kStackSide - kStackOverlap) + kStackOverlap, kStackSide};
}

} // namespace tamlo

#include "moc_AvatarDisc.cpp"
