#include "ui/components/CardShadow.h"

#include "ui/components/Painting.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tamlo {

ShadowLook faintCardShadow()
{
    return {withOpacity(QColor(Qt::black), 0.05), 4, 2};
}

namespace {

// No colour, or a clear one: nothing to paint.
bool isClearShadow(const ShadowLook &look)
{
    return !look.color.isValid() || look.color.alpha() == 0;
}

// How far a blur reaches past the edge of what it blurs.
int shadowBlurReach(double radius)
{
    return int(std::ceil(3 * blurDeviation(radius))) + 1;
}

// How far the shadow reaches past the card on any side.
int shadowReach(const ShadowLook &look)
{
    return shadowBlurReach(look.radius) + int(std::ceil(std::abs(look.y)));
}

// The scrolled content of a scroll area: a shadow goes no higher, since what lies
// above does not scroll with the card.
bool isScrolledContent(const QWidget *widget)
{
    const QWidget *viewport = widget->parentWidget();
    const auto *area = viewport ? qobject_cast<const QAbstractScrollArea *>(viewport->parentWidget()) : nullptr;
    return area && area->viewport() == viewport;
}

} // namespace

class ShadowPainter final : public QWidget
{
public:
    explicit ShadowPainter(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    // Casts the shadow of surface, a rectangle in the parent, at that opacity.
    void cast(const ShadowLook &look, double cornerRadius, const QRect &surface, double opacity)
    {
        const int reach = shadowReach(look);
        const QRect local(QPoint(reach, reach), surface.size());
        if (look != m_look || cornerRadius != m_cornerRadius)
            m_corners = QImage();
        if (look != m_look || cornerRadius != m_cornerRadius || local != m_surface || opacity != m_opacity)
            update();
        m_look = look;
        m_cornerRadius = cornerRadius;
        m_surface = local;
        m_opacity = opacity;
        setGeometry(surface.adjusted(-reach, -reach, reach, reach));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Within the rounded corners the card's own surface covers the shadow.
        const int corner = int(std::ceil(m_cornerRadius));
        if ((event->region() - m_surface.adjusted(corner, corner, -corner, -corner)).isEmpty())
            return;
        // A rounded square blurred once: its corners and a sliver of each side,
        // stretched along the card's sides. Straight between the corners' blurs, a
        // side blurs alike all along.
        const int blur = shadowBlurReach(m_look.radius);
        const int patch = corner + 2 * blur;
        if (m_corners.isNull() || m_corners.devicePixelRatio() != devicePixelRatioF()) {
            const double side = 2 * patch - 2 * blur + 2;
            QPainterPath shape;
            shape.addRoundedRect(QRectF(0, 0, side, side), m_cornerRadius, m_cornerRadius);
            QPointF origin;
            m_corners = blurredShapeImage(shape, m_look.color, m_look.radius, devicePixelRatioF(), &origin);
        }
        const double dpr = m_corners.devicePixelRatio();
        const double whole = m_corners.width() / dpr; // 2 × patch + 2
        const QRectF target = QRectF(m_surface.adjusted(-blur, -blur, blur, blur)).translated(0, m_look.y);
        // A card smaller than two corners takes them scaled down.
        const double across = std::min<double>(patch, target.width() / 2);
        const double down = std::min<double>(patch, target.height() / 2);
        const auto source = [dpr](double x, double y, double w, double h) {
            return QRectF(x * dpr, y * dpr, w * dpr, h * dpr);
        };
        const double middle = whole - 2 * patch;
        const double right = target.right() - across;
        const double bottom = target.bottom() - down;
        const double innerWidth = target.width() - 2 * across;
        const double innerHeight = target.height() - 2 * down;

        QPainter painter(this);
        painter.setOpacity(m_opacity);
        // The sides stretch what is alike along them and the corners keep their size,
        // so only corners drawn smaller need smoothing (which costs in every frame of a fold).
        painter.setRenderHint(QPainter::SmoothPixmapTransform, across < patch || down < patch);
        // Corners.
        painter.drawImage(QRectF(target.left(), target.top(), across, down), m_corners, source(0, 0, patch, patch));
        painter.drawImage(QRectF(right, target.top(), across, down), m_corners, source(whole - patch, 0, patch, patch));
        painter.drawImage(QRectF(target.left(), bottom, across, down), m_corners,
                          source(0, whole - patch, patch, patch));
        painter.drawImage(QRectF(right, bottom, across, down), m_corners,
                          source(whole - patch, whole - patch, patch, patch));
        // Sides; the middle lies under the card.
        if (innerWidth > 0) {
            painter.drawImage(QRectF(target.left() + across, target.top(), innerWidth, down), m_corners,
                              source(patch, 0, middle, patch));
            painter.drawImage(QRectF(target.left() + across, bottom, innerWidth, down), m_corners,
                              source(patch, whole - patch, middle, patch));
        }
        if (innerHeight > 0) {
            painter.drawImage(QRectF(target.left(), target.top() + down, across, innerHeight), m_corners,
                              source(0, patch, patch, middle));
            painter.drawImage(QRectF(right, target.top() + down, across, innerHeight), m_corners,
                              source(whole - patch, patch, patch, middle));
        }
    }

private:
    ShadowLook m_look;
    double m_cornerRadius = 0;
    QRect m_surface; // the card's shown part in this widget
    double m_opacity = 1;
    QImage m_corners;
};

CardShadow::CardShadow(QWidget *card, double cornerRadius)
    : QObject(card)
    , m_card(card)
    , m_cornerRadius(cornerRadius)
{}

CardShadow::~CardShadow()
{
    delete m_painter;
}

void CardShadow::setLook(const ShadowLook &look)
{
    if (look == m_look && (m_painter || isClearShadow(look)))
        return;
    m_look = look;
    follow();
}

QWidget *CardShadow::painter() const
{
    return m_painter;
}

bool CardShadow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        follow();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CardShadow::follow()
{
    // Showing the shadow lays out its host again, which moves the widgets it watches:
    // a change seen meanwhile is followed once this one is done.
    if (m_following) {
        m_followAgain = true;
        return;
    }
    m_following = true;
    for (int pass = 0; pass < 3; ++pass) {
        m_followAgain = false;
        followOnce();
        if (!m_followAgain)
            break;
    }
    m_following = false;
}

void CardShadow::followOnce()
{
    QWidget *card = m_card;
    if (!card || isClearShadow(m_look)) {
        // A clear shadow costs nothing: no widget at all.
        delete m_painter;
        watch({});
        return;
    }
    if (!card->parentWidget()) {
        // Nowhere to paint until the card has a parent.
        delete m_painter;
        watch({card});
        return;
    }
    // The nearest ancestor with room for it whole, no higher than a window or the
    // content of a scroll area; the card and the widgets between lie on the way.
    const int reach = shadowReach(m_look);
    QList<QWidget *> between{card};
    QWidget *host = card->parentWidget();
    while (!host->isWindow() && !isScrolledContent(host) && host->parentWidget()) {
        const QRect shadow(card->mapTo(host, QPoint()), card->size());
        if (host->rect().contains(shadow.adjusted(-reach, -reach, reach, reach)))
            break;
        between << host;
        host = host->parentWidget();
    }

    // What shows of the card (a fold between may cut it) and how faded it is.
    QRect shown(card->mapTo(host, QPoint()), card->size());
    double opacity = 1;
    for (QWidget *widget : std::as_const(between)) {
        if (widget != card)
            shown &= QRect(widget->mapTo(host, QPoint()), widget->size());
        if (const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
            fade && fade->isEnabled())
            opacity *= fade->opacity();
    }

    if (m_painter && m_painter->parentWidget() != host)
        delete m_painter;
    if (!m_painter)
        m_painter = new ShadowPainter(host);
    m_painter->cast(m_look, m_cornerRadius, shown, opacity);
    QWidget *branch = between.last();
    const QObjectList &order = host->children();
    if (order.indexOf(m_painter) > order.indexOf(branch))
        m_painter->stackUnder(branch);
    m_painter->setVisible(card->isVisibleTo(host) && !shown.isEmpty() && opacity > 0);
    between << host;
    watch(between);
}

void CardShadow::watch(const QList<QWidget *> &widgets)
{
    QList<QPointer<QWidget>> watched;
    watched.reserve(widgets.size());
    for (QWidget *widget : widgets) {
        if (!m_watched.contains(widget))
            widget->installEventFilter(this);
        watched << widget;
    }
    for (const QPointer<QWidget> &widget : std::as_const(m_watched)) {
        if (widget && !widgets.contains(widget.data()))
            widget->removeEventFilter(this);
    }
    m_watched = watched;
}

} // namespace tamlo

#include "moc_CardShadow.cpp"
