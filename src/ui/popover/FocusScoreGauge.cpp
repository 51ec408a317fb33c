/*
 * Draws a score as an upper half ring. The arc length follows a spring-driven value, while the
 * centred number shows the exact score. All lengths come from gaugeGeometry and the widget's size.
 * The first showEvent animates from 0 to the score, and setScore animates later changes only after
 * that first show.
 */
#include "ui/popover/FocusScoreGauge.h"

#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tamlo {

namespace {
// One spring drives the first sweep when the gauge shows; the other drives later score changes.
constexpr Spring kAppearSpring{1.0, 0.7};
constexpr Spring kChangeSpring{0.8, 0.75};
} // namespace

GaugeGeometry gaugeGeometry(double size)
{
    // For the default size 70: width 70, height and diameter 49, line width 4.2, number size 24.5.
    return {size, 0.7 * size, 0.7 * size, 0.06 * size, 0.35 * size};
}

QColor gaugeBandColor(const FocusScoreData &score)
{
    return toQColor(score.color());
}

double gaugeProgressSweep(double animatedScore)
{
    // A score of 75 sweeps 135 degrees.
    return animatedScore / 100.0 * 180.0;
}

FocusScoreGauge::FocusScoreGauge(const FocusScoreData &score, double size, QWidget *parent)
    : QWidget(parent)
    , m_score(score)
    , m_size(size)
    , m_animatedScore(new SpringValue(0, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_animatedScore, &SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
}

double FocusScoreGauge::animatedScore() const
{
    return m_animatedScore->value();
}

void FocusScoreGauge::setScore(const FocusScoreData &score)
{
    // Before the first show, only the stored score changes and the value stays at 0. showEvent
    // then animates to whatever score is current.
    const bool moved = score.overallScore != m_score.overallScore;
    m_score = score;
    if (m_appeared && moved)
        m_animatedScore->animateTo(score.overallScore, kChangeSpring);
    update();
}

void FocusScoreGauge::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show animates; later shows keep the value already reached.
    if (m_appeared)
        return;
    m_appeared = true;
    m_animatedScore->animateTo(m_score.overallScore, kAppearSpring);
}

QSize FocusScoreGauge::sizeHint() const
{
    const GaugeGeometry g = gaugeGeometry(m_size);
    // Rounded up: size 70 gives 70 by 49.
    return {int(std::ceil(g.width)), int(std::ceil(g.height))};
}

QSize FocusScoreGauge::minimumSizeHint() const
{
    return sizeHint();
}

void FocusScoreGauge::paintEvent(QPaintEvent *)
{
    const GaugeGeometry g = gaugeGeometry(m_size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF circle(centre.x() - g.diameter / 2, centre.y() - g.diameter / 2, g.diameter, g.diameter);
    QPen pen(withOpacity(Qt::white, 0.1), g.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);

    // The track: the upper half, from the leftmost point over the top.
    QPainterPath track;
    track.arcMoveTo(circle, 180);
    // In Qt's angles 180 is the leftmost point and a negative sweep runs clockwise, so the arc
    // goes over the top to the rightmost point.
    track.arcTo(circle, 180, -180);
    painter.strokePath(track, pen);

    // Progress runs the same way, as far as the animated score reaches.
    const double sweep = gaugeProgressSweep(m_animatedScore->value());
    // Skips a near-empty arc, as with a score of 0.
    if (std::fabs(sweep) > 0.01) {
        QPainterPath progress;
        progress.arcMoveTo(circle, 180);
        progress.arcTo(circle, 180, -sweep);
        pen.setColor(gaugeBandColor(m_score));
        painter.strokePath(progress, pen);
    }

    painter.setPen(Theme::textPrimary());
    painter.setFont(systemFont(g.numberSize, FontWeight::semibold, FontDesign::rounded));
    // Uses the stored score rather than the animated value, so the number changes at once while
    // the ring catches up.
    painter.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, QString::number(m_score.overallScore));
}

} // namespace tamlo
