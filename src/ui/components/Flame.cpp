/*
 * Draws the focus flame: a teardrop icon on a 24-unit grid, two blurred glow discs and a blurred
 * shadow, coloured and sized per focus level and swelling with a pulse. The free functions hold
 * the rules: colours, configurations, the grid transform, the layer scales and the glow reach.
 * FlameView runs the pulse from a timer and an elapsed clock, rounds it to steps, and repaints
 * only when the step changes. Its glows and shadow are painted by an Underlay sibling lowered
 * behind the view in its parent, so they can reach past the view's rect. syncUnderlay keeps that
 * sibling placed on show, hide, move, resize and parent change, and the frames it draws are cached
 * per step until the view is hidden.
 */
#include "ui/components/Flame.h"

#include "ui/components/Motion.h"
#include "ui/components/Painting.h"
#include "ui/components/SpokenText.h"
#include "ui/components/Theme.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>

namespace tamlo {

// The hue comes as a fraction of a turn and is turned back into degrees for Color::fromHsb;
// saturation and brightness pass through as given.
QColor FlameIconGenerator::makeColor(double hue, double saturation, double brightness)
{
    return toQColor(Color::fromHsb(hue * 360.0, saturation, brightness));
}

// Made once on first use and shared.
#define TAMLO_FLAME_COLOR(name, hueDegrees, saturation, brightness)                                                    \
    const QColor &FlameIconGenerator::name()                                                                           \
    {                                                                                                                  \
        static const QColor color = makeColor((hueDegrees) / 360.0, saturation, brightness);                           \
        return color;                                                                                                  \
    }

// Each colour is a function-local static, so it is built on the first call and later calls return
// a reference to the same QColor; the hue is given in degrees, divided here and multiplied again
// in makeColor.
TAMLO_FLAME_COLOR(warmUpColor, 20, 0.7, 0.35)
TAMLO_FLAME_COLOR(deep1Color, 28, 0.85, 0.48)
TAMLO_FLAME_COLOR(deep2Color, 32, 0.95, 0.55)
TAMLO_FLAME_COLOR(deep3Color, 38, 1.0, 0.6)
TAMLO_FLAME_COLOR(highlightColor, 45, 1.0, 0.85)
TAMLO_FLAME_COLOR(innerFlameColor, 45, 1.0, 0.82)
TAMLO_FLAME_COLOR(coreColor, 50, 1.0, 0.92)

#undef TAMLO_FLAME_COLOR

const FlameConfig &FlameIconGenerator::warmUpConfig()
{
    static const FlameConfig config{1, 0.5, 0.12, 0.8, 0.25, 0.8, warmUpColor()};
    return config;
}

const FlameConfig &FlameIconGenerator::deep1Config()
{
    static const FlameConfig config{2, 0.72, 0.08, 1.2, 0.4, 1.2, deep1Color()};
    return config;
}

const FlameConfig &FlameIconGenerator::deep2Config()
{
    static const FlameConfig config{3, 0.88, 0.04, 2.0, 0.6, 1.8, deep2Color()};
    return config;
}

const FlameConfig &FlameIconGenerator::deep3Config()
{
    static const FlameConfig config{4, 1.0, 0.02, 3.0, 0.8, 2.5, deep3Color()};
    return config;
}

namespace {

// A closed shape of four cubic curves; each step is (c1, c2, end).
QPainterPath teardrop(QPointF start, const std::array<std::array<QPointF, 3>, 4> &curves)
{
    QPainterPath path;
    path.moveTo(start);
    for (const auto &curve : curves)
        path.cubicTo(curve[0], curve[1], curve[2]);
    path.closeSubpath();
    return path;
}

} // namespace

QPainterPath FlameIconGenerator::flameOutline()
{
    // On the 24-unit grid: from the tip at (12, 2) down the left to (7, 14), round the bottom at
    // (12, 22), up through (17, 14) and back to the tip, so closing adds no visible edge.
    return teardrop({12, 2}, {{
                                 {QPointF(12, 2), QPointF(7, 9), QPointF(7, 14)},
                                 {QPointF(7, 17.5), QPointF(9, 20), QPointF(12, 22)},
                                 {QPointF(15, 20), QPointF(17, 17.5), QPointF(17, 14)},
                                 {QPointF(17, 9), QPointF(12, 2), QPointF(12, 2)},
                             }});
}

QPainterPath FlameIconGenerator::innerOutline()
{
    return teardrop({12, 3}, {{
                                 {QPointF(12, 3), QPointF(7.5, 9.5), QPointF(7.5, 14)},
                                 {QPointF(7.5, 17.2), QPointF(9.3, 19.7), QPointF(12, 21.5)},
                                 {QPointF(14.7, 19.7), QPointF(16.5, 17.2), QPointF(16.5, 14)},
                                 {QPointF(16.5, 9.5), QPointF(12, 3), QPointF(12, 3)},
                             }});
}

QPainterPath FlameIconGenerator::innerFlame()
{
    return teardrop({12, 7}, {{
                                 {QPointF(12, 7), QPointF(9.5, 12), QPointF(9.5, 15.5)},
                                 {QPointF(9.5, 17.5), QPointF(10.5, 19), QPointF(12, 20)},
                                 {QPointF(13.5, 19), QPointF(14.5, 17.5), QPointF(14.5, 15.5)},
                                 {QPointF(14.5, 12), QPointF(12, 7), QPointF(12, 7)},
                             }});
}

QRectF FlameIconGenerator::core()
{
    return {10.5, 13.5, 3, 5};
}

FlameConfig flameConfig(FocusLevel level)
{
    // Only the four pulsing levels have shared configurations; idle, and any value outside the
    // enum, falls through to the config after the switch.
    switch (level) {
    case FocusLevel::idle:
        break;
    case FocusLevel::warmUp:
        return FlameIconGenerator::warmUpConfig();
    case FocusLevel::deep1:
        return FlameIconGenerator::deep1Config();
    case FocusLevel::deep2:
        return FlameIconGenerator::deep2Config();
    case FocusLevel::deep3:
        return FlameIconGenerator::deep3Config();
    }
    // Built on each call rather than kept, so its colour is whatever Theme::textSecondary returns
    // at that moment.
    return FlameConfig{0, 0.3, 0, 0, 0, 0, Theme::textSecondary()};
}

double flamePulsePeriod(FocusLevel level)
{
    // Idle is answered without building its config. A flickerSpeed of 1.5, for example, gives 3 /
    // 1.5 = 2 seconds per half of the swell; a speed of zero or below gives 0, which callers treat
    // as no pulse.
    if (level == FocusLevel::idle)
        return 0;
    const double speed = flameConfig(level).flickerSpeed;
    return speed > 0 ? 3.0 / speed : 0.0;
}

QTransform flameGridTransform(const QSizeF &canvas)
{
    // The grid is fitted as a square to the shorter side and centred on the longer: a 140 by 100
    // canvas gives s = 100 / 24 and a shift of (140 - 100) / 2 = 20 across.
    const double s = std::min(canvas.width(), canvas.height()) / 24.0;
    QTransform transform;
    transform.translate((canvas.width() - 24 * s) / 2, (canvas.height() - 24 * s) / 2);
    transform.scale(s, s);
    return transform;
}

void paintFlameIcon(QPainter &painter, const QRectF &canvas, const FlameConfig &config)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The grid transform is combined with the translation rather than replacing it, so the icon
    // lands inside the canvas rect. The fills that follow go back to front: body, highlight
    // stroke, inner flame, core.
    painter.translate(canvas.topLeft());
    painter.setTransform(flameGridTransform(canvas.size()), true);
    painter.setPen(Qt::NoPen);
    painter.fillPath(FlameIconGenerator::flameOutline(), config.color);
    painter.strokePath(FlameIconGenerator::innerOutline(), QPen(FlameIconGenerator::highlightColor(), 0.3));
    painter.fillPath(FlameIconGenerator::innerFlame(), FlameIconGenerator::innerFlameColor());
    painter.setBrush(FlameIconGenerator::coreColor());
    painter.drawEllipse(FlameIconGenerator::core());
    painter.restore();
}

