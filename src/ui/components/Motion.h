#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

class QWidget;

namespace tamlo {

// The curves and springs the views animate with, and one switch that turns all
// of them into immediate changes (the screenshot program, tests).
namespace Motion {

bool animationsEnabled();
void setAnimationsEnabled(bool enabled);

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

// A number that moves towards its targets on springs. A new target while moving
// keeps the current velocity, so motions blend.
class SpringValue : public QObject
{
    Q_OBJECT
public:
    explicit SpringValue(double value = 0, QObject *parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isMoving() const;

    // Jumps there without animating.
    void setValue(double value);
    // Moves there on the spring (or jumps when animations are off).
    void animateTo(double target, Spring spring);

signals:
    void valueChanged(double value);

private:
    void step(double seconds);

    QVariantAnimation m_driver;
    Spring m_spring{0.55, 1.0};
    double m_value;
    double m_target;
    double m_startDisplacement = 0;
    double m_startVelocity = 0;
    double m_elapsed = 0;
};

// A number that eases from where it is to a target over a fixed time.
class TweenValue : public QObject
{
    Q_OBJECT
public:
    explicit TweenValue(double value = 0, QObject *parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool isMoving() const { return m_driver.state() == QAbstractAnimation::Running; }

    void setValue(double value);
    void animateTo(double target, int milliseconds, const QEasingCurve &curve);

signals:
    void valueChanged(double value);

private:
    QVariantAnimation m_driver;
    double m_value;
    double m_target;
};

// Folds a block of a column open or closed by its height on a spring. The block
// stays in the layout while it moves, its height limited to the open share of its
// full height; closed all the way it leaves the layout (and the screen reader's
// view). It starts closed; a change while the column is not on screen (a view being
// made) takes effect at once.
class FoldReveal : public QObject
{
    Q_OBJECT
public:
    FoldReveal(QWidget *block, Spring spring, QObject *parent = nullptr);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // The open share now, 0 to 1.
    double fraction() const;
    bool isMoving() const;

private:
    void apply(double fraction);

    QPointer<QWidget> m_block;
    Spring m_spring;
    SpringValue *m_reveal;
    bool m_open = false;
};

} // namespace tamlo
