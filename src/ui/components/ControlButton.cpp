/*
 * A compact button in three styles and three sizes: the size picks its height, font and corner
 * radius, and the style picks its fill, title colour and padding. sizeHint measures the title or
 * symbol plus padding, and the fixed size policy keeps the button at exactly that size. paintEvent
 * draws the fill, then the symbol or title, then a focus ring. Return and Enter click it, and the
 * ring shows only when showsFocusRing allowed it on the last focus-in.
 */
#include "ui/components/ControlButton.h"

#include "ui/components/FocusMemory.h"
#include "ui/components/FocusRing.h"
#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tamlo {

namespace {
// A disabled button shows everything at this opacity.
constexpr double kDisabledOpacity = 0.45;
} // namespace

ControlButton::ControlButton(const QString &title, Style style, Size size, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_size(size)
    , m_tint(Theme::accent())
{
    setText(title);
    // With tab focus only, a mouse click does not give the button focus.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ControlButton::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

void ControlButton::setTitleFont(const QFont &font)
{
    m_titleFont = font;
    updateGeometry();
    update();
}

void ControlButton::setSymbol(const QString &symbol, double size, const QColor &color)
{
    m_symbol = symbol;
    m_symbolSize = size;
    m_symbolColor = color;
    updateGeometry();
    update();
}

QFont ControlButton::titleFont() const
{
    // A font set by setTitleFont overrides the size's font; regular falls through to 13.
    if (m_titleFont)
        return *m_titleFont;
    switch (m_size) {
    case Size::mini:
        return systemFont(10, FontWeight::medium);
    case Size::small:
        return systemFont(11, FontWeight::medium);
    case Size::regular:
        break;
    }
    return systemFont(13, FontWeight::medium);
}

double ControlButton::controlHeight() const
{
    switch (m_size) {
    case Size::mini:
        return 18;
    case Size::small:
        return 22;
    case Size::regular:
        break;
    }
    return 26;
}

double ControlButton::horizontalPadding() const
{
    if (m_style == Style::plain)
        return 2;
    return m_size == Size::mini ? 7 : 10;
}

QSize ControlButton::sizeHint() const
{
    // A symbol replaces the title in both width and painting. For example, a regular bordered
    // title 40 px wide gives 40 + 2 × 10 = 60 by 26.
    const double content =
        m_symbol ? symbolBoxSize(m_symbolSize) : QFontMetricsF(titleFont()).horizontalAdvance(text());
    // Only a plain button with a symbol can grow taller than its control height, reaching the
    // symbol box plus 4.
    const double h = m_symbol && m_style == Style::plain ? std::max(symbolBoxSize(m_symbolSize) + 4, controlHeight())
                                                         : controlHeight();
    return {int(std::ceil(content + 2 * horizontalPadding())), int(std::ceil(h))};
}

QSize ControlButton::minimumSizeHint() const
{
    // The minimum equals the hint, so layouts never squeeze the title.
    return sizeHint();
}

void ControlButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // animateClick shows the pressed look briefly and then clicks, as a mouse press and
        // release would.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ControlButton::focusInEvent(QFocusEvent *event)
{
    // showsFocusRing gets the focus reason and the current flag; its answer holds until the next
    // focus-in.
    m_focusRing = showsFocusRing(event->reason(), m_focusRing);
    QAbstractButton::focusInEvent(event);
}

void ControlButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Opacity is set before anything is drawn, so the fill, content and focus ring all fade
    // together.
    if (!looksEnabled(this))
        painter.setOpacity(kDisabledOpacity);

    // The shape is inset one pixel on every side; the focus ring reuses the same inset rect with a
    // corner radius one larger.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = m_size == Size::mini ? 5 : 6;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    QColor titleColor = Theme::textPrimary();
    switch (m_style) {
    case Style::borderedProminent:
        // Pressed darkens the tint by blending it 20 % toward black; the title is white on the
        // tinted fill.
        painter.fillPath(shape, isDown() ? blend(m_tint, Qt::black, 0.2) : m_tint);
        titleColor = Qt::white;
        break;
    case Style::bordered:
        painter.fillPath(shape, withOpacity(Qt::white, isDown() ? 0.2 : 0.12));
        break;
    // Plain has no fill; its title takes the tint, darkened 25 % toward black while pressed.
    case Style::plain:
        titleColor = isDown() ? blend(m_tint, Qt::black, 0.25) : m_tint;
        break;
    }

    if (m_symbol) {
        // A symbol uses its own colour, so the title colour chosen by the style does not apply to
        // it.
        paintSymbol(painter, box, *m_symbol, m_symbolSize, m_symbolColor);
    } else {
        painter.setFont(titleFont());
        painter.setPen(titleColor);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
    }

    // The ring needs both current focus and a focus-in that chose to show it.
    if (hasFocus() && m_focusRing) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius + 1, radius + 1);
        paintFocusRing(painter, ring);
    }
}

} // namespace tamlo

#include "moc_ControlButton.cpp"
