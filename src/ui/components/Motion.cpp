/*
 * Drives the program's animations. AnimatedValue moves a number to a target over time: SpringValue
 * follows a damped spring and TweenValue an eased curve. Each moving value registers with the
 * MotionFrames singleton, which runs one repeating task on a Scheduler and advances every value
 * per frame from a shared, replaceable Clock. A value jumps straight to its end when animations
 * are off, when its view is hidden or minimised, or when the duration is zero. FoldReveal uses a
 * SpringValue to grow or shrink a widget's maximum height, fading it in between.
 */
#include "ui/components/Motion.h"

#include "platform/Clock.h"
#include "platform/DesktopAppearance.h"
#include "platform/Scheduler.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPointF>
#include <QWidget>

#include <algorithm>

#include <cmath>
#include <numbers>
#include <utility>

namespace tamlo {

namespace Motion {

namespace {
// A global switch; turning it off also finishes every running motion.
bool g_animationsEnabled = true;
}

bool animationsEnabled()
{
    return g_animationsEnabled;
}

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Control points (0.42, 0) and (0.58, 1): slow at both ends, fastest in the middle.
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The first control point sits at the start, so the motion leaves at full speed and only slows
    // near the end.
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
    // A zero or negative response becomes 0.001 s to avoid dividing by zero; negative damping is
    // raised to 0.
    const double r = response > 0 ? response : 0.001;
    // omega = 2π / response: a response of 0.5 s gives about 12.57 rad/s.
    return {2 * std::numbers::pi / r, std::max(0.0, dampingFraction)};
}

} // namespace

namespace {

// Position and velocity of the spring at time t, relative to its target.
std::pair<double, double> springState(double response, double dampingFraction, double t, double x0, double v0)
{
    const auto [w, z] = terms(response, dampingFraction);
    // Under-damped: an oscillation at the damped frequency wd inside a decaying envelope.
    if (z < 1) {
        const double wd = w * std::sqrt(1 - z * z);
        const double b = (v0 + z * w * x0) / wd;
        const double decay = std::exp(-z * w * t);
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        const double x = decay * (x0 * c + b * s);
        return {x, -z * w * x + decay * wd * (b * c - x0 * s)};
    }
    // Critically damped: returns without oscillating.
    if (z == 1) {
        const double c = v0 + w * x0;
        const double decay = std::exp(-w * t);
        return {decay * (x0 + c * t), decay * (c - w * (x0 + c * t))};
    }
    // Over-damped: a sum of two decaying exponentials, with c1 and c2 fitted to the starting
    // position and velocity.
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
    // Already at rest inside the band: no time is needed.
    if (std::fabs(x0) <= tolerance && std::fabs(v0) <= tolerance)
        return 0;
    // Step forward until the motion stays inside the band for a full response.
    const double dt = 1.0 / 120.0;
    double lastOutside = 0;
    // Samples 120 times a second for up to 30 s, and stops once the displacement has stayed inside
    // the band for longer than the response.
    for (double t = 0; t < 30; t += dt) {
        if (std::fabs(displacement(t, x0, v0)) > tolerance)
            lastOutside = t;
        else if (t - lastOutside > m_response)
            break;
    }
    // One step past the last sample outside the band; a spring still outside after 30 s gives
    // about 30.
    return lastOutside + dt;
}

// The frames of every motion: one repeating task on the motion scheduler while
// anything moves, none while nothing does.
class MotionFrames
{
public:
    static MotionFrames &instance()
    {
        static MotionFrames frames;
        return frames;
    }

    const Clock &clock() const { return *m_clock; }

    void use(const Clock &clock, Scheduler &scheduler)
    {
        // The old task is dropped first, so arm schedules on the new scheduler.
        m_task.reset();
        m_clock = &clock;
        m_scheduler = &scheduler;
        arm();
    }

    void add(AnimatedValue *value)
    {
        // Adding twice does no harm; the value is listed once.
        if (std::find(m_moving.begin(), m_moving.end(), value) == m_moving.end())
            m_moving.push_back(value);
        arm();
    }

    void remove(AnimatedValue *value)
    {
        std::erase(m_moving, value);
        // When the last value leaves, the repeating task stops, so nothing is scheduled while
        // nothing moves.
        if (m_moving.empty())
            m_task.reset();
    }

    int count() const { return int(m_moving.size()); }

    void finishAll()
    {
        // A finished value leaves the list, and its listeners may start others.
        while (!m_moving.empty())
            m_moving.front()->finish();
    }

private:
    void arm()
    {
        // At most one task at a time.
        if (m_moving.empty() || m_task)
            return;
        // Repeats every Motion::frameMs; capturing this is sound because the instance is a
        // function-local static.
        m_task = m_scheduler->schedule(std::chrono::milliseconds(Motion::frameMs), true, nullptr, [this] { frame(); });
    }

