/*
 * Paints a filled rounded rectangle, optionally outlined along its inner edge.
 */
#include "ui/components/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

namespace tamlo {

RoundedPanel::RoundedPanel(double cornerRadius, const QColor &fill, QWidget *parent)
    : QWidget(parent)
    , m_radius(cornerRadius)
    , m_fill(fill)
{}

void RoundedPanel::setStroke(const QColor &color, double width)
{
    m_stroke = color;
    m_strokeWidth = width;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke lies inside the widget: the shape is inset by half its width.
    const double inset = m_strokeWidth / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    painter.fillPath(shape, m_fill);
    // Example: a stroke of width 2 insets the shape by 1, so the centred pen's outer edge meets
    // the widget's edge. With width 0 the shape fills the whole rectangle.
    if (m_strokeWidth > 0)
        painter.strokePath(shape, QPen(m_stroke, m_strokeWidth));
}

} // namespace tamlo

#include "moc_RoundedPanel.cpp"