FlameLayers flameLayers(const FlameConfig &config, double pulse)
{
    // Pulse values outside 0 to 1 are pinned to the ends. The three pulse-driven values grow
    // linearly with it, for example at p = 0.5 they are 1.0, 0.85 and 1.0; the two others depend
    // only on the config's glowIntensity.
    const double p = std::clamp(pulse, 0.0, 1.0);
    return {0.9 + 0.2 * p, 0.8 + 0.1 * p, 0.98 + 0.04 * p, config.glowIntensity * 0.4, config.glowIntensity * 0.6};
}

void paintFlameGlows(QPainter &painter, const QPointF &centre, double side, const FlameConfig &config,
                     const FlameLayers &layers)
{
    // Each disc is made once at its resting size and drawn scaled with the pulse.
    const auto disc = [&](double scale, double blur, double opacity) {
        if (opacity > 0)
            paintBlurredDisc(painter, centre, side / 2, blur, withOpacity(config.color, opacity), scale);
    };
    disc(layers.outerGlowScale, kFlameOuterGlowBlur, layers.outerGlowOpacity);
    disc(layers.innerGlowScale, kFlameInnerGlowBlur, layers.innerGlowOpacity);
}

double flameGlowReach(double side)
{
    // The discs scale with their blur, so the reach scales as a whole.
    const FlameLayers raised = flameLayers(FlameConfig{}, 1.0);
    // A default config is enough, as the scales read nothing from it; pulse 1 gives the largest
    // scales, since they rise with the pulse. The larger of the two scaled extents is the radius
    // the underlay must cover.
    return std::max(blurredDiscExtent(side / 2, kFlameOuterGlowBlur) * raised.outerGlowScale,
                    blurredDiscExtent(side / 2, kFlameInnerGlowBlur) * raised.innerGlowScale);
}

