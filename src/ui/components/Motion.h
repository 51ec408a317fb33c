#pragma once

#include <QDateTime>
#include <QEasingCurve>
#include <QObject>
#include <QPointer>

class QWidget;

namespace tamlo {

class Clock;
class DesktopAppearance;
class Scheduler;

// The curves and springs the views animate with, the clock their frames come from,
// and one switch that turns all of them into immediate changes (a desktop that asks
// for less motion, the screenshot program, tests).
namespace Motion {

bool animationsEnabled();
// Turning animations off ends every running motion at its end.
void setAnimationsEnabled(bool enabled);

// Animations off while the desktop asks for reduced motion, now and as it changes.
void followDesktop(DesktopAppearance &appearance);

// The time motions read and the scheduler their frames run on: the program's own
// until a test hands in its fake clock and manual scheduler.
void setClock(const Clock &clock, Scheduler &scheduler);
void useSystemClock();
// Milliseconds between two frames while something moves; none run while nothing does.
inline constexpr int frameMs = 16;
// Motions moving now, in every view.
int movingCount();

// The standard ease-in-out and ease-out curves.
QEasingCurve easeInOut();
QEasingCurve easeOut();

// Milliseconds of the quick hover and selection changes.
inline constexpr int quickMs = 150;
// Milliseconds of a change that names no animation of its own.
inline constexpr int defaultMs = 350;

} // namespace Motion

// A damped spring given by its response (seconds of one undamped period) and
// damping fraction (1 = critically damped). Pure maths.
class Spring
{
public:
    constexpr Spring(double response, double dampingFraction)
        : m_response(response)
        , m_dampingFraction(dampingFraction)
    {}

    double response() const { return m_response; }
    double dampingFraction() const { return m_dampingFraction; }

    // Displacement from the target t seconds after starting at displacement x0
    // with velocity v0 (units per second).
    double displacement(double t, double x0, double v0) const;
    double velocity(double t, double x0, double v0) const;

    // Seconds until the motion stays within tolerance of the target.
    double settlingTime(double x0, double v0, double tolerance) const;

private:
    double m_response;
    double m_dampingFraction;
};

// A number that moves to its targets frame by frame on the motion clock. It moves
// only while its view is on screen: a change while the view is hidden, and one still
// running when the view leaves the screen, takes its end at once. Its view is the
// widget it belongs to (its parent) unless given another.
class AnimatedValue : public QObject
{
    Q_OBJECT
public:
    ~AnimatedValue() override;

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isMoving() const { return m_moving; }

    // Jumps there without animating.
    void setValue(double value);
    // Ends a running motion at its target.
    void finish();

    void setView(QWidget *view);
    // The view is on screen and animations are on: a change now moves.
    bool canMove() const;

signals:
    void valueChanged(double value);

protected:
    explicit AnimatedValue(double value, QObject *parent);

    // Starts moving to target over seconds; positionAt gives the way.
    void start(double target, double seconds);
    // Seconds since the motion started, as of the last frame.
    double elapsed() const { return m_elapsed; }
    // Seconds the running motion lasts.
    double duration() const { return m_seconds; }
    virtual double positionAt(double seconds) const = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class MotionFrames;
    void advance(const QDateTime &now);
    void stop();

    QPointer<QWidget> m_view;
    double m_value;
    double m_target;
    bool m_moving = false;
    QDateTime m_startedAt;
    double m_seconds = 0;
    double m_elapsed = 0;
};

// A number that moves towards its targets on springs. A new target while moving
// keeps the current velocity, so motions blend.
class SpringValue : public AnimatedValue
{
    Q_OBJECT
public:
    explicit SpringValue(double value = 0, QObject *parent = nullptr);

    // Moves there on the spring (or jumps when animations are off).
    void animateTo(double target, Spring spring);

protected:
    double positionAt(double seconds) const override;

private:
    Spring m_spring{0.55, 1.0};
    double m_startDisplacement = 0;
    double m_startVelocity = 0;
};

// A number that eases from where it is to a target over a fixed time.
class TweenValue : public AnimatedValue
{
    Q_OBJECT
public:
    explicit TweenValue(double value = 0, QObject *parent = nullptr);

    void animateTo(double target, int milliseconds, const QEasingCurve &curve);

protected:
    double positionAt(double seconds) const override;

private:
    QEasingCurve m_curve;
    double m_from = 0;
};

// Folds a block of a column open or closed by its height on a spring. The block
// stays in the layout while it moves, its height limited to the open share of its
// full height; closed all the way it leaves the layout (and the screen reader's
// view), so what it holds stays until the closing fold ends. It starts closed; a
// change while the column is not on screen (a view being made) takes effect at once.
class FoldReveal : public QObject
{
    Q_OBJECT
public:
    FoldReveal(QWidget *block, Spring spring, QObject *parent = nullptr);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // The block also fades in and out with its fold.
    void setFades(bool fades) { m_fades = fades; }
    // The open share now, 0 to 1.
    double fraction() const;
    bool isMoving() const;

signals:
    // Closed all the way: the block has left the layout.
    void closed();

private:
    void apply(double fraction);

    QPointer<QWidget> m_block;
    Spring m_spring;
    SpringValue *m_reveal;
    bool m_open = false;
    bool m_fades = false;
    bool m_closed = true;
};

} // namespace tamlo
