/*
 * Paints a fixed-size circle in one colour, repainting only when setColor gets a different colour.
 */
#include "ui/components/ColorDot.h"

#include <QPainter>

namespace tamlo {

ColorDot::ColorDot(const QColor &color, int diameter, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    setFixedSize(diameter, diameter);
}

void ColorDot::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // The ellipse fills the whole widget rect, with no pen, so no edge is outlined.
    painter.drawEllipse(QRectF(rect()));
}

} // namespace tamlo

#include "moc_ColorDot.cpp"
