/*
 * A fixed-size pill holding a coloured symbol, a bold number and a muted label in a row, painted
 * on a rounded surface with a hairline. setValue keeps the visible number and the accessible name
 * in step. value returns the shown text, so callers get a string.
 */
#include "ui/friends/CountPill.h"

#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tamlo {

CountPill::CountPill(const QString &symbol, const QColor &symbolColor, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_value(new TextLabel(QString(), systemFont(14, FontWeight::semibold), Theme::textPrimary(), this))
{
    // The pill never stretches; layouts keep it at its content size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    row->addWidget(new SymbolIcon(symbol, 9, symbolColor, this), 0, Qt::AlignVCenter);
    row->addWidget(m_value, 0, Qt::AlignVCenter);
    row->addWidget(new TextLabel(label, systemFont(11), Theme::textMuted(), this), 0, Qt::AlignVCenter);
    // Starting at 0 fills both the number and the accessible name before the first real count.
    setValue(0);
}

void CountPill::setValue(int value)
{
    m_value->setText(QString::number(value));
    // The label "Friends" with value 5 gives the accessible name "Friends: 5".
    setAccessibleName(QStringLiteral("%1: %2").arg(m_label).arg(value));
}

QString CountPill::value() const
{
    return m_value->text();
}

void CountPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset lays the 1-pixel stroke on whole pixels so the widget edge does not
    // clip it.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, Theme::surface());
    painter.strokePath(shape, QPen(Theme::borderSubtle(), 1));
}

} // namespace tamlo

#include "moc_CountPill.cpp"
