#include "ui/components/TamloCard.h"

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

CardAppearance interpolate(const CardAppearance &from, const CardAppearance &to, double t)
{
    if (t <= 0)
        return from;
    if (t >= 1)
        return to;
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    // A clear colour blends in from the target's own colour, not from black.
    const auto mixColor = [t](QColor a, const QColor &b) {
        if (a.alpha() == 0)
            a = withOpacity(b, 0);
        return blend(a, b, t);
    };
    return {mix(from.padding, to.padding),           blend(from.strokeColor, to.strokeColor, t),
            mix(from.strokeWidth, to.strokeWidth),   mixColor(from.shadowColor, to.shadowColor),
            mix(from.shadowRadius, to.shadowRadius), mix(from.shadowY, to.shadowY)};
}

// The card's soft shadow, painted by a sibling beneath the card rather than by a
// graphics effect: an effect renders the whole card again, offscreen and blurred, for
// every frame of an animated child (the dashboard flame's pulse); the sibling keeps
// its blurred image and has nothing to draw where the card covers it.
class CardShadow final : public QWidget
{
public:
    explicit CardShadow(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    // Covers the card grown by the blur's reach, just beneath it, shown while it shows.
    void follow(QWidget &card, const CardAppearance &look)
    {
        const int reach = int(std::ceil(3 * blurDeviation(look.shadowRadius) + 1 + std::abs(look.shadowY)));
        const QRect surface(QPoint(reach, reach), card.size());
        if (look.shadowColor != m_look.shadowColor || look.shadowRadius != m_look.shadowRadius ||
            surface != m_surface) {
            m_image = QImage();
            update();
        } else if (look.shadowY != m_look.shadowY) {
            update();
        }
        m_look = look;
        m_surface = surface;
        setGeometry(card.geometry().adjusted(-reach, -reach, reach, reach));
        stackUnder(&card);
        setVisible(card.isVisible());
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Within the rounded corners the card's own surface covers the shadow.
        const int corner = int(std::ceil(kCardCornerRadius));
        if ((event->region() - m_surface.adjusted(corner, corner, -corner, -corner)).isEmpty())
            return;
        if (m_image.isNull()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(m_surface), kCardCornerRadius, kCardCornerRadius);
            m_image = blurredShapeImage(shape, m_look.shadowColor, m_look.shadowRadius, devicePixelRatioF(), &m_origin);
        }
        QPainter painter(this);
        painter.drawImage(m_origin + QPointF(0, m_look.shadowY), m_image);
    }

private:
    CardAppearance m_look;
    QRect m_surface; // the card's rectangle in this widget
    QImage m_image;
    QPointF m_origin;
};

TamloCard::TamloCard(TamloCardStyle style, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_layout(new QVBoxLayout(this))
    , m_hover(new TweenValue(0, this))
{
    setAttribute(Qt::WA_Hover, cardTracksHover(style));
    const int padding = qRound(cardAppearance(style, false).padding);
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(0);
    connect(m_hover, &TweenValue::valueChanged, this, [this] {
        applyShadow();
        update();
    });
    if (content)
        setContent(content);
    applyShadow();
}

TamloCard::~TamloCard()
{
    delete m_shadow;
}

QWidget *TamloCard::shadow() const
{
    return m_shadow;
}

void TamloCard::setContent(QWidget *content)
{
    if (m_content == content)
        return;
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
    if (!cardTracksHover(m_style))
        return;
    m_isHovered = hovered;
    m_hover->animateTo(hovered ? 1.0 : 0.0, Motion::quickMs, Motion::easeOut());
}

bool TamloCard::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        applyShadow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TamloCard::applyShadow()
{
    const CardAppearance look = currentAppearance();
    if (look.shadowColor.alpha() == 0 || !parentWidget()) {
        // Clear shadows cost nothing: no sibling at all.
        delete m_shadow;
        return;
    }
    if (m_shadow && m_shadow->parentWidget() != parentWidget())
        delete m_shadow;
    if (!m_shadow)
        m_shadow = new CardShadow(parentWidget());
    m_shadow->follow(*this, look);
}

void TamloCard::paintEvent(QPaintEvent *)
{
    const CardAppearance look = currentAppearance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = look.strokeWidth / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(box, kCardCornerRadius, kCardCornerRadius);
    painter.fillPath(shape, Theme::surface());
    QPen stroke(look.strokeColor, look.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    stroke.setMiterLimit(10);
    painter.setPen(stroke);
    painter.drawPath(shape);
}

} // namespace tamlo

#include "moc_TamloCard.cpp"
