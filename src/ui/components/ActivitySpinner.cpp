#include "ui/components/ActivitySpinner.h"

#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/Theme.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace tamlo {

namespace {
constexpr int kSpokes = 12;
}

int ActivitySpinner::side(ControlSize size)
{
    switch (size) {
    case ControlSize::mini:
        return 10;
    case ControlSize::small:
        return 16;
    case ControlSize::regular:
        return 32;
    }
    return 16;
}

ActivitySpinner::ActivitySpinner(ControlSize size, QColor tint, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_tint(tint)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    m_turn.setStartValue(0);
    m_turn.setEndValue(kSpokes);
    m_turn.setDuration(1000);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const int step = value.toInt() % kSpokes;
        if (step != m_step) {
            m_step = step;
            update();
        }
    });
}

void ActivitySpinner::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

QSize ActivitySpinner::sizeHint() const
{
    return {side(m_size), side(m_size)};
}

void ActivitySpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (Motion::animationsEnabled())
        m_turn.start();
}

void ActivitySpinner::hideEvent(QHideEvent *event)
{
    m_turn.stop();
    QWidget::hideEvent(event);
}

void ActivitySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(width(), height());
    const QColor color = m_tint.isValid() ? m_tint : SystemColors::secondaryLabel();
    painter.translate(width() / 2.0, height() / 2.0);
    const double outer = s / 2.0;
    const double inner = outer * 0.45;
    QPen pen(color, std::max(1.0, s * 0.085), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is the brightest; the ones behind it fade.
        const int age = (m_step - i + kSpokes) % kSpokes;
        pen.setColor(withOpacity(color, 1.0 - 0.75 * age / double(kSpokes - 1)));
        painter.setPen(pen);
        const double angle = (i * 360.0 / kSpokes - 90.0) * std::numbers::pi / 180.0;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(direction * inner, direction * (outer - pen.widthF() / 2));
    }
}

} // namespace tamlo

#include "moc_ActivitySpinner.cpp"
