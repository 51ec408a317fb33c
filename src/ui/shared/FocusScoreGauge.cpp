/*
 * Draws yesterday's score as a half ring with its number centred in the ring. A SpringValue
 * carries the score the ring reaches, and a TweenValue going from 0 to 1 drives the digit roll;
 * both repaint on every change. showEvent starts the sweep from 0 once per appearance and
 * hideEvent resets it. setScore animates only after the gauge has appeared, and before that it
 * just stores the score for the sweep. paintEvent strokes the track, then the progress arc, then
 * hands the circle's box to paintNumber.
 */
#include "ui/shared/FocusScoreGauge.h"

#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tamlo {

namespace {
constexpr Spring kAppearSpring{1.0, 0.7};
constexpr Spring kChangeSpring{0.8, 0.75};
constexpr int kRollMs = 350;
// Fonts have whole pixel sizes; the number is drawn this many times larger and
// scaled down, so 24.5 stays 24.5.
constexpr double kTextScale = 4;
} // namespace

GaugeGeometry gaugeGeometry(double size)
{
    return {size, 0.7 * size, 0.7 * size, 0.06 * size, 0.35 * size};
}

QColor gaugeBandColor(const FocusScoreData &score)
{
    return toQColor(score.color());
}

double gaugeProgressSweep(double animatedScore)
{
    // A score of 50 gives 90 degrees and 100 gives 180.
    return animatedScore / 100.0 * 180.0;
}

FocusScoreGauge::FocusScoreGauge(const FocusScoreData &score, double size, QWidget *parent)
    : QWidget(parent)
    , m_score(score)
    , m_size(size)
    , m_animatedScore(new SpringValue(0, this))
    , m_roll(new TweenValue(1, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    // qOverload picks the no-argument update slot, so each animation step schedules a repaint.
    connect(m_animatedScore, &SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_roll, &TweenValue::valueChanged, this, qOverload<>(&QWidget::update));
}

double FocusScoreGauge::animatedScore() const
{
    return m_animatedScore->value();
}

void FocusScoreGauge::setScore(const FocusScoreData &score)
{
    const bool moved = score.overallScore != m_score.overallScore;
    // Before the first appearance nothing animates, because showEvent sweeps to whatever score is
    // stored by then. An equal overall score also leaves the digits and ring alone.
    if (m_appeared && moved) {
        // The digits that change roll; the ring moves on its spring.
        m_previousNumber = QString::number(m_score.overallScore);
        m_rollUp = score.overallScore > m_score.overallScore;
        // Reset to 0 so a change in the middle of a roll restarts it from the beginning.
        m_roll->setValue(0);
        m_roll->animateTo(1, kRollMs, Motion::easeOut());
        m_animatedScore->animateTo(score.overallScore, kChangeSpring);
    }
    m_score = score;
    update();
}

double FocusScoreGauge::rollProgress() const
{
    return m_roll->value();
}

void FocusScoreGauge::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later show events without a hide in between do not restart the sweep.
    if (m_appeared)
        return;
    m_appeared = true;
    m_animatedScore->animateTo(m_score.overallScore, kAppearSpring);
}

void FocusScoreGauge::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Every appearance sweeps from 0 again.
    m_appeared = false;
    // Set directly, without animating, so the next show sweeps from 0. Setting the roll to 1 drops
    // any half-finished roll.
    m_animatedScore->setValue(0);
    m_roll->setValue(1);
}

QSize FocusScoreGauge::sizeHint() const
{
    const GaugeGeometry g = gaugeGeometry(m_size);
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

    // The circle is centred in the widget. At size 70 its 49 diameter fills the 49 height, and
    // only the upper half is stroked.
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF circle(centre.x() - g.diameter / 2, centre.y() - g.diameter / 2, g.diameter, g.diameter);
    QPen pen(withOpacity(Qt::white, 0.1), g.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);

    // The track: the upper half, from the leftmost point over the top.
    QPainterPath track;
    // Qt measures angles anticlockwise from 3 o'clock, so 180 is the leftmost point and a negative
    // span runs clockwise over the top.
    track.arcMoveTo(circle, 180);
    track.arcTo(circle, 180, -180);
    painter.strokePath(track, pen);

    // Progress runs the same way, as far as the animated score reaches.
    const double sweep = gaugeProgressSweep(m_animatedScore->value());
    // A sweep near 0, such as a score of 0 or the start of a sweep, draws no progress stroke.
    if (std::fabs(sweep) > 0.01) {
        QPainterPath progress;
        progress.arcMoveTo(circle, 180);
        progress.arcTo(circle, 180, -sweep);
        // The band colour follows the stored score, not the animated one, so it changes at once.
        pen.setColor(gaugeBandColor(m_score));
        painter.strokePath(progress, pen);
    }

    paintNumber(painter, circle);
}

void FocusScoreGauge::paintNumber(QPainter &painter, const QRectF &box)
{
    const GaugeGeometry g = gaugeGeometry(m_size);
    // At size 70 this asks for 24.5 × 4 = 98, a whole size.
    const QFont font = systemFont(g.numberSize * kTextScale, FontWeight::semibold, FontDesign::rounded);
    const QFontMetricsF metrics(font);
    const QString number = QString::number(m_score.overallScore);
    const double progress = m_roll->value();

    painter.save();
    painter.setPen(Theme::textPrimary());
    painter.setFont(font);
    painter.translate(box.center());
    // This is the centre of the ring's box, scaled back by 4, so the 98 font shows as 24.5.
    painter.scale(1 / kTextScale, 1 / kTextScale);
    const double lineHeight = metrics.height();
    // In scaled units the line is the box width times 4 wide, and centred on the origin
    // vertically.
    const QRectF line(-box.width() * kTextScale / 2, -lineHeight / 2, box.width() * kTextScale, lineHeight);
    // With the roll finished, or no old number to roll from, the number is drawn centred in one
    // go.
    if (progress >= 1 || m_previousNumber.isEmpty()) {
        painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine, number);
        painter.restore();
        return;
    }
    // Each changed column slides: the old digit leaves as the new one comes in,
    // upwards for a rise, downwards for a fall; the unchanged ones stand still.
    painter.setClipRect(line);
    const double width = metrics.horizontalAdvance(number);
    // The x position starts at half the new number's advance, so the new number as a whole is
    // centred.
    double x = -width / 2;
    // y grows downward, so a rise moves upward. At progress 0 the old digit sits on the baseline
    // and the new one sits a line away; at 1 they have swapped. With a 120 line rising, progress
    // 0.5 puts the old digit at baseline − 60 and the new one at baseline + 60.
    const double travel = lineHeight * (m_rollUp ? -1 : 1);
    const double baseline = -lineHeight / 2 + metrics.ascent();
    for (const DigitRoll &roll : digitRolls(m_previousNumber, number)) {
        // A column with only an old digit takes its width from that digit, but x does not advance
        // past it.
        const double advance = metrics.horizontalAdvance(roll.to.isEmpty() ? roll.from : roll.to);
        if (!roll.rolls) {
            painter.drawText(QPointF(x, baseline), roll.to);
        } else {
            painter.drawText(QPointF(x, baseline + travel * progress), roll.from);
            painter.drawText(QPointF(x, baseline + travel * (progress - 1)), roll.to);
        }
        if (!roll.to.isEmpty())
            x += advance;
    }
    painter.restore();
}

} // namespace tamlo

#include "moc_FocusScoreGauge.cpp"
