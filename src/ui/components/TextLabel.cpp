#include "ui/components/TextLabel.h"

#include "ui/components/Typography.h"

#include <QPainter>

#include <algorithm>

namespace tamlo {

TextLabel::TextLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Its own colour also inside a button, whose text role children would inherit.
    setForegroundRole(QPalette::WindowText);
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

void TextLabel::setElided(bool elided)
{
    m_elided = elided;
    if (elided)
        setWordWrap(false);
    updateGeometry();
    update();
}

QString TextLabel::shownText() const
{
    if (!m_elided)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize TextLabel::minimumSizeHint() const
{
    if (!m_elided)
        return QLabel::minimumSizeHint();
    // Room for the ellipsis alone; the preferred size stays the whole text's.
    const QSize whole = QLabel::minimumSizeHint();
    return {std::min(whole.width(), fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + 2), whole.height()};
}

void TextLabel::paintEvent(QPaintEvent *event)
{
    if (!m_elided) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

QFont captionFont(QFont font)
{
    font.setCapitalization(QFont::AllUppercase);
    return tracked(font, 0.5);
}

} // namespace tamlo
