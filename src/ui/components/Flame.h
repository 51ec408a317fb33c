#pragma once

#include "engine/FocusLevel.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QTransform>
#include <QWidget>

class QPainter;
class QTimer;

namespace tamlo {

class TweenValue;

// How a flame looks and moves at one focus level.
struct FlameConfig
{
    int level = 0;
    double opacity = 0;
    double flickerIntensity = 0;
    double flickerSpeed = 0;
    double glowIntensity = 0;
    double transitionDuration = 0;
    QColor color;

    friend bool operator==(const FlameConfig &, const FlameConfig &) = default;
};

// What every flame shares: its colours, one configuration per level above idle,
// and its outline on a 24 by 24 grid (y grows downwards, the tip at the top).
class FlameIconGenerator
{
public:
    FlameIconGenerator() = delete;

    // Hue as a fraction of a full turn, saturation and brightness, alpha 1.
    static QColor makeColor(double hue, double saturation, double brightness);

    static const QColor &warmUpColor();
    static const QColor &deep1Color();
    static const QColor &deep2Color();
    static const QColor &deep3Color();
    // The inner outline, the inner flame and the core of the coloured flames.
    static const QColor &highlightColor();
    static const QColor &innerFlameColor();
    static const QColor &coreColor();

    static const FlameConfig &warmUpConfig();
    static const FlameConfig &deep1Config();
    static const FlameConfig &deep2Config();
    static const FlameConfig &deep3Config();

    // The teardrop outline, widest (7 to 17) at y 14.
    static QPainterPath flameOutline();
    static QPainterPath innerOutline();
    static QPainterPath innerFlame();
    static QRectF core();
};

// The configuration of a level for the coloured flames; idle is made afresh each
// time: level 0, opacity 0.3, everything else 0, in the secondary text colour.
FlameConfig flameConfig(FocusLevel level);

// Seconds of one half of the pulse: 0 for idle, otherwise 3 / flickerSpeed.
double flamePulsePeriod(FocusLevel level);

// Maps the 24-unit grid into a canvas, as large as the smaller side allows, centred.
QTransform flameGridTransform(const QSizeF &canvas);

// Draws the flame icon into canvas: the outer flame in the configuration's colour,
// then the highlight outline, the inner flame and the core.
void paintFlameIcon(QPainter &painter, const QRectF &canvas, const FlameConfig &config);

// The layers of a flame scene at a pulse value from 0 (resting) to 1 (raised).
struct FlameLayers
{
    double outerGlowScale = 0.9;
    double innerGlowScale = 0.8;
    double iconScale = 0.98;
    double outerGlowOpacity = 0;
    double innerGlowOpacity = 0;
};
FlameLayers flameLayers(const FlameConfig &config, double pulse);

// Milliseconds between two frames of the pulse, and the steps its back layers are
// drawn at from rest to raised.
inline constexpr int kPulseFrameMs = 80;
inline constexpr int kPulseSteps = 8;

// The side of the flame icon in a scene, and the blur of its layers.
inline constexpr double kFlameIconSide = 80;
inline constexpr double kFlameOuterGlowBlur = 30;
inline constexpr double kFlameInnerGlowBlur = 18;
inline constexpr double kFlameShadowBlur = 18;
inline constexpr double kFlameShadowOpacity = 0.6;

// The two glow discs around centre, each as wide as side at scale 1, blurred.
void paintFlameGlows(QPainter &painter, const QPointF &centre, double side, const FlameConfig &config,
                     const FlameLayers &layers);

// How far the glows of a frame of that side reach from its centre.
double flameGlowReach(double side);

// The animated flame: two soft glow discs as large as the smaller side, the 80 by
// 80 icon with its coloured shadow, and a pulse that swells and shrinks them.
// The pulse starts when the view first shows a level above idle and follows level
// changes after that; a change between two levels above idle keeps it running at
// its period. It pauses while the view is hidden. The swell is drawn in
// kPulseSteps steps, a frame when the step changes, and each step's back layers
// are kept while the view shows. Screen readers get "Focus flame" and the level's
// name.
//
// The glows reach well past the frame, as soft light does. In a parent widget they
// are painted by an underlay behind the view's siblings, sized to the glow and cut
// only at the parent's edges (where they fade out); a parentless view paints them
// itself.
class FlameView : public QWidget
{
    Q_OBJECT
public:
    explicit FlameView(FocusLevel level = FocusLevel::idle, QWidget *parent = nullptr);
    ~FlameView() override;

    FocusLevel level() const { return m_level; }
    void setLevel(FocusLevel level);

    // The pulse flag, and the pulse value now (0 resting, 1 raised).
    bool isAnimating() const { return m_animate; }
    double pulse() const;
    // The pulse's timer runs: only while the flag is set and the view is shown.
    bool isPulseRunning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Underlay;
    friend class Underlay;

    void setAnimate(bool animate);
    void refresh();
    // The pulse as drawn: 0 (resting) to kPulseSteps (raised).
    int pulseStep() const;
    void syncUnderlay();
    // Glows and the icon's shadow, in the view's coordinates; edges that cut the
    // glow fade it out. Painted from the frame kept for the pulse's step.
    void paintBackLayers(QPainter &painter, const QRectF &visible, Qt::Edges fadedEdges);
    void renderBackLayers(QPainter &painter, const QRectF &visible, Qt::Edges fadedEdges, double pulse);

    // What the kept frames of the back layers were drawn for.
    struct BackLayersKey
    {
        QRect visible;
        Qt::Edges fadedEdges;
        FocusLevel level = FocusLevel::idle;
        QSize size;
        double dpr = 0;

        friend bool operator==(const BackLayersKey &, const BackLayersKey &) = default;
    };

    FocusLevel m_level;
    bool m_animate = false;
    bool m_appeared = false;
    QTimer *m_pulse;              // a frame of the repeating swell every kPulseFrameMs
    QElapsedTimer m_pulseClock;   // since the pulse started or resumed
    double m_pulseElapsedMs = 0;  // before the last pause
    double m_pulseDurationMs = 0; // one swell and return
    bool m_pulsePaused = false;
    int m_shownStep = -1;
    BackLayersKey m_backLayersKey;
    QHash<int, QImage> m_backLayers; // by pulse step, dropped when hidden
    TweenValue *m_settle;            // the way back to rest when the pulse stops
    QPointer<QWidget> m_underlay;
    QPointer<QWidget> m_watchedParent;
    QImage m_shadow; // the icon's shadow, made again when colour or density change
    QPointF m_shadowOrigin;
    QColor m_shadowColor;
    double m_shadowDensity = 0;
};

} // namespace tamlo
