#include "ui/components/ColorDot.h"

#include <QPainter>

#include <cmath>

namespace tamlo {

ColorDot::ColorDot(double side, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_color(std::move(color))
{
    setFixedSize(int(std::ceil(side)), int(std::ceil(side)));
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
    painter.drawEllipse(QRectF(rect()));
}

} // namespace tamlo
