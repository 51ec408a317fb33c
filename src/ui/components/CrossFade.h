#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>

class QWidget;

namespace tamlo {

class TweenValue;

// A change of what a surface shows that cross-fades: a picture of what was shown
// fades out over the surface as a picture of the new content fades in. It moves only
// while the surface is on screen and animations are on; otherwise the change is
// immediate.
//
// The new content is live from the start (it takes the focus and the screen reader
// reads it) but is not drawn while it fades: its picture, taken once at the first
// frame, is drawn in its place, so a frame costs two pictures rather than a repaint
// of the whole content. A change of the content while it fades shows when the fade
// ends; the focus coming into it ends the fade at once.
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
    // While fading: the new content is drawn as its picture, not live.
    bool drawsPictureOf(const QWidget *entering) const;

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
