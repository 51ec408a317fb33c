/*
 * Animates a text change column by column. digitRolls pairs old and new characters from the right,
 * and paintEvent slides each changing pair up by one line height as the tween runs from 0 to 1,
 * drawing the unchanged characters in place. roll() keeps the old text and restarts the tween,
 * while the label itself holds the new text.
 */
#include "ui/components/RollingText.h"

#include "ui/components/Motion.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace tamlo {

// Example: "9" to "10" gives 2 columns. Column 0 is "" to "1" and column 1 is "9" to "0", and both
// roll.
std::vector<DigitRoll> digitRolls(const QString &from, const QString &to)
{
    std::vector<DigitRoll> rolls;
    // Right-aligned columns: units under units. A column that exists on one side
    // only rolls from or to nothing.
    const qsizetype columns = std::max(from.size(), to.size());
    for (qsizetype i = 0; i < columns; ++i) {
        const qsizetype fromIndex = from.size() - columns + i;
        const qsizetype toIndex = to.size() - columns + i;
        const QString before = fromIndex >= 0 ? QString(from[fromIndex]) : QString();
        const QString after = toIndex >= 0 ? QString(to[toIndex]) : QString();
        rolls.push_back({before, after, before != after});
    }
    return rolls;
}

RollingText::RollingText(const QFont &font, const QColor &color, QWidget *parent)
    : TextLabel(QString(), font, color, parent)
    , m_roll(new TweenValue(1, this))
{
    connect(m_roll, &TweenValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void RollingText::roll(const QString &text)
{
    // The same text again does nothing, so a running roll is not restarted.
    if (text == this->text())
        return;
    m_from = this->text();
    setText(text);
    // With no old text, the new one appears at once.
    if (m_from.isEmpty()) {
        m_roll->setValue(1);
        return;
    }
    m_roll->setValue(0);
    m_roll->animateTo(1, kRollMs, Motion::easeOut());
}

bool RollingText::isRolling() const
{
    return m_roll->isMoving();
}

double RollingText::rollProgress() const
{
    return m_roll->value();
}

void RollingText::paintEvent(QPaintEvent *event)
{
    const double progress = m_roll->value();
    if (progress >= 1 || m_from.isEmpty()) {
        TextLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect box = contentsRect();
    painter.setClipRect(box);
    const QFontMetricsF metrics(font());
    const QString to = text();
    // Placed as the label places the new text.
    const QRect line = QStyle::alignedRect(
        layoutDirection(), alignment(),
        QSize(int(std::ceil(metrics.horizontalAdvance(to))), int(std::ceil(metrics.height()))), box);
    const double baseline = line.top() + metrics.ascent();
    // At progress 0 the old character sits on the baseline and the new one sits a line below. At 1
    // the old one is a line above and the new one is on the baseline. The clip hides whatever lies
    // outside.
    const double travel = -metrics.height();
    double x = line.left();
    for (const DigitRoll &column : digitRolls(m_from, to)) {
        if (!column.rolls) {
            painter.drawText(QPointF(x, baseline), column.to);
        } else {
            painter.drawText(QPointF(x, baseline + travel * progress), column.from);
            painter.drawText(QPointF(x, baseline + travel * (progress - 1)), column.to);
        }
        // Only the new character advances x, so a column that rolls to nothing takes no width, and
        // the next column is drawn over it.
        if (!column.to.isEmpty())
            x += metrics.horizontalAdvance(column.to);
    }
}

} // namespace tamlo

#include "moc_RollingText.cpp"