namespace {

// The pulse runs 0 -> 2 per swell and return; both halves ease in and out.
double pulsePhase(double value)
{
    static const QEasingCurve curve = Motion::easeInOut();
    // Values past 1 run back down: 1.5 folds to 0.5, so the falling half mirrors the rising one.
    // The clamp keeps anything below 0 or above 2 within the curve's range.
    const double half = value <= 1 ? value : 2 - value;
    return curve.valueForProgress(std::clamp(half, 0.0, 1.0));
}

// Glow cut off by an edge fades out over this many points before it.
constexpr double kGlowEdgeFade = 24;

} // namespace

// Paints the view's glows and shadow behind its siblings.
class FlameView::Underlay : public QWidget
{
public:
    Underlay(FlameView *view, QWidget *parent)
        : QWidget(parent)
        , m_view(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    Qt::Edges fadedEdges;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_view)
            return;
        QPainter painter(this);
        // Both positions are in the parent's coordinates, so this offset moves the painter into
        // the view's coordinates, and the rect translated back is the part of the view's space the
        // underlay covers, which may reach outside the view.
        const QPoint offset = m_view->pos() - pos();
        painter.translate(offset);
        m_view->paintBackLayers(painter, QRectF(rect()).translated(-offset), fadedEdges);
    }

private:
    QPointer<FlameView> m_view;
};

