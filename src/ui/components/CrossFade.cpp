#include "ui/components/CrossFade.h"

#include "ui/components/Motion.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <utility>

namespace tamlo {

namespace {

// Keeps the new content from being drawn while its picture stands in for it; the
// widgets stay shown, so the focus and the screen reader reach them at once.
class DrawnAsPicture final : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

    // Draws the content once, for its picture.
    QPixmap picture(QWidget *content)
    {
        m_drawing = true;
        QPixmap picture = content->grab();
        m_drawing = false;
        return picture;
    }

protected:
    void draw(QPainter *painter) override
    {
        if (m_drawing)
            drawSource(painter);
    }

private:
    bool m_drawing = false;
};

// The pictures of what leaves and of what comes, painted over the surface: the one
// fading out where the old content was, the other where the new content is now (it
// follows the content as it scrolls).
class FadingPictures final : public QWidget
{
public:
    explicit FadingPictures(QWidget *surface)
        : QWidget(surface)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void take(QPixmap leaving, QPoint at)
    {
        m_leaving = std::move(leaving);
        m_leavingAt = at;
        m_entering = QPixmap();
        m_content = nullptr;
        m_progress = 0;
        setGeometry(parentWidget()->rect());
        raise();
        show();
    }
    bool hasEntering() const { return !m_entering.isNull(); }
    void takeEntering(QPixmap entering, QWidget *content)
    {
        m_entering = std::move(entering);
        m_content = content;
    }
    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }
    void release()
    {
        hide();
        m_leaving = QPixmap();
        m_entering = QPixmap();
        m_content = nullptr;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(1 - m_progress);
        painter.drawPixmap(m_leavingAt, m_leaving);
        if (m_content && !m_entering.isNull()) {
            painter.setOpacity(m_progress);
            painter.drawPixmap(m_content->mapTo(parentWidget(), QPoint(0, 0)), m_entering);
        }
    }

private:
    QPixmap m_leaving;
    QPoint m_leavingAt;
    QPixmap m_entering;
    QPointer<QWidget> m_content;
    double m_progress = 0;
};

DrawnAsPicture *pictureEffect(const QWidget *content)
{
    return content ? dynamic_cast<DrawnAsPicture *>(content->graphicsEffect()) : nullptr;
}

} // namespace

CrossFade::CrossFade(QWidget *surface, int milliseconds, QEasingCurve curve)
    : QObject(surface)
    , m_surface(surface)
    , m_overlay(new FadingPictures(surface))
    , m_progress(new TweenValue(1, this))
    , m_milliseconds(milliseconds)
    , m_curve(std::move(curve))
{
    m_progress->setView(surface);
    connect(m_progress, &TweenValue::valueChanged, this, &CrossFade::apply);
    // The focus coming into the new content ends the fade, so its ring shows at once.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_entering && m_progress->isMoving() && m_entering->isAncestorOf(now))
            m_progress->finish();
    });
}

bool CrossFade::capture(QWidget *leaving)
{
    if (!leaving || !m_surface || !m_progress->canMove() || !leaving->isVisible())
        return false;
    // A fade still running ends here; the new one starts from what shows now.
    m_progress->finish();
    static_cast<FadingPictures *>(m_overlay)->take(leaving->grab(), leaving->mapTo(m_surface, QPoint(0, 0)));
    return true;
}

void CrossFade::start(QWidget *entering)
{
    if (m_overlay->isHidden())
        return;
    // Another effect on the content is left alone: then it is drawn live as it comes.
    if (entering && !entering->graphicsEffect())
        entering->setGraphicsEffect(new DrawnAsPicture(entering));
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

bool CrossFade::drawsPictureOf(const QWidget *entering) const
{
    return isFading() && entering && entering == m_entering && pictureEffect(entering);
}

void CrossFade::apply(double progress)
{
    auto *pictures = static_cast<FadingPictures *>(m_overlay);
    if (!m_progress->isMoving() && progress >= 1) {
        // The content is drawn live again.
        if (pictureEffect(m_entering))
            m_entering->setGraphicsEffect(nullptr);
        m_entering = nullptr;
        pictures->release();
        return;
    }
    // The picture of the new content is taken at the first frame it shows in, when
    // the change has been laid out.
    if (progress > 0 && !pictures->hasEntering()) {
        if (DrawnAsPicture *effect = pictureEffect(m_entering))
            pictures->takeEntering(effect->picture(m_entering), m_entering);
    }
    pictures->setProgress(progress);
}

} // namespace tamlo

#include "moc_CrossFade.cpp"