    void frame()
    {
        const QDateTime now = m_clock->now();
        // A step may end this motion or start and stop others.
        const std::vector<AnimatedValue *> moving = m_moving;
        for (AnimatedValue *value : moving) {
            // Skips values that an earlier value's step in this same frame removed.
            if (std::find(m_moving.begin(), m_moving.end(), value) != m_moving.end())
                value->advance(now);
        }
    }

    const Clock *m_clock = &Clock::system();
    Scheduler *m_scheduler = &Scheduler::main();
    std::vector<AnimatedValue *> m_moving;
    std::unique_ptr<ScheduledTask> m_task;
};

namespace Motion {

void setAnimationsEnabled(bool enabled)
{
    g_animationsEnabled = enabled;
    // Turning animations off jumps every running motion to its target.
    if (!enabled)
        MotionFrames::instance().finishAll();
}

void setClock(const Clock &clock, Scheduler &scheduler)
{
    MotionFrames::instance().use(clock, scheduler);
}

void useSystemClock()
{
    MotionFrames::instance().use(Clock::system(), Scheduler::main());
}

int movingCount()
{
    return MotionFrames::instance().count();
}

void followDesktop(DesktopAppearance &appearance)
{
    const auto follow = [&appearance] { setAnimationsEnabled(!appearance.reducesMotion()); };
    // Connected with appearance as context, so the link ends with it; the call below applies the
    // current setting at once.
    QObject::connect(&appearance, &DesktopAppearance::reducedMotionChanged, &appearance, follow);
    follow();
}

} // namespace Motion

AnimatedValue::AnimatedValue(double value, QObject *parent)
    : QObject(parent)
    , m_value(value)
    , m_target(value)
{
    // A widget parent becomes the view whose visibility decides whether the value may move.
    if (auto *widget = qobject_cast<QWidget *>(parent)) {
        m_view = widget;
        widget->installEventFilter(this);
    }
}

AnimatedValue::~AnimatedValue()
{
    // Unregisters, so the frame loop never reaches a destroyed value.
    MotionFrames::instance().remove(this);
}

void AnimatedValue::setView(QWidget *view)
{
    if (view == m_view)
        return;
    if (m_view)
        m_view->removeEventFilter(this);
    m_view = view;
    if (m_view)
        m_view->installEventFilter(this);
    // Moving to a view that cannot show motion ends a running motion at its target.
    if (m_moving && !canMove())
        finish();
}

bool AnimatedValue::canMove() const
{
    if (!Motion::animationsEnabled())
        return false;
    if (!m_view)
        return true;
    // Moves only while its view is visible and its window is not minimised.
    return m_view->isVisible() && !m_view->window()->isMinimized();
}

void AnimatedValue::setValue(double value)
{
    // Any motion stops, and valueChanged is emitted even when the number did not change.
    stop();
    m_value = value;
    m_target = value;
    emit valueChanged(m_value);
}

void AnimatedValue::finish()
{
    // Only a moving value jumps; a resting one emits nothing.
    if (m_moving)
        setValue(m_target);
}

void AnimatedValue::start(double target, double seconds)
{
    // Unable to move, or no time given: it jumps to the target and emits once.
    if (!canMove() || seconds <= 0) {
        setValue(target);
        return;
    }
    m_target = target;
    m_seconds = seconds;
    m_elapsed = 0;
    // Progress is measured in clock time since this moment, not in frames, so a late frame catches
    // up.
    m_startedAt = MotionFrames::instance().clock().now();
    m_moving = true;
    MotionFrames::instance().add(this);
}

void AnimatedValue::stop()
{
    m_moving = false;
    m_elapsed = 0;
    MotionFrames::instance().remove(this);
}

void AnimatedValue::advance(const QDateTime &now)
{
    if (!canMove()) {
        finish();
        return;
    }
    // Clamped to 0 if the clock goes backwards.
    m_elapsed = std::max(0.0, secondsBetween(m_startedAt, now));
    // At or past the end: it lands exactly on the target and stops.
    if (m_elapsed >= m_seconds) {
        setValue(m_target);
        return;
    }
    m_value = positionAt(m_elapsed);
    emit valueChanged(m_value);
}

bool AnimatedValue::eventFilter(QObject *watched, QEvent *event)
{
    // Off screen a motion has nothing to show: it takes its end.
    if (watched == m_view && m_moving && event->type() == QEvent::Hide)
        finish();
    return QObject::eventFilter(watched, event);
}

SpringValue::SpringValue(double value, QObject *parent)
    : AnimatedValue(value, parent)
{}

void SpringValue::animateTo(double target, Spring spring)
{
    // Same target, and either already on the way or already there: the current motion is kept.
    if (target == this->target() && (isMoving() || value() == target))
        return;
    if (!canMove()) {
        setValue(target);
        return;
    }
    // The current velocity carries over, so a change of target in mid-flight has no jolt.
    const double velocity = isMoving() ? m_spring.velocity(elapsed(), m_startDisplacement, m_startVelocity) : 0.0;
    m_spring = spring;
    // The spring works relative to the target: from 0 to 1 it starts at a displacement of -1.
    m_startDisplacement = value() - target;
    m_startVelocity = velocity;
    // The tolerance is a thousandth of the distance, and at least 0.001: from 0 to 1 it is 0.001,
    // from 0 to 300 it is 0.3.
    const double scale = std::max(std::fabs(m_startDisplacement), 1.0);
    start(target, m_spring.settlingTime(m_startDisplacement, m_startVelocity, scale * 0.001));
}

double SpringValue::positionAt(double seconds) const
{
    return target() + m_spring.displacement(seconds, m_startDisplacement, m_startVelocity);
}

TweenValue::TweenValue(double value, QObject *parent)
    : AnimatedValue(value, parent)
{}

void TweenValue::animateTo(double target, int milliseconds, const QEasingCurve &curve)
{
    // Already there, or on the way.
    if (target == this->target() && (isMoving() || value() == target))
        return;
    // Starts from wherever the value is now, even in the middle of another motion.
    m_from = value();
    m_curve = curve;
    start(target, milliseconds / 1000.0);
}

double TweenValue::positionAt(double seconds) const
{
    // Progress is clamped to 0..1, so elapsed time beyond the end cannot push the curve past its
    // last point.
    const double progress = m_curve.valueForProgress(std::clamp(seconds / duration(), 0.0, 1.0));
    return m_from + (target() - m_from) * progress;
}

FoldReveal::FoldReveal(QWidget *block, Spring spring, QObject *parent)
    : QObject(parent)
    , m_block(block)
    , m_spring(spring)
    , m_reveal(new SpringValue(0, this))
{
    connect(m_reveal, &SpringValue::valueChanged, this, &FoldReveal::apply);
    // Applied once at the start, so the block's height and visibility match fraction 0 before any
    // motion.
    apply(0);
}

void FoldReveal::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    // Only a column on screen moves; one not shown yet takes its state at once.
    QWidget *column = m_block ? m_block->parentWidget() : nullptr;
    if (!column || !column->isVisible()) {
        m_reveal->setValue(open ? 1 : 0);
        return;
    }
    // Made visible before the motion, so an opening block has something to grow.
    m_block->setVisible(true);
    // The column becomes the view, so hiding it mid-fold ends the motion at its end state.
    m_reveal->setView(column);
    m_reveal->animateTo(open ? 1 : 0, m_spring);
    // Applied at once, so the block's visibility and height follow the new open state before the
    // first frame.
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
    // Open, or closed and out of the layout: the block keeps the geometry its
    // layout gives it.
    if (fraction >= 1 || (fraction <= 0 && !m_open)) {
        m_block->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // The height the block takes at the width its column gives it.
        const QWidget *column = m_block->parentWidget();
        const int width = std::max(column ? column->width() : m_block->width(), 1);
        // The full height is heightForWidth at the column's width when the block supports it, else
        // its size hint; at fraction 0.5 of 120 the maximum becomes 60.
        const int full = m_block->hasHeightForWidth() ? m_block->heightForWidth(width) : m_block->sizeHint().height();
        m_block->setMaximumHeight(int(std::lround(fraction * std::max(full, 0))));
    }
    // Hidden only when it is closed and at 0.
    m_block->setVisible(m_open || fraction > 0);
    // Faded only while it moves: an effect costs a redraw of its own.
    const bool fading = m_fades && fraction < 1 && !m_block->isHidden();
    // The effect is made when fading starts and removed when it ends, so the block carries one
    // only while it moves.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_block->graphicsEffect());
    if (fading && !effect) {
        effect = new QGraphicsOpacityEffect(m_block);
        m_block->setGraphicsEffect(effect);
    } else if (!fading && effect) {
        m_block->setGraphicsEffect(nullptr);
        effect = nullptr;
    }
    if (effect)
        effect->setOpacity(fraction);
    const bool closedNow = !m_open && fraction <= 0;
    if (closedNow && !m_closed) {
        m_closed = true;
        emit closed();
    }
    // closed fires once on each arrival at closed, and again only after the block has opened in
    // between.
    m_closed = closedNow;
}

} // namespace tamlo

#include "moc_Motion.cpp"