FlameView::FlameView(FocusLevel level, QWidget *parent)
    : QWidget(parent)
    , m_level(level)
    , m_pulse(new QTimer(this))
    , m_settle(new TweenValue(0, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The swell is slow: a frame every kPulseFrameMs looks smooth and costs a small
    // part of what a frame at every animation tick would.
    m_pulse->setInterval(kPulseFrameMs);
    // Each tick reads the pulse from the clock rather than counting ticks, so a late or missed
    // tick does not slow the swell.
    connect(m_pulse, &QTimer::timeout, this, [this] {
        // Only a new step of the swell is worth a frame.
        const int step = pulseStep();
        if (step == m_shownStep)
            return;
        m_shownStep = step;
        refresh();
    });
    connect(m_settle, &TweenValue::valueChanged, this, &FlameView::refresh);
    setAccessibleName(QStringLiteral("Focus flame"));
    setAccessibleDescription(displayName(level));
    syncUnderlay();
}

FlameView::~FlameView()
{
    // The underlay is a child of the parent, not of the view, so it would outlive the view without
    // this; the guarded pointer is null if the parent already deleted it.
    delete m_underlay;
}

QSize FlameView::sizeHint() const
{
    return {140, 140};
}

bool FlameView::isPulseRunning() const
{
    return m_pulse->isActive();
}

double FlameView::pulse() const
{
    // After setAnimate(false) the pulse follows the settle tween from its last height down to 0.
    if (!m_animate)
        return m_settle->value();
    if (!Motion::animationsEnabled() || !m_pulse->isActive() || m_pulseDurationMs <= 0)
        return 1.0;
    // Rest to raised and back, 0 to 2, once every two periods.
    const double elapsed = m_pulseElapsedMs + double(m_pulseClock.elapsed());
    // One full 0 to 2 cycle takes m_pulseDurationMs: with a 2-second period that is 4000 ms, so
    // 1000 ms gives 0.5 rising and 3000 ms gives 1.5, folding to 0.5 falling. Time shown before a
    // hide is carried in m_pulseElapsedMs.
    return pulsePhase(std::fmod(2 * elapsed / m_pulseDurationMs, 2.0));
}

int FlameView::pulseStep() const
{
    // Rounded to one of kPulseSteps + 1 levels, so the timer, the icon and the cached back layers
    // all agree on one step.
    return std::clamp(int(std::lround(pulse() * kPulseSteps)), 0, kPulseSteps);
}

void FlameView::refresh()
{
    // Without a parent there is no underlay and the view paints its own back layers, so all of it
    // must be redrawn.
    if (!m_underlay) {
        update();
        return;
    }
    // The glows are the underlay's; here only the icon, at its largest, changes.
    const QPointF centre = QRectF(rect()).center();
    const double reach = kFlameIconSide * 1.05 / 2;
    update(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach).toAlignedRect());
    m_underlay->update();
}

void FlameView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncUnderlay();
    if (m_pulsePaused) {
        m_pulsePaused = false;
        m_pulseClock.start();
        m_pulse->start();
    }
    if (m_appeared)
        return;
    m_appeared = true;
    // On appearing the pulse only ever starts; an idle flame stays as it is.
    if (flamePulsePeriod(m_level) > 0)
        setAnimate(true);
}

void FlameView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    syncUnderlay();
    // A flame nobody sees costs nothing: the pulse waits until it shows again.
    if (m_pulse->isActive()) {
        // The shown time is banked before the timer stops, so showEvent restarts the clock and
        // resumes the pulse at the same phase.
        m_pulseElapsedMs += double(m_pulseClock.elapsed());
        m_pulse->stop();
        m_pulsePaused = true;
    }
    m_backLayers.clear();
}

void FlameView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    syncUnderlay();
}

void FlameView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    syncUnderlay();
}

void FlameView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        syncUnderlay();
}

bool FlameView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedParent && event->type() == QEvent::Resize)
        syncUnderlay();
    return QWidget::eventFilter(watched, event);
}

void FlameView::syncUnderlay()
{
    QWidget *parent = parentWidget();
    // On a new parent the old filter and underlay go; the underlay is made afresh as a child of
    // the new one, since it must sit among the view's siblings.
    if (m_watchedParent != parent) {
        if (m_watchedParent)
            m_watchedParent->removeEventFilter(this);
        delete m_underlay;
        m_watchedParent = parent;
        if (parent) {
            parent->installEventFilter(this);
            m_underlay = new Underlay(this, parent);
        }
    }
    if (!m_underlay)
        return;
    auto *underlay = static_cast<Underlay *>(m_underlay.data());
    const QRectF frame = geometry();
    const double reach = flameGlowReach(std::min(frame.width(), frame.height()));
    const QPointF centre = frame.center();
    const QRect wanted = QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach).toAlignedRect();
    const QRect bounds = parent->rect();
    const QRect shown = wanted.intersected(bounds);
    Qt::Edges cut;
    // An edge is marked where the wanted square passes it, since the glow would end there in a
    // hard line. With a view centred at x = 40 and reach 80, the square starts at -40, so the left
    // edge is marked and the underlay starts at 0.
    if (wanted.top() < bounds.top())
        cut |= Qt::TopEdge;
    if (wanted.bottom() > bounds.bottom())
        cut |= Qt::BottomEdge;
    if (wanted.left() < bounds.left())
        cut |= Qt::LeftEdge;
    if (wanted.right() > bounds.right())
        cut |= Qt::RightEdge;
    underlay->fadedEdges = cut;
    underlay->setGeometry(shown);
    // Lowering puts the underlay below all its siblings, the view included, so the glows lie
    // behind the content.
    underlay->lower();
    underlay->setVisible(isVisible() && !shown.isEmpty());
    underlay->update();
}

