#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPixmap>
#include <QPointer>

class QWidget;

namespace tamlo {

class TweenValue;

// A change of what a surface shows that cross-fades: a picture of what was shown
// fades out over the surface as the new content fades in. It moves only while the
// surface is on screen and animations are on; otherwise the change is immediate.
// The opacity effect stays only while the contents fade.
class CrossFade : public QObject
{
    Q_OBJECT
public:
    CrossFade(QWidget *surface, int milliseconds, QEasingCurve curve);

    // Before the change: takes the picture of what leaves (a widget on the surface).
    // False when the change will not fade.
    bool capture(QWidget *leaving);
    // After the change: the new content fades in as the picture fades out.
    void start(QWidget *entering);

    bool isFading() const;
    // 0 as the fade starts, 1 when done.
    double progress() const;

private:
    void apply(double progress);

    QPointer<QWidget> m_surface;
    QWidget *m_overlay;
    TweenValue *m_progress;
    QPointer<QWidget> m_entering;
    int m_milliseconds;
    QEasingCurve m_curve;
};

} // namespace tamlo
