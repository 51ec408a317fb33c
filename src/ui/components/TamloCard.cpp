/*
 * Builds the rounded card surface and decides how it looks for each style and hover state.
 * cardAppearance gives the fixed look of a style, and interpolate blends two looks by a factor t.
 * For interactive cards, enter and leave events animate a TweenValue between 0 and 1. Each step of
 * that tween rebuilds the shadow from currentAppearance and repaints the card, so the stroke and
 * the shadow move together.
 */
#include "ui/components/TamloCard.h"

#include "ui/components/CardShadow.h"
#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/Theme.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tamlo {

// Only the interactive style has a separate hovered look, with a larger, lower shadow. The hero
// look ignores hovered. Standard cards and unhovered interactive cards share the plain look at the
// end.
CardAppearance cardAppearance(TamloCardStyle style, bool hovered)
{
    switch (style) {
    case TamloCardStyle::hero:
        return {20, withOpacity(Theme::accent(), 0.15), 1.5, withOpacity(SystemColors::orange(), 0.04), 2, 0};
    case TamloCardStyle::interactive:
        if (hovered)
            return {16, withOpacity(Theme::accentDeep(), 0.3), 1.5, withOpacity(SystemColors::orange(), 0.06), 8, 2};
        break;
    case TamloCardStyle::standard:
        break;
    }
    return {16, Theme::borderSubtle(), 1, QColor(Qt::transparent), 2, 0};
}

bool cardTracksHover(TamloCardStyle style)
{
    return style == TamloCardStyle::interactive;
}

// Each number moves in a straight line. For example, interactive shadowRadius goes from 2 to 8 and
// shadowY from 0 to 2, so at t = 0.5 they are 5 and 1.
CardAppearance interpolate(const CardAppearance &from, const CardAppearance &to, double t)
{
    if (t <= 0)
        return from;
    if (t >= 1)
        return to;
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    // A clear colour blends in from the target's own colour, not from black.
    const auto mixColor = [t](QColor a, const QColor &b) {
        // Only the shadow goes through mixColor, because the plain look's shadow is transparent.
        if (a.alpha() == 0)
            a = withOpacity(b, 0);
        return blend(a, b, t);
    };
    return {mix(from.padding, to.padding),           blend(from.strokeColor, to.strokeColor, t),
            mix(from.strokeWidth, to.strokeWidth),   mixColor(from.shadowColor, to.shadowColor),
            mix(from.shadowRadius, to.shadowRadius), mix(from.shadowY, to.shadowY)};
}

TamloCard::TamloCard(TamloCardStyle style, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_layout(new QVBoxLayout(this))
    , m_hover(new TweenValue(0, this))
    , m_shadow(new CardShadow(this, kCardCornerRadius))
{
    // Enter and leave events still reach every card, so setHovered checks the style again.
    setAttribute(Qt::WA_Hover, cardTracksHover(style));
    // The margins are set once, from the unhovered padding, so hovering never moves the content.
    const int padding = qRound(cardAppearance(style, false).padding);
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(0);
    // Each tween step refreshes the shadow widget and this card's stroke together.
    connect(m_hover, &TweenValue::valueChanged, this, [this] {
        applyShadow();
        update();
    });
    if (content)
        setContent(content);
    // Sets the resting shadow before any hover happens.
    applyShadow();
}

QWidget *TamloCard::shadow() const
{
    return m_shadow->painter();
}

void TamloCard::setContent(QWidget *content)
{
    // Setting the same widget again must not delete it.
    if (m_content == content)
        return;
    // The previous content is destroyed, not handed back. QPointer makes this null if that widget
    // was already deleted elsewhere.
    delete m_content;
    m_content = content;
    if (content)
        m_layout->addWidget(content);
}

void TamloCard::setStrokeColor(const QColor &color)
{
    m_strokeColor = color;
    update();
}

CardAppearance TamloCard::currentAppearance() const
{
    CardAppearance look = cardTracksHover(m_style) ? interpolate(cardAppearance(m_style, false),
                                                                 cardAppearance(m_style, true), m_hover->value())
                                                   : cardAppearance(m_style, false);
    // The override replaces only the colour, so stroke width and shadow still animate.
    if (m_strokeColor.isValid())
        look.strokeColor = m_strokeColor;
    return look;
}

void TamloCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void TamloCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void TamloCard::setHovered(bool hovered)
{
    // Non-interactive cards keep m_isHovered false.
    if (!cardTracksHover(m_style))
        return;
    m_isHovered = hovered;
    // The animation starts from the tween's current value, so a quick leave reverses a hover that
    // has not finished.
    m_hover->animateTo(hovered ? 1.0 : 0.0, Motion::quickMs, Motion::easeOut());
}

void TamloCard::applyShadow()
{
    const CardAppearance look = currentAppearance();
    m_shadow->setLook({look.shadowColor, look.shadowRadius, look.shadowY});
}

void TamloCard::paintEvent(QPaintEvent *)
{
    const CardAppearance look = currentAppearance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so the rect shrinks by half the stroke to keep it inside the
    // widget. A 1.5 stroke gives an inset of 0.75.
    const double inset = look.strokeWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(box, kCardCornerRadius, kCardCornerRadius);
    // The surface is filled before the stroke so the outline is drawn on top.
    painter.fillPath(shape, Theme::surface());
    QPen stroke(look.strokeColor, look.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    stroke.setMiterLimit(10);
    painter.setPen(stroke);
    painter.drawPath(shape);
}

} // namespace tamlo

#include "moc_TamloCard.cpp"
