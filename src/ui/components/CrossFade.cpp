#include "ui/components/CrossFade.h"

#include "ui/components/Motion.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QWidget>

#include <utility>

namespace tamlo {

namespace {

// The picture of what leaves, painted over the surface as it fades out.
class LeavingPicture final : public QWidget
{
public:
    explicit LeavingPicture(QWidget *surface)
        : QWidget(surface)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void take(QPixmap picture, QPoint at)
    {
        m_picture = std::move(picture);
        m_at = at;
        m_opacity = 1;
        setGeometry(parentWidget()->rect());
        raise();
        show();
    }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }
    void release()
    {
        hide();
        m_picture = QPixmap();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(m_at, m_picture);
    }

private:
    QPixmap m_picture;
    QPoint m_at;
    double m_opacity = 1;
};

} // namespace

CrossFade::CrossFade(QWidget *surface, int milliseconds, QEasingCurve curve)
    : QObject(surface)
    , m_surface(surface)
    , m_overlay(new LeavingPicture(surface))
    , m_progress(new TweenValue(1, this))
    , m_milliseconds(milliseconds)
    , m_curve(std::move(curve))
{
    m_progress->setView(surface);
    connect(m_progress, &TweenValue::valueChanged, this, &CrossFade::apply);
}

bool CrossFade::capture(QWidget *leaving)
{
    if (!leaving || !m_surface || !m_progress->canMove() || !leaving->isVisible())
        return false;
    // A fade still running ends here; the new one starts from what shows now.
    m_progress->finish();
    static_cast<LeavingPicture *>(m_overlay)->take(leaving->grab(), leaving->mapTo(m_surface, QPoint(0, 0)));
    return true;
}

void CrossFade::start(QWidget *entering)
{
    if (m_overlay->isHidden())
        return;
    m_entering = entering;
    m_progress->setValue(0);
    m_progress->animateTo(1, m_milliseconds, m_curve);
}

bool CrossFade::isFading() const
{
    return m_progress->isMoving();
}

double CrossFade::progress() const
{
    return m_progress->value();
}

void CrossFade::apply(double progress)
{
    auto *overlay = static_cast<LeavingPicture *>(m_overlay);
    if (!m_progress->isMoving() && progress >= 1) {
        // An effect costs a redraw of its own: kept only while fading.
        if (m_entering)
            m_entering->setGraphicsEffect(nullptr);
        m_entering = nullptr;
        overlay->release();
        return;
    }
    if (!m_entering)
        return;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_entering->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_entering);
        m_entering->setGraphicsEffect(effect);
    }
    effect->setOpacity(progress);
    overlay->setOpacity(1 - progress);
}

} // namespace tamlo