void FlameView::setLevel(FocusLevel level)
{
    m_level = level;
    setAccessibleDescriptionIfChanged(this, displayName(level));
    // Before the first show the level is only stored; showEvent decides then whether to pulse.
    if (m_appeared)
        setAnimate(flamePulsePeriod(level) > 0);
    refresh();
}

void FlameView::setAnimate(bool animate)
{
    // Since a running pulse returns here, a change between two pulsing levels keeps the period
    // taken when it started.
    if (animate == m_animate)
        return;
    // Read before m_animate changes, so on stopping the settle tween starts from the height shown,
    // not from its own old value.
    const double now = pulse();
    m_animate = animate;
    if (animate) {
        // The period is taken when the pulse starts; later level changes keep it.
        const double period = flamePulsePeriod(m_level);
        m_pulseDurationMs = period * 2000;
        m_pulseElapsedMs = 0;
        m_pulsePaused = false;
        // With animations off the timer never starts and pulse() returns 1, a steady raised flame.
        if (Motion::animationsEnabled()) {
            // A hidden view starts its pulse when it first shows.
            if (isVisible()) {
                m_pulseClock.start();
                m_pulse->start();
            } else {
                m_pulsePaused = true;
            }
        }
    } else {
        m_pulse->stop();
        m_pulsePaused = false;
        m_settle->setValue(now);
        m_settle->animateTo(0, Motion::defaultMs, Motion::easeInOut());
    }
    refresh();
}

