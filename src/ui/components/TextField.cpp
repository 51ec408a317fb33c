/*
 * Turns a frameless QLineEdit into a themed field. paintEvent draws an optional rounded fill
 * first, lets QLineEdit draw the text over it, and then adds the focus ring while the field has
 * focus.
 */
#include "ui/components/TextField.h"

#include "ui/components/FocusRing.h"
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
    // Screen readers get the placeholder as the field's name.
    setAccessibleName(placeholder);
    QPalette colours = palette();
    // A transparent base stops QLineEdit from painting over the fill drawn in paintEvent.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, Theme::textPrimary());
    colours.setColor(QPalette::PlaceholderText, Theme::textMuted());
    colours.setColor(QPalette::Highlight, withOpacity(Theme::accent(), 0.5));
    colours.setColor(QPalette::HighlightedText, Theme::textPrimary());
    setPalette(colours);
    // The platform focus rectangle is off because paintEvent draws its own ring.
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
    // Text margins apply on both sides, so the text is inset by twice each value overall.
    setTextMargins(horizontal, vertical, horizontal, vertical);
}

void TextField::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_fill.isValid()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.fillPath(shape, m_fill);
    }
    // A widget can have only one active painter, so this one must end before QLineEdit opens its
    // own.
    painter.end();
    QLineEdit::paintEvent(event);
    // A field shows where typing goes however it got the focus: the kit's ring.
    if (hasFocus()) {
        QPainter ring(this);
        QPainterPath shape;
        // Pulled in one pixel so the ring stays inside the widget's bounds.
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_cornerRadius, m_cornerRadius);
        paintFocusRing(ring, shape);
    }
}

} // namespace tamlo

#include "moc_TextField.cpp"
