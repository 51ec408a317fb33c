#include "ui/components/TextLabel.h"

#include "ui/components/Typography.h"

#include <QPainter>

namespace tamlo {

TextLabel::TextLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFont(font);
    if (color.isValid())
        setColor(color);
    setText(text);
}

void TextLabel::setColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

QColor TextLabel::color() const
{
    return palette().color(QPalette::WindowText);
}

void TextLabel::setWrappedCentered()
{
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color());
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

QFont captionFont(QFont font)
{
    font.setCapitalization(QFont::AllUppercase);
    return tracked(font, 0.5);
}

} // namespace tamlo
