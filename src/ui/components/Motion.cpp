#include "ui/components/Motion.h"

#include <QPointF>
#include <QWidget>

#include <algorithm>

#include <cmath>
#include <numbers>
#include <utility>

namespace tamlo {

namespace Motion {

namespace {
bool g_animationsEnabled = true;
}

bool animationsEnabled()
{
    return g_animationsEnabled;
}

void setAnimationsEnabled(bool enabled)
{
    g_animationsEnabled = enabled;
}

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace Motion

namespace {

struct SpringTerms
{
    double omega; // undamped angular frequency
    double zeta;  // damping fraction
};

SpringTerms terms(double response, double dampingFraction)
{
    const double r = response > 0 ? response : 0.001;
    return {2 * std::numbers::pi / r, std::max(0.0, dampingFraction)};
}

} // namespace

namespace {

// Position and velocity of the spring at time t, relative to its target.
std::pair<double, double> springState(double response, double dampingFraction, double t, double x0, double v0)
{
    const auto [w, z] = terms(response, dampingFraction);
    if (z < 1) {
        const double wd = w * std::sqrt(1 - z * z);
        const double b = (v0 + z * w * x0) / wd;
        const double decay = std::exp(-z * w * t);
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        const double x = decay * (x0 * c + b * s);
        return {x, -z * w * x + decay * wd * (b * c - x0 * s)};
    }
    if (z == 1) {
        const double c = v0 + w * x0;
        const double decay = std::exp(-w * t);
        return {decay * (x0 + c * t), decay * (c - w * (x0 + c * t))};
    }
    const double root = w * std::sqrt(z * z - 1);
    const double r1 = -z * w + root;
    const double r2 = -z * w - root;
    const double c2 = (v0 - r1 * x0) / (r2 - r1);
    const double c1 = x0 - c2;
    return {c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t), c1 * r1 * std::exp(r1 * t) + c2 * r2 * std::exp(r2 * t)};
}

} // namespace

double Spring::displacement(double t, double x0, double v0) const
{
    return springState(m_response, m_dampingFraction, t, x0, v0).first;
}

double Spring::velocity(double t, double x0, double v0) const
{
    return springState(m_response, m_dampingFraction, t, x0, v0).second;
}

double Spring::settlingTime(double x0, double v0, double tolerance) const
{
    if (std::fabs(x0) <= tolerance && std::fabs(v0) <= tolerance)
        return 0;
    // Step forward until the motion stays inside the band for a full response.
    const double dt = 1.0 / 120.0;
    double lastOutside = 0;
    for (double t = 0; t < 30; t += dt) {
        if (std::fabs(displacement(t, x0, v0)) > tolerance)
            lastOutside = t;
        else if (t - lastOutside > m_response)
            break;
    }
    return lastOutside + dt;
}

SpringValue::SpringValue(double value, QObject *parent)
    : QObject(parent)
    , m_value(value)
    , m_target(value)
{
    m_driver.setStartValue(0.0);
    connect(&m_driver, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &seconds) { step(seconds.toDouble()); });
}

bool SpringValue::isMoving() const
{
    return m_driver.state() == QAbstractAnimation::Running;
}

void SpringValue::setValue(double value)
{
    m_driver.stop();
    m_value = value;
    m_target = value;
    emit valueChanged(m_value);
}

void SpringValue::animateTo(double target, Spring spring)
{
    if (!Motion::animationsEnabled()) {
        setValue(target);
        return;
    }
    const double velocity = isMoving() ? m_spring.velocity(m_elapsed, m_startDisplacement, m_startVelocity) : 0.0;
    m_driver.stop();
    m_spring = spring;
    m_target = target;
    m_startDisplacement = m_value - target;
    m_startVelocity = velocity;
    m_elapsed = 0;
    const double scale = std::max(std::fabs(m_startDisplacement), 1.0);
    const double seconds = m_spring.settlingTime(m_startDisplacement, m_startVelocity, scale * 0.001);
    if (seconds <= 0) {
        setValue(target);
        return;
    }
    m_driver.setEndValue(seconds);
    m_driver.setDuration(int(std::ceil(seconds * 1000)));
    m_driver.start();
}

void SpringValue::step(double seconds)
{
    m_elapsed = seconds;
    const bool finished = seconds >= m_driver.endValue().toDouble();
    m_value = finished ? m_target : m_target + m_spring.displacement(seconds, m_startDisplacement, m_startVelocity);
    emit valueChanged(m_value);
}

TweenValue::TweenValue(double value, QObject *parent)
    : QObject(parent)
    , m_value(value)
    , m_target(value)
{
    connect(&m_driver, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_value = value.toDouble();
        emit valueChanged(m_value);
    });
}

void TweenValue::setValue(double value)
{
    m_driver.stop();
    m_value = value;
    m_target = value;
    emit valueChanged(m_value);
}

void TweenValue::animateTo(double target, int milliseconds, const QEasingCurve &curve)
{
    if (!Motion::animationsEnabled() || milliseconds <= 0) {
        setValue(target);
        return;
    }
    m_driver.stop();
    m_target = target;
    m_driver.setStartValue(m_value);
    m_driver.setEndValue(target);
    m_driver.setDuration(milliseconds);
    m_driver.setEasingCurve(curve);
    m_driver.start();
}

FoldReveal::FoldReveal(QWidget *block, Spring spring, QObject *parent)
    : QObject(parent)
    , m_block(block)
    , m_spring(spring)
    , m_reveal(new SpringValue(0, this))
{
    connect(m_reveal, &SpringValue::valueChanged, this, &FoldReveal::apply);
    apply(0);
}

void FoldReveal::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    // Only a column on screen moves; one not shown yet takes its state at once.
    const QWidget *column = m_block ? m_block->parentWidget() : nullptr;
    if (!column || !column->isVisible()) {
        m_reveal->setValue(open ? 1 : 0);
        return;
    }
    m_block->setVisible(true);
    m_reveal->animateTo(open ? 1 : 0, m_spring);
    apply(m_reveal->value());
}

double FoldReveal::fraction() const
{
    return std::clamp(m_reveal->value(), 0.0, 1.0);
}

bool FoldReveal::isMoving() const
{
    return m_reveal->isMoving();
}

void FoldReveal::apply(double fraction)
{
    if (!m_block)
        return;
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction >= 1) {
        m_block->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // The height the block takes at the width its column gives it.
        const QWidget *column = m_block->parentWidget();
        const int width = std::max(column ? column->width() : m_block->width(), 1);
        const int full = m_block->hasHeightForWidth() ? m_block->heightForWidth(width) : m_block->sizeHint().height();
        m_block->setMaximumHeight(int(std::lround(fraction * std::max(full, 0))));
    }
    m_block->setVisible(m_open || fraction > 0);
}

} // namespace tamlo
