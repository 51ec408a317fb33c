#include "ui/components/TextField.h"

#include "ui/components/Painting.h"
#include "ui/components/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tamlo {

TextField::TextField(const QString &placeholder, const QFont &font, QWidget *parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setFont(font);
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, Theme::textPrimary());
    colours.setColor(QPalette::PlaceholderText, Theme::textMuted());
    colours.setColor(QPalette::Highlight, withOpacity(Theme::accent(), 0.5));
    colours.setColor(QPalette::HighlightedText, Theme::textPrimary());
    setPalette(colours);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void TextField::setFill(const QColor &fill, double cornerRadius)
{
    m_fill = fill;
    m_cornerRadius = cornerRadius;
    update();
}

void TextField::setPadding(int horizontal, int vertical)
{
    setTextMargins(horizontal, vertical, horizontal, vertical);
}

void TextField::paintEvent(QPaintEvent *event)
{
    if (m_fill.isValid()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.fillPath(shape, m_fill);
        if (hasFocus())
            painter.strokePath(shape, QPen(Theme::accent().darker(110), 1));
    }
    QLineEdit::paintEvent(event);
}

} // namespace tamlo
