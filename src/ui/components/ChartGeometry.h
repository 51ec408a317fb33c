#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace tamlo {

// The shapes of our charts as plain geometry; ChartPainting.h paints them.

// One cubic Bézier piece of a curve, from the previous piece's end.
struct CubicSegment
{
    QPointF control1;
    QPointF control2;
    QPointF end;
};

// The heights a curve must stay within: a chart's plot, whose baseline a curve of
// values that are never negative must not cross. A cubic piece lies within its
// control points, so keeping those inside keeps the curve inside.
struct CurveBounds
{
    double top = 0;
    double bottom = 0;
};

// The Catmull-Rom spline through the points, as cubic pieces (one fewer than the
// points). alpha 0.5 is the centripetal form: no cusps or loops, and a curve that
// hugs flat runs, so a step in the data shows as a soft step rather than a wave.
// The ends are clamped (the first and last points count twice). With bounds, the
// control points are kept within them (a flat run before a rise would otherwise dip
// below it).
std::vector<CubicSegment> catmullRomSegments(const std::vector<QPointF> &points, double alpha = 0.5,
                                             std::optional<CurveBounds> bounds = std::nullopt);

// The spline as a path; one point gives a path of just that point, none an empty path.
QPainterPath catmullRomPath(const std::vector<QPointF> &points, double alpha = 0.5,
                            std::optional<CurveBounds> bounds = std::nullopt);

// The area between the spline and a horizontal baseline, closed along the baseline.
QPainterPath catmullRomArea(const std::vector<QPointF> &points, double baselineY, double alpha = 0.5,
                            std::optional<CurveBounds> bounds = std::nullopt);

// A pen dash pattern for on and off lengths in pixels: Qt counts dashes in line widths.
QList<qreal> dashPattern(double on, double off, double lineWidth);

// What a chart keeps of the pointer: a position that yields a value sets it, one
// that yields none keeps the value there was, leaving the chart empties it. Each
// call says whether the value changed, so the chart repaints only then.
template <typename T> class ChartHover
{
public:
    const std::optional<T> &value() const { return m_value; }

    bool move(const std::optional<T> &value)
    {
        if (!value || value == m_value)
            return false;
        m_value = value;
        return true;
    }

    bool leave()
    {
        if (!m_value)
            return false;
        m_value.reset();
        return true;
    }

private:
    std::optional<T> m_value;
};

// The look of a tooltip's card: its padding around the content, the rounded
// rectangle behind it, its shadow and an optional outline.
struct TooltipChrome
{
    QMarginsF padding{8, 8, 8, 8};
    double cornerRadius = 6;
    QColor fill;
    QColor shadowColor;
    double shadowBlur = 8;
    QPointF shadowOffset{0, 4};
    QColor stroke; // invalid: no outline
    double strokeWidth = 0;
};

// The chart tooltip of the analytics charts: surface highlight, black shadow.
TooltipChrome analyticsTooltipChrome();

// A tooltip's card of content plus padding, pinned to a corner and moved by shift
// (8 right and 4 up for the analytics charts).
QRectF tooltipAtCorner(const QSizeF &contentSize, const TooltipChrome &chrome, const QPointF &corner,
                       const QPointF &shift = {8, -4});

// A tooltip's card centred over x with its top at top, moved sideways as little as
// needed to stay inside bounds (a rule near an edge keeps its tooltip readable).
QRectF tooltipCentredAt(const QSizeF &contentSize, const TooltipChrome &chrome, double x, double top,
                        const QRectF &bounds);

} // namespace tamlo