void FlameView::paintBackLayers(QPainter &painter, const QRectF &visible, Qt::Edges fadedEdges)
{
    // Each frame of the pulse is drawn once, at one of a few steps, and then reused:
    // the blurred glows and the faded edges are too dear to draw at every frame.
    const double dpr = devicePixelRatioF();
    // Any change of the visible part, faded edges, level, size or pixel density makes every cached
    // frame stale.
    const BackLayersKey key{visible.toAlignedRect(), fadedEdges, m_level, size(), dpr};
    if (!(key == m_backLayersKey)) {
        m_backLayers.clear();
        m_backLayersKey = key;
    }
    const int step = pulseStep();
    QImage &frame = m_backLayers[step];
    if (frame.isNull()) {
        frame = QImage(QSize(qCeil(key.visible.width() * dpr), qCeil(key.visible.height() * dpr)),
                       QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(dpr);
        frame.fill(Qt::transparent);
        QPainter layer(&frame);
        layer.setRenderHint(QPainter::Antialiasing);
        layer.translate(-QPointF(key.visible.topLeft()));
        // The frame is rendered at the step's pulse, not the exact one, so a reused frame matches
        // the step it is stored under.
        renderBackLayers(layer, QRectF(key.visible), fadedEdges, double(step) / kPulseSteps);
    }
    painter.drawImage(QPointF(key.visible.topLeft()), frame);
}

void FlameView::renderBackLayers(QPainter &painter, const QRectF &visible, Qt::Edges fadedEdges, double pulse)
{
    const FlameConfig config = flameConfig(m_level);
    const FlameLayers layers = flameLayers(config, pulse);
    const QPointF centre = QRectF(rect()).center();
    const double side = std::min(width(), height());
    const double dpr = devicePixelRatioF();

    if (layers.outerGlowOpacity > 0 || layers.innerGlowOpacity > 0) {
        if (!fadedEdges) {
            paintFlameGlows(painter, centre, side, config, layers);
        } else {
            // Paint into a layer the size of what shows, then fade the cut edges.
            QImage glow(QSize(qCeil(visible.width() * dpr), qCeil(visible.height() * dpr)),
                        QImage::Format_ARGB32_Premultiplied);
            glow.setDevicePixelRatio(dpr);
            glow.fill(Qt::transparent);
            QPainter layer(&glow);
            layer.translate(-visible.topLeft());
            paintFlameGlows(layer, centre, side, config, layers);
            // DestinationIn keeps the painted glow and multiplies its alpha by the gradient's, so
            // only the ramps at the cut edges remove anything.
            layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            const auto fade = [&](QPointF from, QPointF to, bool atStart, bool atEnd) {
                const double length = QLineF(from, to).length();
                // f is the ramp's share of the length: a 200-point side gives min(24, 50) / 200 =
                // 0.12, a 24-point fade; a 60-point side gives min(24, 15) / 60 = 0.25, so the two
                // ramps never overlap.
                const double f = std::min(kGlowEdgeFade, length / 4) / length;
                QLinearGradient ramp(from, to);
                ramp.setColorAt(0, QColor(0, 0, 0, atStart ? 0 : 255));
                ramp.setColorAt(f, Qt::black);
                ramp.setColorAt(1 - f, Qt::black);
                ramp.setColorAt(1, QColor(0, 0, 0, atEnd ? 0 : 255));
                layer.fillRect(visible, ramp);
            };
            if (fadedEdges & (Qt::TopEdge | Qt::BottomEdge))
                fade(visible.topLeft(), visible.bottomLeft(), fadedEdges & Qt::TopEdge, fadedEdges & Qt::BottomEdge);
            if (fadedEdges & (Qt::LeftEdge | Qt::RightEdge))
                fade(visible.topLeft(), visible.topRight(), fadedEdges & Qt::LeftEdge, fadedEdges & Qt::RightEdge);
            layer.end();
            painter.drawImage(visible.topLeft(), glow);
        }
    }

    // The icon's shadow, in the flame's colour, scaled with the icon.
    const QRectF icon(centre.x() - kFlameIconSide / 2, centre.y() - kFlameIconSide / 2, kFlameIconSide, kFlameIconSide);
    const QColor shadowColor = withOpacity(config.color, kFlameShadowOpacity);
    // The shadow is built once and reused for every step, since the pulse's scale is applied only
    // when it is drawn.
    if (m_shadow.isNull() || m_shadowColor != shadowColor || m_shadowDensity != dpr) {
        // Made in the icon's own coordinates, so only colour and pixel density matter.
        const QPainterPath shape = flameGridTransform(icon.size()).map(FlameIconGenerator::flameOutline());
        m_shadow = blurredShapeImage(shape, shadowColor, kFlameShadowBlur, dpr * 1.05, &m_shadowOrigin);
        m_shadowColor = shadowColor;
        m_shadowDensity = dpr;
    }
    painter.save();
    painter.translate(centre);
    painter.scale(layers.iconScale, layers.iconScale);
    painter.translate(-centre);
    painter.drawImage(icon.topLeft() + m_shadowOrigin, m_shadow);
    painter.restore();
}

void FlameView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without an underlay the back layers are painted inside the view, with all four edges faded
    // since nothing can show past its rect.
    if (!m_underlay)
        paintBackLayers(painter, rect(), Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge);

    // The icon uses the same step as the cached back layers, so the icon and its shadow swell
    // together.
    const FlameLayers layers = flameLayers(flameConfig(m_level), double(pulseStep()) / kPulseSteps);
    const QPointF centre = QRectF(rect()).center();
    const QRectF icon(centre.x() - kFlameIconSide / 2, centre.y() - kFlameIconSide / 2, kFlameIconSide, kFlameIconSide);
    painter.translate(centre);
    painter.scale(layers.iconScale, layers.iconScale);
    painter.translate(-centre);
    paintFlameIcon(painter, icon, flameConfig(m_level));
}

} // namespace tamlo

#include "moc_Flame.cpp"
